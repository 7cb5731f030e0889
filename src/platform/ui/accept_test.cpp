/*
 * Tests the acceptance engine with scripted fields, then a real menu field running inside it. Keys
 * are queued in a headless backend before accept() is called, and the tests compare the field
 * number returned, the last key and the counts each field kept. A PlannedField uses one key per
 * edit, so the number of queued keys and the planned outcomes together fix the path through the
 * fields. The menu tests share one layout, built by add_menu().
 */
#include "platform/ui/accept.h"

#include <gtest/gtest.h>

#include <deque>

#include "platform/ui/headless.h"
#include "platform/ui/keys.h"
#include "platform/ui/menu_field.h"

namespace platform {
namespace {

// The static keeps the specification alive for the whole run, so the returned reference stays
// valid.
const WindowSpec& plain_window() {
  static const WindowSpec spec{.row = 1, .col = 1, .height = 25, .width = 80, .colour = 0x1F};
  return spec;
}

// A field that reads one key per edit and answers with the outcome the test planned; the
// completion pass answers with `on_complete`.
class PlannedField : public Field {
 public:
  explicit PlannedField(std::deque<Outcome> plan, Outcome on_complete = Outcome::kForward)
      : Field(1, 1), plan_(std::move(plan)), on_complete_(on_complete) {}
  Outcome edit(Acceptance& e) override {
    ++edits;
    // The key is read before the plan is consulted, so an edit always uses up one key, even when
    // the plan is empty and the answer is kForward.
    e.read_key();
    if (plan_.empty()) return Outcome::kForward;
    const Outcome o = plan_.front();
    plan_.pop_front();
    return o;
  }
  Outcome complete(Acceptance&) override {
    ++completions;
    return on_complete_;
  }
  int edits = 0;
  int completions = 0;

 private:
  std::deque<Outcome> plan_;
  Outcome on_complete_;
};

class AcceptTest : public ::testing::Test {
 protected:
  // The screen and the backend are shared by the whole process, so each test starts from a reset
  // screen and its own keyboard. TearDown() runs before the members are destroyed, so no pointer
  // to a dead keyboard_ is left behind.
  void SetUp() override {
    screen().reset();
    set_backend(&keyboard_);
  }
  void TearDown() override { set_backend(nullptr); }
  // Queues keys; once they are used up the next wait ends the run instead of blocking.
  void type(std::initializer_list<int> keys) {
    for (int k : keys) keyboard_.push_key(k);
    keyboard_.close();
  }
  HeadlessBackend keyboard_;
  Window window_{plain_window()};
};

// Two keys suffice for four calls because markers read none, which is also why the last key is
// still 0 after the first. Completing field 3 sets the next number to 4, which is held at 3, so
// the second Enter edits the same field again.
TEST_F(AcceptTest, MarkersReturnAtOnceAndAcceptanceMovesOn) {
  Acceptance e(window_);
  e.emplace<MarkerField>(1, 1);
  e.emplace<MarkerField>(1, 1);
  auto& f = e.emplace<PlannedField>(std::deque<Outcome>{});
  type({kEnter, kEnter});
  EXPECT_EQ(e.accept(), 1);
  EXPECT_EQ(e.last_key(), 0);
  EXPECT_EQ(e.accept(), 2);
  EXPECT_EQ(e.accept(), 3);
  EXPECT_EQ(e.last_key(), kEnter);
  // Past the last field acceptance stays on it.
  EXPECT_EQ(e.next(), 3);
  EXPECT_EQ(e.accept(), 3);
  EXPECT_EQ(f.edits, 2);
}

TEST_F(AcceptTest, BackwardGoesToTheLatestVisitedFieldSkippingMarkersAndUnvisited) {
  Acceptance e(window_);
  e.emplace<MarkerField>(1, 1);
  auto& a = e.emplace<PlannedField>(std::deque<Outcome>{Outcome::kForward, Outcome::kBackward});
  e.emplace<MarkerField>(1, 1);
  auto& c = e.emplace<PlannedField>(std::deque<Outcome>{Outcome::kBackward});
  e.emplace<PlannedField>(std::deque<Outcome>{});
  // One key for each of the three edits: field 2 takes Enter, field 4 the first Up, field 2 again
  // the second Up. Field 5 is never reached.
  type({kEnter, kUp, kUp});
  EXPECT_EQ(e.accept(), 1);
  EXPECT_EQ(e.accept(), 2);  // Enter completes field 2
  EXPECT_EQ(e.accept(), 3);  // marker
  // Field 4 goes back: the marker 3 is skipped, field 2 is edited; Up there has no visited
  // field before it, so the cursor lands on the marker 1 with Up as the last key.
  EXPECT_EQ(e.accept(), 1);
  EXPECT_EQ(e.last_key(), kUp);
  EXPECT_EQ(a.edits, 2);
  EXPECT_EQ(c.edits, 1);
}

// Field 3 is selected directly, so nothing before it has been visited. That separates the two
// backward moves: kBackward would end at field 1, while kBackOne stops at marker 2.
TEST_F(AcceptTest, ReturnKeepsTheFieldCurrentAndBackOneReachesTheMarkerBefore) {
  Acceptance e(window_);
  e.emplace<MarkerField>(1, 1);
  e.emplace<MarkerField>(1, 1);
  e.emplace<PlannedField>(std::deque<Outcome>{Outcome::kReturn, Outcome::kBackOne});
  type({kF1, kEsc});
  e.select(3);
  EXPECT_EQ(e.accept(), 3);
  EXPECT_EQ(e.last_key(), kF1);
  EXPECT_EQ(e.next(), 3);
  EXPECT_EQ(e.accept(), 2);
  EXPECT_EQ(e.last_key(), kEsc);
}

TEST_F(AcceptTest, CompletionPassReturnsAfterEachFieldWithKeyZeroAndStopsWhereAFieldRefuses) {
  Acceptance e(window_);
  e.emplace<MarkerField>(1, 1);
  auto& a = e.emplace<PlannedField>(std::deque<Outcome>{});
  auto& b = e.emplace<PlannedField>(std::deque<Outcome>{}, Outcome::kStay);
  e.emplace<MarkerField>(1, 1);
  type({'x', kEnter});
  // The selection has to come first: select() ends a completion pass, so in the other order field
  // 2 would be edited and would wait for a key.
  e.select(2);
  e.start_completion();
  EXPECT_EQ(e.accept(), 2);
  EXPECT_EQ(e.last_key(), 0);
  EXPECT_TRUE(e.in_completion());
  // Field 3 refuses to complete: the pass ends and the user edits it.
  EXPECT_EQ(e.accept(), 3);
  EXPECT_FALSE(e.in_completion());
  // The refusal and the edit happen inside one accept() call, so the key is already 'x' when
  // control returns.
  EXPECT_EQ(e.last_key(), 'x');
  EXPECT_EQ(a.completions, 1);
  EXPECT_EQ(a.edits, 0);
  EXPECT_EQ(b.completions, 1);
  EXPECT_EQ(b.edits, 1);
  EXPECT_EQ(e.accept(), 4);
}

// No keys are queued, since completing field 1 reads none.
TEST_F(AcceptTest, SelectEndsACompletionPass) {
  Acceptance e(window_);
  e.emplace<PlannedField>(std::deque<Outcome>{});
  e.emplace<PlannedField>(std::deque<Outcome>{});
  e.start_completion();
  EXPECT_EQ(e.accept(), 1);
  e.select(1);
  EXPECT_FALSE(e.in_completion());
}

TEST_F(AcceptTest, AlertListHoldsSixteenKeys) {
  Acceptance e(window_);
  // Twenty distinct keys are offered: offsets 0 to 15 fill the list and 16 to 19 are dropped
  // without an error.
  for (int k = 0; k < 20; ++k) e.alert(kF1 + k);
  EXPECT_TRUE(e.alerted(kF1 + 15));
  EXPECT_FALSE(e.alerted(kF1 + 16));
  e.clear_alerts();
  EXPECT_FALSE(e.alerted(kF1));
}

// A menu laid out like the main menu: five items in a column, the sixth lower and further
// left; fields 1 and 2 are markers, the menu is field 3 with Ctrl-Esc and F10 alerted.
MenuField& add_menu(Acceptance& e, String<32>& variable) {
  // The two markers before the menu show which way it was left: a backward move skips marker 2 and
  // returns 1, while a choice or an alerted key returns 3.
  e.emplace<MarkerField>(1, 1);
  e.emplace<MarkerField>(1, 1);
  auto& menu = e.emplace<MenuField>(std::vector<MenuItem>{{7, 18, " CARD FILES "},
                                                          {9, 18, " SPORTS CATEGORIES "},
                                                          {11, 18, " CARD COMPANIES "},
                                                          {13, 18, " SPORT TEAMS "},
                                                          {15, 18, " CARD GRADES "},
                                                          {17, 10, " PRINTED REPORTS & LISTS "}},
                                    0x71, 0x17, variable);
  e.alert(kCtrlEsc);
  e.alert(kF10);
  e.select(3);
  return menu;
}

class MenuFieldTest : public AcceptTest {
 protected:
  // variable_ and e_ are ready before this body runs, and window_ belongs to the base class, so it
  // is older still. e_ owns the menu through a unique_ptr; menu_ only points to it and stays valid
  // as long as e_ does.
  MenuFieldTest() { menu_ = &add_menu(e_, variable_); }
  String<32> variable_;
  Acceptance e_{window_};
  MenuField* menu_;
};

// `choice` is 0 as long as nothing was chosen, while `highlighted` follows the cursor: Down and
// then F10 give 0 and 2.
struct MenuCase {
  const char* name;
  std::vector<int> keys;  // ending with the key that makes the field return
  int returned_field;
  int last_key;
  int choice;
  int highlighted;
  int beeps;
};

TEST_F(AcceptTest, MenuFieldKeyTable) {
  // The S row starts on item 1 and goes to 2, then 4, then back to 2, the two items that begin
  // with S. The End and Down row needs no Enter, because Down on the lowest item chooses it and
  // becomes the last key. In the row of other keys six are refused, hence six beeps, whereas Left
  // and Right do nothing silently.
  const MenuCase cases[] = {
      {"Enter chooses the first item", {kEnter}, 3, kEnter, 1, 1, 0},
      {"Down twice then Enter", {kDown, kDown, kEnter}, 3, kEnter, 3, 3, 0},
      {"S S S cycles the S items", {'S', 'S', 'S', kEnter}, 3, kEnter, 2, 2, 0},
      {"lower case letter", {'p', kEnter}, 3, kEnter, 6, 6, 0},
      {"a letter no item starts with beeps", {'Z', kEnter}, 3, kEnter, 1, 1, 1},
      {"Down on the lowest item chooses it", {kEnd, kDown}, 3, kDown, 6, 6, 0},
      {"Up from the sixth item goes to the fifth", {kEnd, kUp, kEnter}, 3, kEnter, 5, 5, 0},
      {"Tab wraps from the last to the first", {kEnd, kTab, kEnter}, 3, kEnter, 1, 1, 0},
      {"Shift-Tab wraps from the first to the last", {kShiftTab, kEnter}, 3, kEnter, 6, 6, 0},
      {"Home", {kDown, kDown, kHome, kEnter}, 3, kEnter, 1, 1, 0},
      {"Left and Right have no item beside them", {kLeft, kRight, kEnter}, 3, kEnter, 1, 1, 0},
      {"Esc leaves backward without a choice", {kEsc}, 1, kEsc, 0, 1, 0},
      {"Up on the top item leaves backward", {kUp}, 1, kUp, 0, 1, 0},
      {"other keys beep", {kPgUp, kPgDn, kIns, kDel, kBackspace, kF2, kEnter}, 3, kEnter, 1, 1, 6},
      {"an alerted key hands control back", {kDown, kF10}, 3, kF10, 0, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row gets its own keyboard, variable and engine, so the highlight, the beeps and the
    // visited fields start fresh.
    HeadlessBackend keyboard;
    set_backend(&keyboard);
    for (int k : c.keys) keyboard.push_key(k);
    keyboard.close();
    String<32> variable;
    Acceptance e(window_);
    auto& menu = add_menu(e, variable);
    EXPECT_EQ(e.accept(), c.returned_field);
    EXPECT_EQ(e.last_key(), c.last_key);
    EXPECT_EQ(menu.choice(), c.choice);
    EXPECT_EQ(menu.highlighted(), c.highlighted);
    EXPECT_EQ(keyboard.beeps(), c.beeps);
    // No key may be left over: a menu that returned too early could otherwise still match the
    // other values.
    EXPECT_EQ(keyboard.pending_keys(), 0u);
    // The local keyboard is destroyed at the end of this pass, so the fixture's keyboard takes its
    // place first.
    set_backend(&keyboard_);
  }
}

TEST_F(MenuFieldTest, ChoosingStoresTheTextAndReentryHighlightsIt) {
  // Three keys choose item 3. The remaining Up and Enter reach item 2 only if the highlight is
  // still on 3; from item 1, Up would leave the menu backward and return field 1.
  type({kDown, kDown, kEnter, kUp, kEnter});
  EXPECT_EQ(e_.accept(), 3);
  EXPECT_EQ(variable_.trimmed(), " CARD COMPANIES");
  // Acceptance resumes in the menu field with the highlight on the item chosen last.
  EXPECT_EQ(e_.accept(), 3);
  EXPECT_EQ(menu_->choice(), 2);
}

TEST_F(MenuFieldTest, DrawsItemsInTheirColoursWithTheHighlightReversed) {
  // F10 is alerted and hands control back without a choice, which leaves the screen with the
  // highlight on item 2: that item has 0x17, while items 1 and 6 keep 0x71.
  type({kDown, kF10});
  EXPECT_EQ(e_.accept(), 3);
  const Screen& s = screen();
  EXPECT_EQ(s.text(9, 18, 19), " SPORTS CATEGORIES ");
  EXPECT_EQ(s.cell(9, 18).attr, 0x17);
  EXPECT_EQ(s.cell(7, 18).attr, 0x71);
  EXPECT_EQ(s.cell(17, 10).attr, 0x71);
}

TEST_F(MenuFieldTest, CompletionPassChoosesTheHighlightedItem) {
  // F10 stops the menu with item 3 highlighted but not chosen. The pass then chooses it without
  // reading a key, and the last key drops from F10 to 0.
  type({kDown, kDown, kF10});
  EXPECT_EQ(e_.accept(), 3);
  EXPECT_EQ(e_.last_key(), kF10);
  e_.select(3);
  e_.start_completion();
  EXPECT_EQ(e_.accept(), 3);
  EXPECT_EQ(e_.last_key(), 0);
  EXPECT_EQ(menu_->choice(), 3);
}

}  // namespace
}  // namespace platform
