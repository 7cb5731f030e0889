// The collections a fuzz run starts from: the small prepared one (made through the store) and
// the thousands of cards added to it now and then.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <system_error>

namespace fuzz {

// A few lookup values, and 30 cards over three pages of the browsers: most of their values in
// the lookup tables, some not, one card without a team, a few with notes. Now and then the
// last card has the highest record number there is (no card can be added then), and one card
// the highest cost and value (the collection's total no longer fits its column).
void prepare_collection(bool full, bool dear);

// The prepared collections this process made, one directory for each kind, removed at its end.
class Collections {
 public:
  Collections() = default;
  Collections(const Collections&) = delete;
  Collections& operator=(const Collections&) = delete;
  ~Collections() {
    std::error_code ec;
    for (auto& [kind, dir] : dirs_) std::filesystem::remove_all(dir, ec);
  }
  std::filesystem::path& operator[](int kind) { return dirs_[kind]; }
  size_t size() const { return dirs_.size(); }

 private:
  std::map<int, std::filesystem::path> dirs_;
};

// Many more cards (numbers 31 on, no notes), written straight into the data file in one
// transaction, their keys then rebuilt by the store: a collection whose counter, lists and
// printouts run into the thousands. An error text, or empty.
std::string add_many_cards(const std::filesystem::path& dir, int n);

}  // namespace fuzz
