// The keys a fuzz run types: our own random numbers (so that a seed means the same run
// everywhere) and a source of keys weighted so that a run goes deep.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
  int between(int lo, int hi) { return lo + below(hi - lo + 1); }
  bool chance(int percent) { return below(100) < percent; }

 private:
  uint64_t state_;
};

uint64_t name_hash(std::string_view s);

struct Press {
  int key;
  int delay = 0;  // hundredths of a second before the key arrives
};

std::string key_name(int key);
// The keys as a line of their names ("Enter Down/50 A"), for the trace and the replay file.
std::string describe(const std::vector<Press>& keys);

struct WeightedKey {
  int key;
  int weight;
};

// Each run types in one manner: most as the weights say, some with much more text (forms get
// filled and saved), some with more Esc (screens are left more often), some with more Ins, Del
// and Enter (records come and go).
struct Manner {
  int text = 1, esc = 1, records = 1;
};

class KeySource {
 public:
  explicit KeySource(Random& r);

  // Appends the next one or more keys (a word is several).
  void next(std::vector<Press>& out);

 private:
  void text(std::vector<Press>& out);
  // Most keys come at once; some after a pause, some of those just around the locator's
  // half second (50 hundredths).
  int delay();
  int weight(const WeightedKey& k) const;

  Random& r_;
  Manner manner_;
  int total_ = 0;
};

}  // namespace fuzz
