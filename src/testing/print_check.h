// Checking a printout the way the printer gets it, shared by the report tests: cards made
// through the store, the printer as a file of the scenario's directory, and the comparison of
// printed bytes with the expected files in src/reports/testdata/ (see make_goldens.py there for
// their notation: "♪" CR, "◙" LF and a line break after it).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/files.h"
#include "platform/ui/cp437.h"
#include "platform/ui/headless.h"
#include "testing/cards.h"
#include "testing/lookups.h"
#include "testing/scenario.h"

namespace reports_testing {

// Cards 1..n: PLAYER 01 ..., category B, TOPPS, year 1960 + i, card number i, value i dollars
// and i cents.
inline std::vector<testing_support::Card> numbered(int n) {
  std::vector<testing_support::Card> cards;
  for (int i = 1; i <= n; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "PLAYER %02d", i);
    cards.push_back({.rn = i,
                     .cat = "B",
                     .year = 1960 + i,
                     .company = "TOPPS",
                     .number = std::to_string(i),
                     .last = name,
                     .value = i * 100 + i});
  }
  return cards;
}

using testing_support::add_category;
using testing_support::add_company;
using testing_support::add_team;

// Reads the card with this record number into the buffer (by SCF::RIN).
inline void read_card(int rn) {
  CARDFILE.clear();
  ASSERT_TRUE(SCF::RECORDNUMBER.set_scaled(rn));
  CARDFILE.read_by_key(SCF::RIN);
  ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
}

// The card record buffer and note, to compare before and after a print.
struct CardBuffer {
  std::string record, note;
  platform::RecordPointer pointer;
  friend bool operator==(const CardBuffer&, const CardBuffer&) = default;
};
inline CardBuffer card_buffer() {
  return {std::string(reinterpret_cast<const char*>(&SCF::RECORD), sizeof SCF::RECORD),
          std::string(NOTES.view()), CARDFILE.pointer()};
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A scenario with the collection open and the printer a file of its directory.
class PrintScenario : public testing_support::Scenario {
 public:
  PrintScenario() {
    open_files();
    setenv("HOBBYDEX_PRINTER", printer_file().c_str(), 1);
  }
  ~PrintScenario() { unsetenv("HOBBYDEX_PRINTER"); }
  std::filesystem::path printer_file() const { return dir() / "printer.out"; }
  // Everything printed so far.
  std::string printed() const {
    std::ifstream in(printer_file(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

// A backend that types while a list prints: `on_peek` runs each time the program looks for a
// waiting key, with the number of that look (1, 2, ...), before the look is answered. The
// keyboard poll looks once after a band when no key is waiting.
class Typist : public platform::HeadlessBackend {
 public:
  std::function<void(Typist&, int)> on_peek;
  int peek_key() override {
    ++peeks_;
    if (on_peek) on_peek(*this, peeks_);
    return HeadlessBackend::peek_key();
  }

 private:
  int peeks_ = 0;
};

// One printed line: `width` characters with the texts at their columns, then CR LF.
inline std::string line(size_t width, std::vector<std::pair<size_t, std::string>> texts) {
  std::string l(width, ' ');
  for (const auto& [col, text] : texts) l.replace(col - 1, text.size(), text);
  return l + "\r\n";
}

// The printed bytes in the notation of the expected files.
inline std::string visible(std::string_view printed) {
  std::string out;
  for (char c : printed) {
    out += platform::cp437_to_utf8(std::string_view(&c, 1));
    if (c == '\n') out += '\n';
  }
  return out;
}

inline std::string expected_file(const std::string& name) {
  std::ifstream in(std::string(REPORTS_TESTDATA) + "/" + name + ".txt", std::ios::binary);
  if (!in) ADD_FAILURE() << "no expected file " << name << ".txt";
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes an expected file stands for.
inline std::string expected_bytes(const std::string& name) {
  std::string text = expected_file(name);
  for (size_t at = 0; (at = text.find("◙\n", at)) != std::string::npos;) text.erase(at + 3, 1);
  return platform::utf8_to_cp437(text);
}

// Compares printed bytes with an expected file; on a difference, names the first line that
// differs and shows both versions of it.
inline ::testing::AssertionResult prints_as(const std::string& name, std::string_view printed) {
  const std::string want = expected_file(name);
  const std::string got = visible(printed);
  if (want == got) return ::testing::AssertionSuccess();
  std::istringstream w(want), g(got);
  std::string wl, gl;
  for (int n = 1;; ++n) {
    const bool more_w = static_cast<bool>(std::getline(w, wl));
    const bool more_g = static_cast<bool>(std::getline(g, gl));
    if (!more_w && !more_g) break;
    if (!more_w || !more_g || wl != gl) {
      return ::testing::AssertionFailure()
             << "printed bytes differ from " << name << ".txt at line " << n
             << ":\n  expected: " << (more_w ? wl : "(end)")
             << "\n  printed:  " << (more_g ? gl : "(end)");
    }
  }
  return ::testing::AssertionFailure()
         << "printed bytes differ from " << name << ".txt at its end (a final line break)";
}

}  // namespace reports_testing
