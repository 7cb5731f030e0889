// Start-up, the opening of the collection and the main menu, run headless.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "data/files.h"
#include "data/open_files.h"
#include "platform/ui/keys.h"
#include "platform/ui/stop_box.h"
#include "shell/menu.h"
#include "shell/shell.h"
#include "testing/cards.h"
#include "testing/scenario.h"

namespace {

using namespace platform;
using testing_support::add_card;
using testing_support::Scenario;
namespace fs = std::filesystem;

const char* const kDataFiles[] = {"CARDFILE.DAT", "GRADES.DAT",   "CARDCOMP.DAT", "TEAMS.DAT",
                                  "CATEGORY.DAT", "WANTLIST.DAT", "WANTS.DAT"};

// Builds the status line expected for a text. An odd remainder goes to the right: the 37
// characters of the rebuilding message get 43 / 2 = 21 blanks before and 22 after. The text must
// not exceed 80 characters, since the unsigned subtraction would wrap round.
std::string centred(const std::string& text) {
  std::string line = std::string((80 - text.size()) / 2, ' ') + text;
  line.resize(80, ' ');
  return line;
}

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string, not
// an error.
std::string file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds a collection of three cards through the store, then closes it.
void make_collection() {
  G_OPENFILES();
  for (int n = 1; n <= 3; ++n)
    add_card({.rn = n, .last = "PLAYER " + std::to_string(n), .note = "NOTE " + std::to_string(n)});
  for (IndexedFile* f : all_files()) f->close();
}

TEST(Start, FirstStartInAnEmptyDirectoryCreatesTheFilesAndShowsTheMainMenu) {
  Scenario s;
  s.run(HOBBYDEX);
  ASSERT_FALSE(s.finished()) << s.dump();

  const auto lines = s.backend().status_lines();
  std::vector<std::string> opening;
  for (const auto& l : lines)
    if (l.find("OPENING FILE") != std::string::npos) opening.push_back(l);
  std::vector<std::string> expected;
  for (const char* name : kDataFiles)
    expected.push_back(centred(std::string("OPENING FILE: ") + name));
  EXPECT_EQ(opening, expected);

  for (const char* name : kDataFiles) EXPECT_TRUE(fs::exists(s.dir() / name)) << name;
  EXPECT_TRUE(fs::exists(s.dir() / "CARDFILE.MEM"));
  EXPECT_TRUE(fs::exists(s.dir() / "WANTLIST.MEM"));
  for (int k = 1; k <= 8; ++k)
    EXPECT_TRUE(fs::exists(s.dir() / ("CARDFILE.K0" + std::to_string(k))));
  for (const char* name : {"GRADES.K01", "CARDCOMP.K01", "TEAMS.K01", "CATEGORY.K01",
                           "WANTLIST.K01", "WANTLIST.K02", "WANTS.K01"})
    EXPECT_TRUE(fs::exists(s.dir() / name)) << name;

  // The main menu, as drawn.
  EXPECT_EQ(
      s.row(1), std::string(" ") + [] {
        std::string r;
        for (int i = 0; i < 79; ++i) r += "▓";
        return r;
      }());
  EXPECT_EQ(s.text(3, 30, 20), "HOBBYDEX Version 1.0");
  EXPECT_EQ(s.text(5, 5, 8), " 3/05/26");  // the headless clock's date: March 5, 2026
  EXPECT_EQ(s.attr(5, 5), 0x1E);
  EXPECT_EQ(s.text(5, 66, 10), "ESC = EXIT");
  EXPECT_EQ(s.row(7),
            "▓║   Work on....  CARD FILES          │                                      ║ ▓");
  EXPECT_EQ(s.row(17),
            "▓║ Print  PRINTED REPORTS & LISTS     │                                      ║ ▓");
  EXPECT_EQ(s.row(21),
            "▓║        Use ↑ or ↓ arrow keys to highlight and press ENTER to select.      ║ ▓");
  EXPECT_EQ(s.row(23),
            "▓                                                                              ▓");

  // Colours: the highlighted first item reversed, the others blue on white.
  EXPECT_TRUE(s.attr_is(7, 18, 12, 0x17));
  EXPECT_TRUE(s.attr_is(9, 18, 19, 0x71));
  EXPECT_TRUE(s.attr_is(17, 10, 25, 0x71));
  EXPECT_TRUE(s.attr_is(7, 6, 11, 0x74));
  EXPECT_TRUE(s.attr_is(16, 5, 32, 0x71));
  EXPECT_EQ(s.attr(21, 15), 0x0E);
  EXPECT_EQ(s.attr(21, 20), 0x0E);
  EXPECT_TRUE(s.attr_is(1, 2, 79, 0x79));
  EXPECT_EQ(s.cell(1, 1), (Cell{' ', 0x07}));  // keeps the cleared screen
  EXPECT_EQ(s.cell(23, 2), (Cell{' ', 0x07}));
  EXPECT_EQ(s.attr(23, 1), 0x79);
  EXPECT_TRUE(s.attr_is(23, 4, 76, 0x08));  // the drop shadow
  EXPECT_EQ(s.attr(3, 79), 0x08);
  EXPECT_EQ(s.attr(2, 79), 0x79);
  EXPECT_TRUE(s.attr_is(2, 2, 77, 0x74));
  EXPECT_EQ(s.attr(10, 39), 0x74);
  EXPECT_TRUE(s.attr_is(3, 3, 75, 0x1F));
  EXPECT_TRUE(s.attr_is(12, 40, 38, 0x1F));

  s.key(kEsc);
  EXPECT_TRUE(s.finished());
  EXPECT_EQ(s.exit_code(), 0);
}

// From the menu this is a normal end with code 0; in the stop box the same key gives
// kStopExitCode.
TEST(Start, CtrlEscEndsTheProgramToo) {
  Scenario s;
  s.run(HOBBYDEX);
  s.key(kCtrlEsc);
  EXPECT_TRUE(s.finished());
  EXPECT_EQ(s.exit_code(), 0);
}

TEST(Start, DeletedKeyFileIsRebuiltOnABlackOnWhiteStatusLineAndTheCardsStay) {
  Scenario s;
  make_collection();
  // One key file of the eight is enough to set off the rebuilding, and the message names the data
  // file, not the missing key file.
  fs::remove(s.dir() / "CARDFILE.K06");
  s.run(HOBBYDEX);
  ASSERT_FALSE(s.finished()) << s.dump();

  const auto lines = s.backend().status_lines();
  const auto attrs = s.backend().status_attrs();
  const std::string rebuilding = centred("REBUILDING KEY FILES FOR CARDFILE.DAT");
  const auto at = std::find(lines.begin(), lines.end(), rebuilding);
  ASSERT_NE(at, lines.end());
  // Lines and attributes are parallel lists, so the position found in one is the index into the
  // other.
  EXPECT_EQ(attrs[at - lines.begin()], 0x70);
  // Then the status line is cleared and opening goes on with GRADES.
  ASSERT_LT(at + 2, lines.end());
  EXPECT_EQ(*(at + 1), std::string(80, ' '));
  EXPECT_EQ(*(at + 2), centred("OPENING FILE: GRADES.DAT"));
  EXPECT_TRUE(fs::exists(s.dir() / "CARDFILE.K06"));

  // Every card is still there, in name order.
  CARDFILE.set_start(SCF::NAME);
  std::vector<std::string> names;
  // The program is waiting at its menu with CARDFILE open, so the test reads through the same
  // global file. The error code is checked before the name is used, because the read past the last
  // card fails and ends the loop.
  for (;;) {
    CARDFILE.read_next();
    if (error_code() != 0) break;
    names.emplace_back(SCF::LASTNAME.trimmed());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"PLAYER 1", "PLAYER 2", "PLAYER 3"}));
  s.key(kEsc);
  EXPECT_EQ(s.exit_code(), 0);
}

// A collection made before the checklists: the start makes their files, and the cards stay.
TEST(Start, ACollectionOfAnEarlierVersionGetsTheChecklistsFiles) {
  Scenario s;
  make_collection();
  for (const char* name :
       {"WANTLIST.DAT", "WANTLIST.K01", "WANTLIST.K02", "WANTLIST.MEM", "WANTS.DAT", "WANTS.K01"})
    ASSERT_TRUE(fs::remove(s.dir() / name)) << name;
  s.run(HOBBYDEX);
  ASSERT_FALSE(s.finished()) << s.dump();
  std::vector<std::string> opening;
  for (const auto& l : s.backend().status_lines())
    if (l.find("OPENING FILE") != std::string::npos) opening.push_back(l);
  ASSERT_EQ(opening.size(), 7u);
  EXPECT_EQ(opening[5], centred("OPENING FILE: WANTLIST.DAT"));
  EXPECT_EQ(opening[6], centred("OPENING FILE: WANTS.DAT"));
  for (const char* name :
       {"WANTLIST.DAT", "WANTLIST.K01", "WANTLIST.K02", "WANTLIST.MEM", "WANTS.DAT", "WANTS.K01"})
    EXPECT_TRUE(fs::exists(s.dir() / name)) << name;
  EXPECT_TRUE(WANTLIST.is_open() && WANTS.is_open());
  EXPECT_EQ(CARDFILE.record_count(), 3);
}

TEST(Start, MissingMemoFileStopsTheProgramAndTouchesNothing) {
  Scenario s;
  make_collection();
  fs::remove(s.dir() / "CARDFILE.MEM");
  // Taken before the run, so that the comparison at the end shows whether the failed start changed
  // the cards.
  const std::string data_before = file_bytes(s.dir() / "CARDFILE.DAT");
  s.run(HOBBYDEX);
  ASSERT_FALSE(s.finished());
  // The name carries no padding, so the start of the error text is visible too.
  const std::string box = "'Cannot Open Memo File for CARDFILE.DATMEMO F";
  EXPECT_NE(s.dump().find(box), std::string::npos) << s.dump();
  EXPECT_NE(s.dump().find("Press Esc to quit program, Enter to continue"), std::string::npos);
  s.key(kEnter);  // the box comes back
  EXPECT_FALSE(s.finished());
  EXPECT_NE(s.dump().find(box), std::string::npos) << s.dump();
  s.key('x');
  EXPECT_FALSE(s.finished());
  // One beep in all: the 'x' was refused, while the Enter before it was accepted silently.
  EXPECT_EQ(s.backend().beeps(), 1);
  s.key(kEsc);
  EXPECT_TRUE(s.finished());
  EXPECT_EQ(s.exit_code(), kStopExitCode);
  // A new, empty memo file would hide the loss of the notes, so the program must not create one.
  EXPECT_FALSE(fs::exists(s.dir() / "CARDFILE.MEM"));
  EXPECT_EQ(file_bytes(s.dir() / "CARDFILE.DAT"), data_before);
}

TEST(Start, DataFilesThatCannotBeOpenedShowTheirReason) {
  struct Case {
    const char* name;
    // The lambdas in the table capture nothing, which lets them convert to this plain function
    // pointer.
    void (*damage)(const fs::path& dir);
    const char* message;
  };
  const Case cases[] = {
      {"garbage data file",
       [](const fs::path& d) {
         // Replaces the whole content. The temporary stream closes at the end of the statement, so
         // the bytes are in the file before the program starts.
         std::ofstream(d / "TEAMS.DAT", std::ios::trunc) << std::string(5000, 'x');
       },
       "'Cannot Open TEAMS.DAT - Error: INVALID DATA F"},
      {"data file without permissions",
       [](const fs::path& d) { fs::permissions(d / "GRADES.DAT", fs::perms::none); },
       "'Cannot Open GRADES.DAT - Error: ACCESS DENIED'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Root may open a file whatever its permission bits, so the refusal cannot be provoked there.
    // The case is recognised by the word "permissions" in its name; renaming it would lose the
    // skip.
    if (std::string(c.name).find("permissions") != std::string::npos && geteuid() == 0) continue;
    // A fresh Scenario for each case keeps the damage of one from reaching the next.
    Scenario s;
    make_collection();
    c.damage(s.dir());
    s.run(HOBBYDEX);
    EXPECT_NE(s.dump().find(c.message), std::string::npos) << s.dump();
    s.key(kCtrlEsc);
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(s.exit_code(), kStopExitCode);
    fs::permissions(s.dir() / "GRADES.DAT", fs::perms::owner_all, fs::perm_options::add);
  }
}

TEST(Start, MainMenuKeysMoveTheHighlight) {
  Scenario s;
  s.run(HOBBYDEX);
  auto highlighted = [&] {
    const int rows[] = {7, 9, 11, 13, 15, 17};
    const int cols[] = {18, 18, 18, 18, 18, 10};
    for (int i = 0; i < 6; ++i)
      if (s.attr(rows[i], cols[i]) == 0x17) return i + 1;
    return 0;
  };
  EXPECT_EQ(highlighted(), 1);
  s.key('S');
  EXPECT_EQ(highlighted(), 2);
  s.key('S');
  EXPECT_EQ(highlighted(), 4);
  s.key('S');
  EXPECT_EQ(highlighted(), 2);
  s.key(kEnd);
  EXPECT_EQ(highlighted(), 6);
  s.key(kTab);
  EXPECT_EQ(highlighted(), 1);
  s.key(kShiftTab);
  EXPECT_EQ(highlighted(), 6);
  s.key(kUp);
  EXPECT_EQ(highlighted(), 5);
  s.key(kHome);
  EXPECT_EQ(highlighted(), 1);
  // Up on the top item leaves the menu field backward and comes straight back into it.
  s.key(kUp);
  EXPECT_FALSE(s.finished());
  EXPECT_EQ(highlighted(), 1);
  const int beeps = s.backend().beeps();
  s.keys({kPgDn, kIns, kF2});
  EXPECT_EQ(s.backend().beeps(), beeps + 3);
  EXPECT_EQ(highlighted(), 1);
  // F7 opens SET CHECKLISTS over the menu (its add form at once: there is none yet).
  s.key(kF7);
  EXPECT_NE(s.dump().find("SET CHECKLISTS"), std::string::npos) << s.dump();
  s.key(kEsc);
  EXPECT_EQ(highlighted(), 1);
  EXPECT_EQ(s.backend().beeps(), beeps + 3);
  // F3 opens FIND over the menu, which comes back with its highlight where it was.
  s.keys({kDown, kF3});
  EXPECT_NE(s.dump().find("FIND CARDS"), std::string::npos) << s.dump();
  s.key(kEsc);
  EXPECT_EQ(highlighted(), 2);
  EXPECT_EQ(s.backend().beeps(), beeps + 3);
  // F4 opens the summary likewise.
  s.keys({kDown, kF4});
  EXPECT_NE(s.dump().find("COLLECTION SUMMARY BY TEAM"), std::string::npos) << s.dump();
  s.key(kEsc);
  EXPECT_EQ(highlighted(), 3);
  EXPECT_EQ(s.backend().beeps(), beeps + 3);
  // F9 opens REVALUE likewise; with no cards it closes at once and the menu goes on.
  s.keys({kDown, kF9});
  EXPECT_EQ(highlighted(), 4);
  EXPECT_FALSE(s.finished());
  EXPECT_EQ(s.backend().beeps(), beeps + 3);
  // F8 opens the worth by month likewise.
  s.key(kF8);
  EXPECT_NE(s.dump().find("COLLECTION WORTH BY MONTH"), std::string::npos) << s.dump();
  s.key(kEsc);
  EXPECT_EQ(highlighted(), 4);
  EXPECT_EQ(s.backend().beeps(), beeps + 3);
  s.key(kEsc);
  EXPECT_TRUE(s.finished());
}

// The menu loop with procedures that count their calls.
int g_calls[3];
void first() {
  ++g_calls[0];
}
void second() {
  ++g_calls[1];
}
void third() {
  ++g_calls[2];
}

// Window row 3, column 2 is screen row 5 + 3 - 1 = 7, column 10 + 2 - 1 = 11, which is where the
// test below looks for TWO.
const WindowSpec& test_menu_window() {
  static const WindowSpec spec{.row = 5, .col = 10, .height = 6, .width = 20, .colour = 0x1F};
  return spec;
}

TEST(MenuLoop, EnterF10AndDownOnTheLowestItemCallTheItemAndTheMenuGoesOn) {
  Scenario s;
  // The counters are global and keep their values between tests or repeated runs.
  g_calls[0] = g_calls[1] = g_calls[2] = 0;
  // Static so that the lambda given to run() can use it without a capture.
  static const MenuSpec menu{
      test_menu_window(),
      {{2, 2, " ONE ", first}, {3, 2, " TWO ", second}, {4, 2, " THREE ", third}},
      0x71,
      0x17};
  s.run([] { run_menu(menu); });
  s.key(kEnter);
  EXPECT_EQ(g_calls[0], 1);
  s.keys({kDown, kF10});
  EXPECT_EQ(g_calls[1], 1);
  // After the call the highlight is still on the item chosen.
  EXPECT_EQ(s.attr(7, 11), 0x17);
  // The first Down moves from TWO to THREE; the second finds no lower item and calls third.
  s.keys({kDown, kDown});  // Down on the lowest item chooses it
  EXPECT_EQ(g_calls[2], 1);
  EXPECT_EQ(s.attr(8, 11), 0x17);
  s.key(kUp);  // Up moves, it does not leave
  EXPECT_EQ(s.attr(7, 11), 0x17);
  EXPECT_FALSE(s.finished());
  s.key(kEsc);
  EXPECT_TRUE(s.finished());
  // Leaving restored the screen under the menu.
  EXPECT_EQ(s.text(6, 11, 5), "     ");
  // Still three calls in all, so neither Up nor Esc started an item.
  EXPECT_EQ(g_calls[0] + g_calls[1] + g_calls[2], 3);
}

TEST(MenuLoop, CtrlEscLeavesFromTheMenuField) {
  Scenario s;
  static const MenuSpec menu{test_menu_window(), {{2, 2, " ONE ", first}}, 0x71, 0x17};
  s.run([] { run_menu(menu); });
  s.key(kCtrlEsc);
  EXPECT_TRUE(s.finished());
}

}  // namespace
