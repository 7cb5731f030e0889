// The day's backup at the first start, run headless with the clock set (HOBBYDEX_NOW): which
// dated backups it keeps when the clock was set back or had run ahead, and a copy that fails
// SQLite's integrity check, which is told and never becomes a backup.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/files.h"
#include "data/open_files.h"
#include "platform/ui/keys.h"
#include "shell/shell.h"
#include "testing/cards.h"
#include "testing/scenario.h"

namespace {

using namespace platform;
using testing_support::Scenario;
namespace fs = std::filesystem;

const std::vector<std::string> kCopiedFiles{"CARDCOMP.DAT", "CARDFILE.DAT", "CARDFILE.MEM",
                                            "CATEGORY.DAT", "GRADES.DAT",   "TEAMS.DAT",
                                            "WANTLIST.DAT", "WANTLIST.MEM", "WANTS.DAT"};

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The collection of a scenario: `cards` cards, each with a note of a full 150 characters, the
// files closed afterwards.
void make_collection(int cards) {
  G_OPENFILES();
  for (int n = 1; n <= cards; ++n) {
    std::string note = "THE NOTE OF CARD " + std::to_string(n) + " ";
    note.resize(150, 'N');
    testing_support::add_card({.rn = n, .last = "PLAYER " + std::to_string(n), .note = note});
  }
  for (IndexedFile* f : {&CARDFILE, &GRADES, &CARDCOMP, &TEAMS, &CATEGORY}) f->close();
}

class DailyBackup : public ::testing::Test {
 protected:
  void TearDown() override {
    unsetenv("HOBBYDEX_NOW");
    setenv("HOBBYDEX_BACKUPS", "0", 1);
  }
  // Starts the program with the clock at `now`, keeping `keep` backups, and leaves it at the
  // main menu.
  void start(Scenario& s, const char* now, const char* keep) {
    setenv("HOBBYDEX_NOW", now, 1);
    setenv("HOBBYDEX_BACKUPS", keep, 1);
    s.run(HOBBYDEX);
  }
};

TEST_F(DailyBackup, TheBackupJustMadeStaysAndThoseDatedLaterThanNowGoFirst) {
  struct Case {
    const char* what;
    std::vector<std::string> before;
    std::vector<std::string> kept;  // with the day's backup, 2026-12-20-093000
  };
  const Case cases[] = {
      {"the days before",
       {"2026-12-15-080000", "2026-12-16-080000", "2026-12-17-080000", "2026-12-18-080000",
        "2026-12-19-080000"},
       {"2026-12-18-080000", "2026-12-19-080000", "2026-12-20-093000"}},
      {"the clock set back: every other backup is dated later",
       {"2026-12-22-080000", "2026-12-23-080000", "2026-12-24-080000"},
       {"2026-12-20-093000", "2026-12-22-080000", "2026-12-23-080000"}},
      {"one made while the clock ran years ahead",
       {"2026-12-17-080000", "2026-12-18-080000", "2026-12-19-080000", "2030-01-01-000000"},
       {"2026-12-18-080000", "2026-12-19-080000", "2026-12-20-093000"}},
      {"earlier the same day, then the clock set back past it",
       {"2026-12-18-080000", "2026-12-19-080000", "2026-12-20-120000"},
       {"2026-12-18-080000", "2026-12-19-080000", "2026-12-20-120000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scenario s;
    make_collection(3);
    for (const std::string& b : c.before) fs::create_directories(s.dir() / "BACKUP" / b);
    start(s, "2026-12-20-093000", "3");
    ASSERT_EQ(s.text(3, 30, 20), "HOBBYDEX Version 1.0") << s.dump();
    EXPECT_EQ(names_in(s.dir() / "BACKUP"), c.kept);
    if (fs::exists(s.dir() / "BACKUP" / "2026-12-20-093000")) {
      EXPECT_EQ(names_in(s.dir() / "BACKUP" / "2026-12-20-093000"), kCopiedFiles)
          << "nothing but the copied files in a backup";
    }
    s.key(kEsc);
  }
}

TEST_F(DailyBackup, ACopyThatFailsTheIntegrityCheckIsToldAndNeverCountsAsABackup) {
  Scenario s;
  make_collection(120);
  // The last page of the note file, a leaf of the notes that the start does not read, zeroed.
  {
    const fs::path mem = s.dir() / "CARDFILE.MEM";
    const size_t size = fs::file_size(mem);
    ASSERT_GE(size, 5 * 4096u);
    std::fstream f(mem, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(size - 4096));
    const std::string zeros(4096, '\0');
    f.write(zeros.data(), 4096);
  }
  const std::vector<std::string> before{"2026-12-16-080000", "2026-12-17-080000",
                                        "2026-12-18-080000", "2026-12-19-080000"};
  for (const std::string& b : before) fs::create_directories(s.dir() / "BACKUP" / b);
  start(s, "2026-12-20-093000", "3");
  const std::vector<std::string> lines = s.backend().status_lines();
  const auto told = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("BACKUP FAILED: ") != std::string::npos;
  });
  ASSERT_NE(told, lines.end()) << s.dump();
  const std::string line = told->substr(told->find_first_not_of(' '));
  EXPECT_EQ(line.rfind("BACKUP FAILED: CARDFILE.MEM is damaged: Page ", 0), 0u) << line;
  s.key(kEnter);  // the failure stays on the bottom row until a key or its time is up
  ASSERT_EQ(s.text(3, 30, 20), "HOBBYDEX Version 1.0") << s.dump();
  EXPECT_EQ(names_in(s.dir() / "BACKUP"), before) << "no backup made, none removed";
  s.key(kEsc);
}

}  // namespace
