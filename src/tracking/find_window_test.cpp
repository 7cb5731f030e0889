// FIND CARDS, run headless over cards built through the store: the window as drawn, the query
// typed as in a locator, the orders, the card form and the delete from the list, the beeps, the
// help, and F3 from the card lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "cards/cards.h"
#include "data/files.h"
#include "data/globals.h"
#include "platform/store/store.h"
#include "platform/ui/cp437.h"
#include "platform/ui/keys.h"
#include "platform/ui/screen.h"
#include "testing/cards.h"
#include "testing/scenario.h"
#include "testing/tracking_windows.h"
#include "tracking/tracking.h"

namespace {

using namespace platform;
using testing_support::Card;
using testing_support::Scenario;

using namespace testing_support::tracking_windows;
constexpr int kListTop = 7;
const std::vector<Card>& kCards = window_cards();

class FindWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    s.open_files();
    testing_support::add_cards(kCards);
    card_list_windows().find = find_cards_window;
  }
  void TearDown() override { card_list_windows().find = nullptr; }

  // The last names on the rows (cut to the column's 15), "" for a blank row.
  std::vector<std::string> names() const { return row_texts(s, kListTop, 15); }
  // The row the bar is on (1-based); 0 when none is.
  int bar() const { return bar_row(s, kListTop); }
  std::string found_line() const { return s.text(srow(5), scol(3), 74); }
  std::string message() const { return trimmed(s.text(srow(19), scol(3), 73)); }
  void query(std::string_view text) { type_quickly(s, text); }

  Scenario s;
};

TEST_F(FindWindow, TheWindowAsDrawn) {
  s.run(FIND);
  const std::vector<WindowText> texts = {
      {1, 1, "┌────────────┐", 0x40},
      {2, 3, "F-1 = HELP", 0x4E},
      {2, 66, "ESC = EXIT", 0x4E},
      {3, 5, "FIND CARDS", 0x0F},
      {3, 45, "ORDER: NAME", 0x0F},
      {4, 3, "Find: [", 0x4E},
      {4, 10, std::string(60, ' '), 0x70},
      {4, 70, "]", 0x4E},
      {5, 3, "Found [", 0x4E},
      {5, 10, "      4", 0x70},
      {5, 17, "] cards   Cost [", 0x4E},
      {5, 33, "          216.00", 0x70},
      {5, 49, "]   Value [", 0x4E},
      {5, 60, "       12,546.67", 0x70},
      {5, 76, "]", 0x4E},
      {6, 3, "Last Name       First Name Year Company      No.  Gr Location       Value", 0x4F},
      // Texts are cut to their columns; the first row carries the bar.
      {7, 3, "ALPHA           ANN        1987 TOPPS        1    MT BOX 2          50.00", 0x07},
      {8, 3, "BRAVO           BEN        1990 FLEER        7    NM BOX 1         150.00", 0x70},
      {9, 3, "CHARLIEMACINTOS CALVINCOOL 1985 DONRUSS      44   EX BOX 2      12,345.67", 0x70},
      {10, 3, "DELTA           DAN        1987 TOPPS        01   MT SAFE            1.00", 0x70},
      {11, 3, std::string(73, ' '), 0x70},
      {19, 2, std::string(75, ' '), 0x1E},
      {20, 3, "F6 = ORDER  ENTER = CHANGE  DEL = DELETE  F5 = PRINT  F4 = SUMMARY", 0x4E},
      {21, 1,
       "└" +
           [] {
             std::string r;
             for (int i = 0; i < 75; ++i) r += "─";
             return r;
           }() +
           "┘",
       0x40},
  };
  expect_texts(s, texts);
  // The cursor waits after the query.
  const CursorState cursor = s.backend().cursor();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.row, srow(4));
  EXPECT_EQ(cursor.col, scol(10));
}

// The query follows what is typed once the locator's pause has passed; the count and totals
// are those of the cards found. A query that is not of the language is told on the message row
// and the list keeps its last good result; Backspace edits the query at its end.
TEST_F(FindWindow, TheListFollowsTheQuery) {
  s.run(FIND);
  query("loc=\"box 2\"");
  EXPECT_EQ(trimmed(s.text(srow(4), scol(10), 60)), "LOC=\"BOX 2\"");
  EXPECT_EQ(names(), (std::vector<std::string>{"ALPHA", "CHARLIEMACINTOS"})) << s.dump();
  EXPECT_EQ(found_line(),
            "Found [      2] cards   Cost [           15.00]   Value [       12,395.67]");
  EXPECT_EQ(message(), "");
  query(" size:3");
  EXPECT_NE(message().find("SIZE"), std::string::npos) << message();
  EXPECT_EQ(names(), (std::vector<std::string>{"ALPHA", "CHARLIEMACINTOS"}));
  for (int i = 0; i < 7; ++i) s.key(kBackspace);
  s.idle();
  EXPECT_EQ(message(), "");
  EXPECT_EQ(names(), (std::vector<std::string>{"ALPHA", "CHARLIEMACINTOS"}));
  // A query that finds nothing leaves the window open with zero totals.
  query(" -dup");
  EXPECT_EQ(names(), (std::vector<std::string>{"CHARLIEMACINTOS"}));
  query(" value<1");
  EXPECT_EQ(names(), std::vector<std::string>{});
  EXPECT_EQ(found_line(),
            "Found [      0] cards   Cost [            0.00]   Value [            0.00]");
  EXPECT_FALSE(s.finished());
}

// A key typed while the query runs stops it; it runs once typing pauses again, and the key is
// not lost: a character that follows goes into the query, a move of the bar moves it.
TEST_F(FindWindow, AKeyTypedWhileTheQueryRunsStopsIt) {
  s.run(FIND);
  s.backend().push_key('-');
  s.backend().push_key(kDown, 10);
  s.backend().push_key('D', 10);
  s.backend().push_key('U', 10);
  s.backend().push_key('P', 10);
  s.idle();
  EXPECT_EQ(trimmed(s.text(srow(4), scol(10), 60)), "-DUP");
  EXPECT_EQ(names(), (std::vector<std::string>{"BRAVO", "CHARLIEMACINTOS"}));
  EXPECT_EQ(found_line(),
            "Found [      2] cards   Cost [          205.00]   Value [       12,495.67]");
  // The last typed character's query stopped by a move of the bar inside the page: the move
  // is made, and the query runs once the keys pause.
  for (char c : std::string_view(" or cubs")) s.backend().push_key(static_cast<uint8_t>(c), 10);
  s.backend().push_key(kDown, 10);
  s.idle();
  EXPECT_EQ(names(), (std::vector<std::string>{"ALPHA", "BRAVO", "CHARLIEMACINTOS"}));
  EXPECT_EQ(found_line(),
            "Found [      3] cards   Cost [          215.00]   Value [       12,545.67]");
  // Stopped by F6: the new order is that of the query as last typed.
  s.key(kEsc);
  for (char c : std::string_view("cubs")) s.backend().push_key(static_cast<uint8_t>(c), 10);
  s.backend().push_key(kF6, 10);
  s.idle();
  EXPECT_EQ(trimmed(s.text(srow(3), scol(45), 30)), "ORDER: VALUE, HIGH TO LOW");
  EXPECT_EQ(names(), (std::vector<std::string>{"CHARLIEMACINTOS", "ALPHA"}));
  EXPECT_EQ(found_line(),
            "Found [      2] cards   Cost [           15.00]   Value [       12,395.67]");
}

// The cells of a frame the program showed, from a window row and column.
std::string frame_text(const Grid& frame, int row, int col, int length) {
  std::string text;
  for (int c = 0; c < length; ++c)
    text += static_cast<char>(frame[srow(row) - 1][scol(col + c) - 1].ch);
  return text;
}
std::vector<std::string> frame_names(const Grid& frame) {
  std::vector<std::string> out;
  for (int r = 0; r < kRows; ++r) out.push_back(trimmed(frame_text(frame, kListTop + r, 3, 15)));
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}
std::string frame_found(const Grid& frame) {
  return frame_text(frame, 5, 3, 74);
}
bool has_digits(const std::string& text) {
  return text.find_first_of("0123456789") != std::string::npos;
}

// The query's first page is on the screen before its count and totals are made: they come in a
// later frame.
TEST_F(FindWindow, TheFirstPageShowsBeforeTheCountAndTotals) {
  s.run(FIND);
  s.backend().keep_frames();
  query("cubs");
  const std::vector<Grid> frames = s.backend().frames();
  const std::vector<std::string> cubs = {"ALPHA", "CHARLIEMACINTOS"};
  const std::string counted =
      "Found [      2] cards   Cost [           15.00]   Value [       12,395.67]";
  size_t page = frames.size(), totals = frames.size();
  for (size_t i = 0; i < frames.size(); ++i) {
    if (page == frames.size() && frame_names(frames[i]) == cubs &&
        !has_digits(frame_found(frames[i])))
      page = i;
    if (totals == frames.size() && frame_found(frames[i]) == counted) totals = i;
  }
  EXPECT_LT(page, frames.size()) << "no frame shows the first page without the totals";
  EXPECT_LT(totals, frames.size()) << "no frame shows the totals";
  EXPECT_LT(page, totals);
  EXPECT_EQ(found_line(), counted);
}

// A key typed before the count and totals are made stops them: the first page shows without
// them, the key acts (here it goes into the query) and the count shown is the new query's.
TEST_F(FindWindow, AKeyTypedStopsTheCount) {
  s.run([this] {
    s.backend().keep_frames();
    s.backend().push_key('Z');
    find_cards_window("TEAM=CUBS");
  });
  EXPECT_EQ(trimmed(s.text(srow(4), scol(10), 60)), "TEAM=CUBSZ");
  EXPECT_EQ(names(), std::vector<std::string>{});
  EXPECT_EQ(found_line(),
            "Found [      0] cards   Cost [            0.00]   Value [            0.00]");
  bool page_shown = false;
  for (const Grid& frame : s.backend().frames()) {
    const std::string found = frame_found(frame);
    if (frame_names(frame) == std::vector<std::string>{"ALPHA", "CHARLIEMACINTOS"})
      page_shown = page_shown || !has_digits(found);
    EXPECT_EQ(found.find("Found [      2]"), std::string::npos) << "the stopped count was shown";
  }
  EXPECT_TRUE(page_shown);
}

// Esc with a query clears it (every card again); Esc without one leaves.
TEST_F(FindWindow, EscClearsTheQueryThenLeaves) {
  s.run(FIND);
  query("team=mets");
  EXPECT_EQ(names(), (std::vector<std::string>{"BRAVO", "DELTA"}));
  s.key(kEsc);
  EXPECT_FALSE(s.finished());
  EXPECT_EQ(trimmed(s.text(srow(4), scol(10), 60)), "");
  EXPECT_EQ(names().size(), 4u);
  s.key(kEsc);
  EXPECT_TRUE(s.finished());
  // Ctrl-Esc leaves at once, the query kept or not.
  s.run(FIND);
  query("team=mets");
  s.key(kCtrlEsc);
  EXPECT_TRUE(s.finished());
}

// F6 goes through the six orders; in gain order the last column is the gain, 10 wide.
TEST_F(FindWindow, F6ChangesTheOrder) {
  s.run(FIND);
  struct Case {
    const char* title;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"ORDER: VALUE, HIGH TO LOW", {"CHARLIEMACINTOS", "BRAVO", "ALPHA", "DELTA"}},
      {"ORDER: GAIN, HIGH TO LOW", {"CHARLIEMACINTOS", "ALPHA", "DELTA", "BRAVO"}},
      {"ORDER: YEAR", {"CHARLIEMACINTOS", "ALPHA", "DELTA", "BRAVO"}},
      // Card numbers as texts: "01" before "1".
      {"ORDER: COMPANY", {"CHARLIEMACINTOS", "BRAVO", "DELTA", "ALPHA"}},
      {"ORDER: LOCATION", {"BRAVO", "ALPHA", "CHARLIEMACINTOS", "DELTA"}},
      {"ORDER: NAME", {"ALPHA", "BRAVO", "CHARLIEMACINTOS", "DELTA"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    s.key(kF6);
    EXPECT_EQ(trimmed(s.text(srow(3), scol(45), 30)), c.title);
    EXPECT_EQ(names(), c.names);
    EXPECT_EQ(bar(), 1);
    if (std::string(c.title) == "ORDER: GAIN, HIGH TO LOW") {
      EXPECT_EQ(s.text(srow(6), scol(66), 10), "      Gain");
      EXPECT_EQ(s.text(srow(10), scol(56), 20), "BOX 1         -50.00");
      EXPECT_EQ(s.text(srow(7), scol(56), 20), "BOX 2      12,340.67");
    } else {
      EXPECT_EQ(s.text(srow(6), scol(66), 10), "     Value");
    }
  }
}

// Enter opens the card in the card form; on its return the query runs again and the bar stays
// on the card when it is still found, else on the same row.
TEST_F(FindWindow, EnterOpensTheCardAndTheQueryRunsAgain) {
  s.run(FIND);
  query("cubs");
  s.key(kDown);
  EXPECT_EQ(bar(), 2);
  s.key(kEnter);
  EXPECT_NE(s.dump().find("Record will be Changed"), std::string::npos) << s.dump();
  EXPECT_NE(s.dump().find("CHARLIEMACINTOSHSMITH"), std::string::npos);
  s.key(kEsc);
  EXPECT_EQ(names(), (std::vector<std::string>{"ALPHA", "CHARLIEMACINTOS"}));
  EXPECT_EQ(bar(), 2);
  // F10 too.
  s.key(kUp);
  s.key(kF10);
  s.key(kEsc);
  EXPECT_EQ(bar(), 1);
}

// Del deletes the highlighted card after the form's prompt; the list follows.
TEST_F(FindWindow, DelDeletesAfterTheFormsPrompt) {
  s.run(FIND);
  s.key(kDown);
  s.key(kDel);
  EXPECT_NE(s.dump().find("BRAVO"), std::string::npos);
  s.key(kEnter);
  EXPECT_EQ(names(), (std::vector<std::string>{"ALPHA", "CHARLIEMACINTOS", "DELTA"}));
  EXPECT_EQ(bar(), 2);
  EXPECT_EQ(s.text(srow(5), scol(10), 7), "      3");
  s.stop();
  EXPECT_EQ(CARDFILE.record_count(), 3);
  // Esc at the prompt keeps the card.
  s.run(FIND);
  s.keys({kDel, kEsc});
  EXPECT_EQ(names().size(), 3u);
}

// Keys the window has no use for beep; on an empty result so do Enter, F10, Del and F5 (F4
// opens the summary of no cards).
TEST_F(FindWindow, KeysThatBeep) {
  s.run(FIND);
  for (int key : {kF3, kF7, kF9, kIns}) {
    SCOPED_TRACE(key);
    const int beeps = s.backend().beeps();
    s.key(key);
    EXPECT_EQ(s.backend().beeps(), beeps + 1);
    EXPECT_EQ(names().size(), 4u);
  }
  query("nothing-of-that-kind");
  ASSERT_EQ(names(), std::vector<std::string>{});
  for (int key : {kEnter, kF10, kDel, kF5, kF3, kF8, kIns, kDown}) {
    SCOPED_TRACE(key);
    const int beeps = s.backend().beeps();
    s.key(key);
    EXPECT_EQ(s.backend().beeps(), beeps + 1);
    EXPECT_FALSE(s.finished());
  }
}

// F8 shows the highlighted card's value history over the window, which comes back as it was.
TEST_F(FindWindow, F8ShowsTheCardsValueHistory) {
  testing_support::on_day(testing_support::local_noon(2026, 12, 5),
                          [] { testing_support::change_value(4, 250); });
  platform::set_store_clock(std::nullopt);
  s.run(FIND);
  query("team=mets");
  s.key(kDown);  // DELTA
  s.key(kF8);
  EXPECT_EQ(s.text(5, 15, 15), " VALUE HISTORY ") << s.dump();
  EXPECT_EQ(trimmed(s.text(6, 15, 52)), "DELTA, DAN  1987 TOPPS #01");
  EXPECT_EQ(trimmed(s.text(10, 15, 52)), "2026-12-05       2.50       1.50         150.0%")
      << s.dump();
  s.key(kEsc);
  EXPECT_EQ(names(), (std::vector<std::string>{"BRAVO", "DELTA"}));
  EXPECT_EQ(bar(), 2);
}

// F1 lists the keys and the query language over the window, which comes back as it was.
TEST_F(FindWindow, F1ShowsTheHelp) {
  s.run(FIND);
  query("cubs");
  s.key(kF1);
  const std::string shown = s.dump();
  for (const char* text : {"Find Cards Help", "OR between terms", "field=text", ":N-M", "dup",
                           "F6: the order", "F3: FIND on the menus", "since:YYYY-MM-DD"})
    EXPECT_NE(shown.find(text), std::string::npos) << text << "\n" << shown;
  s.key(kEsc);
  EXPECT_EQ(names(), (std::vector<std::string>{"ALPHA", "CHARLIEMACINTOS"}));
  EXPECT_EQ(trimmed(s.text(srow(4), scol(10), 60)), "CUBS");
}

// F3 in the card lists: at once, the locator's text kept; a filtered list gives FIND its
// criterion as the query; on return the list rebuilds its page and NAMEVIEW counts afresh.
TEST_F(FindWindow, F3FromTheCardLists) {
  s.run(NAMEVIEW);
  EXPECT_EQ(s.text(srow(3), scol(67), 6), "     4");
  s.backend().push_key('B', 10);
  s.backend().push_key(kF3, 10);
  s.idle();
  EXPECT_EQ(trimmed(s.text(srow(3), scol(5), 10)), "FIND CARDS") << s.dump();
  EXPECT_EQ(trimmed(s.text(srow(4), scol(10), 60)), "");
  EXPECT_EQ(names().size(), 4u);
  s.keys({kDown, kDel, kEnter, kEsc});  // BRAVO deleted
  EXPECT_EQ(s.text(srow(3), scol(67), 6), "     3") << s.dump();
  EXPECT_EQ(trimmed(s.text(srow(4), scol(43), 25)), "B");
  EXPECT_EQ(trimmed(s.text(srow(7), scol(6), 25)), "ALPHA");
  EXPECT_EQ(trimmed(s.text(srow(8), scol(6), 25)), "CHARLIEMACINTOSHSMITH");
  s.key(kEsc);
  s.key(kEsc);
  EXPECT_TRUE(s.finished());

  s.stop();
  TMS::TEAMS = "CUBS";
  TEAMS.add();
  CARDFILE.clear();
  SCF::CARDTEAM = "CUBS";
  s.run(TEAMVIEW);
  s.key(kEnter);  // the team's pick list takes CUBS
  s.key(kF3);
  EXPECT_EQ(trimmed(s.text(srow(4), scol(10), 60)), "team=CUBS") << s.dump();
  EXPECT_EQ(names(), (std::vector<std::string>{"ALPHA", "CHARLIEMACINTOS"}));
  s.key(kEsc);  // clears the query
  EXPECT_EQ(names().size(), 3u);
  s.key(kEsc);  // back in the team's list
  EXPECT_NE(s.dump().find("VIEW CARDS FOR THE"), std::string::npos) << s.dump();
}

// A list that FIND left without cards follows its empty-page rule: NAMEVIEW opens the add
// form, the others close.
TEST_F(FindWindow, AListLeftEmptyFollowsItsEmptyPageRule) {
  for (bool name_list : {true, false}) {
    SCOPED_TRACE(name_list ? "NAMEVIEW" : "YEARVIEW");
    s.stop();
    if (CARDFILE.record_count() == 0) testing_support::add_cards(kCards);
    s.run(name_list ? NAMEVIEW : YEARVIEW);
    s.key(kF3);
    for (int i = 0; i < 4; ++i) s.keys({kDel, kEnter});
    EXPECT_EQ(s.text(srow(5), scol(10), 7), "      0") << s.dump();
    s.key(kEsc);
    if (name_list) {
      EXPECT_NE(s.dump().find("Record will be Added"), std::string::npos) << s.dump();
      s.key(kCtrlEsc);
    } else {
      EXPECT_TRUE(s.finished()) << s.dump();
    }
  }
}

// Unset (no finder above the lists), F3 in a list beeps.
TEST_F(FindWindow, F3BeepsInAListWithoutTheFinder) {
  card_list_windows().find = nullptr;
  s.run(YEARVIEW);
  const int beeps = s.backend().beeps();
  s.key(kF3);
  EXPECT_EQ(s.backend().beeps(), beeps + 1);
  EXPECT_NE(s.dump().find("VIEW CARDS BY YEAR OF ISSUE"), std::string::npos);
}

}  // namespace
