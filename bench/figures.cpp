/*
 * Collects timing samples by figure id and prints them as one table. Benchmarks look up a figure
 * and append seconds to its vectors, or record a failure; print_table() later reduces each vector
 * to a median and compares it with the aims. All of this goes through one process-wide list, whose
 * order is the order of declaration and of the printed rows. The table uses these samples and not
 * the results Google Benchmark gathers.
 */
#include "figures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <deque>

namespace bench {

namespace {

std::deque<Figure>& all() {
  static std::deque<Figure> figures;  // a deque: references stay valid as figures are added
  return figures;
}

// Cuts or pads to exactly the width: at width 4, "abcdef" gives "abcd" and "ab" gains two spaces.
std::string fit(std::string s, size_t width) {
  if (s.size() > width) s.resize(width);
  s.resize(width, ' ');
  return s;
}

// Never cuts, so an overlong value stays readable but pushes the later columns to the right.
std::string right(const std::string& s, size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// Words of `text` in lines of at most `width` characters.
std::vector<std::string> wrap(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  std::string line, word;
  auto flush_word = [&] {
    if (word.empty()) return;
    // The 1 is the joining space: at width 90, a line of 84 takes a word of 5 but not one of 6. A
    // word longer than the width gets its own line, uncut.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    word.clear();
  };
  for (char c : text) {
    if (c == ' ')
      flush_word();
    else
      word += c;
  }
  flush_word();
  // Empty text still yields one empty line.
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

Figure& declare(std::string id, std::string what, Clock clock, double aim, std::string bare_what) {
  Figure f;
  f.id = std::move(id);
  f.what = std::move(what);
  f.clock = clock;
  f.aim = aim;
  f.bare_what = std::move(bare_what);
  all().push_back(std::move(f));
  return all().back();
}

// An unknown id is added as a new row, so its samples still reach the table.
Figure& figure(const std::string& id) {
  for (Figure& f : all())
    if (f.id == id) return f;
  return declare(id, "(undeclared figure " + id + ")", Clock::kWall, 0);
}

void failed(const std::string& id, const std::string& why) {
  Figure& f = figure(id);
  // The first reason is kept, as later failures often follow from it. print_table() recognises the
  // "failed" prefix.
  if (f.status.empty()) f.status = "failed: " + why;
}

// Takes a copy, so sorting leaves the caller's samples in order. An even count averages the middle
// two: 1, 2, 4, 10 gives 3. No samples give NAN, which format_seconds() prints as "-".
double median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string format_seconds(double s) {
  if (!std::isfinite(s)) return "-";
  char buf[32];
  const double a = std::fabs(s);
  const char* unit = "s";
  double v = s;
  // The unit is chosen before rounding, so 0.9999996 s prints as "1000 ms".
  if (a < 1e-3) {
    v = s * 1e6;
    unit = "us";
  } else if (a < 1) {
    v = s * 1e3;
    unit = "ms";
  }
  const double av = std::fabs(v);
  std::snprintf(buf, sizeof buf, av >= 100 ? "%.0f %s" : av >= 10 ? "%.1f %s" : "%.2f %s", v, unit);
  return buf;
}

void print_table(std::FILE* out, const std::string& heading) {
  constexpr size_t kId = 4, kWhat = 52, kClock = 5, kTime = 10, kRatio = 7, kAim = 9, kMet = 6;
  const std::string rule(kId + kWhat + kClock + 2 * kTime + kRatio + kAim + kMet + 7 + 30, '-');
  std::fprintf(out, "\n%s\n%s\n", heading.c_str(), rule.c_str());
  std::fprintf(out, "%s %s %s %s %s %s %s %s %s\n", fit("#", kId).c_str(),
               fit("figure", kWhat).c_str(), fit("clock", kClock).c_str(),
               right("ours", kTime).c_str(), right("bare SQL", kTime).c_str(),
               right("ratio", kRatio).c_str(), right("aim", kAim).c_str(),
               fit(" aim?", kMet).c_str(), "notes");
  std::fprintf(out, "%s\n", rule.c_str());
  for (const Figure& f : all()) {
    std::string ours, bare, ratio, aim = f.aim > 0 ? "< " + format_seconds(f.aim) : "", met;
    std::string note = f.note;
    if (f.ratio_aim > 0) {
      char buf[48];
      std::snprintf(buf, sizeof buf, "< %.1fx", f.ratio_aim);
      // Both aims: the time's in its column, the ratio's with the notes.
      if (f.aim > 0)
        note = "aim also " + std::string(buf) + (note.empty() ? "" : "; " + note);
      else
        aim = buf;
    }
    // A status takes precedence over any samples. "failed: ..." is shortened to "failed" with the
    // full text moved to the notes, while another status appears whole in the time column.
    if (!f.status.empty()) {
      ours = f.status.rfind("failed", 0) == 0 ? "failed" : f.status;
      if (ours != f.status) note = f.status + (note.empty() ? "" : "; " + note);
    } else if (f.ours.empty()) {
      ours = "not run";
    } else {
      const double o = median(f.ours);
      // held requires every aim that could be checked: 40 ms against a 50 ms aim passes, but with
      // a 20 ms baseline and a ratio aim of 1.5 the ratio of 2.0 turns the row to NO. Without a
      // checkable aim the column stays blank.
      bool aimed = false, held = true;
      ours = format_seconds(o);
      if (!f.bare.empty()) {
        const double b = median(f.bare);
        bare = format_seconds(b);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1fx", o / b);
        // A zero baseline median has no usable ratio, so it shows "-" and its ratio aim is not
        // judged.
        ratio = b > 0 ? buf : "-";
        if (f.ratio_aim > 0 && b > 0) {
          aimed = true;
          held = o / b < f.ratio_aim;
        }
      } else if (!f.bare_what.empty()) {
        bare = "-";
      }
      if (f.aim > 0) {
        aimed = true;
        held = held && o < f.aim;
      }
      if (aimed) met = held ? " yes" : " NO";
    }
    // A long status spreads over the time and baseline columns. Both layouts fill 22 characters
    // with their gaps, so the columns after them stay aligned.
    const bool long_status = ours.size() > kTime;
    std::fprintf(out, "%s %s %s %s %s %s %s %s %s\n", fit(f.id, kId).c_str(),
                 fit(f.what, kWhat).c_str(),
                 fit(f.clock == Clock::kCpu ? "cpu" : "wall", kClock).c_str(),
                 long_status ? fit(ours, kTime * 2).c_str() : right(ours, kTime).c_str(),
                 long_status ? "" : right(bare, kTime).c_str(), right(ratio, kRatio).c_str(),
                 right(aim, kAim).c_str(), fit(met, kMet).c_str(), note.c_str());
  }
  std::fprintf(out, "%s\n", rule.c_str());
  std::fprintf(
      out,
      "Baselines (bare SQLite, one database file BARE.DB with the same cards, one index per\n"
      "CARDFILE key, synchronous=FULL, rollback journal; where told, the sqlite3 tool):\n");
  for (const Figure& f : all()) {
    if (f.bare_what.empty()) continue;
    const std::vector<std::string> lines = wrap(f.bare_what, 90);
    for (size_t i = 0; i < lines.size(); ++i)
      std::fprintf(out, "  %s %s\n", fit(i == 0 ? f.id : "", kId).c_str(), lines[i].c_str());
  }
}

// With one iteration, fn is entered once per repetition, which callers that count their runs
// depend on. Manual timing means fn must call SetIterationTime() in its loop.
void register_group(const char* name, void (*fn)(benchmark::State&)) {
  benchmark::RegisterBenchmark(name, fn)
      ->Iterations(1)
      ->Repetitions(kReps)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->ReportAggregatesOnly(true);
}

}  // namespace bench
