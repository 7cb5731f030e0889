// The six criterion pop-ups: one procedure over the form loop with six sets of parameters.
//
// The pop-up shows its instruction and opens the pick list at once, on the value the card
// buffer's criterion field holds. A choice is copied into that field and ends the pop-up with
// REQUEST 0; leaving the list without a choice ends it with the field and REQUEST unchanged.
#include <string>

#include "lookups/lookups.h"
#include "lookups/relations.h"
#include "patterns/form.h"
#include "platform/ui/keys.h"

using namespace platform;

namespace {

constexpr uint8_t kPanel = 0x02;   // green on black
constexpr uint8_t kArrow = 0x0E;   // yellow on black
constexpr uint8_t kBand = 0x70;    // black on white
constexpr uint8_t kHidden = 0x00;  // black on black: the value is not shown

struct Text {
  std::string_view text;
  int col;
};

struct Ask {
  Lookup lookup;  // the card buffer's field and the pick list
  int value_col;  // the invisible display field on row 7
  Text word;      // row 4, on its band
  int band_left, band_right;
  Text line5, line6;
};

WindowSpec popup_window(const Ask& a) {
  WindowSpec w{.row = 16, .col = 44, .height = 8, .width = 32, .colour = kPanel};
  w.paints = {{{1, 1, 7, 31}, kPanel}, {{4, a.band_left, 4, a.band_right}, kBand}};
  w.shadows = {{8, 3, 8, 32}, {2, 32, 8, 32}};
  w.transparent = {{1, 32, 1, 32}, {8, 1, 8, 2}};
  w.labels = {{2, 5, "Use", kPanel},
              {2, 9, "↑", kArrow},
              {2, 11, "or", kPanel},
              {2, 14, "↓", kArrow},
              {2, 16, "cursors keys", kPanel},
              {3, 9, "to highlight the", kPanel},
              {4, a.word.col, a.word.text, kBand},
              {5, a.line5.col, a.line5.text, kPanel},
              {6, a.line6.col, a.line6.text, kPanel}};
  return w;
}

// The lookup field: invisible, never edited; arriving there hands control to the pop-up.
class LookupField : public Field {
 public:
  using Field::Field;
  Outcome edit(Acceptance&) override { return Outcome::kForward; }
};

void show_value(const Ask& a, FormRun& run) {
  const LookupRelation& r = lookup_relation(a.lookup);
  run.window.write(7, a.value_col, std::string(r.card, r.width), kHidden);
}

void lookup_step(const Ask& a, FormRun& run, int field) {
  if (field != 2) return;
  find(a.lookup, Miss::kDetach);  // so that the list opens on the current value
  if (!pick(a.lookup, List::kPickList)) {
    // Left without a choice: back to field 1 with the key that left the list, which ends us.
    run.engine.select(1);
    run.engine.set_last_key(kEsc);
    return;
  }
  show_value(a, run);
}

void ask(const Ask& a) {
  const WindowSpec window = popup_window(a);
  const FormSpec form{
      .window = window,
      .kind = FormKind::kPopup,
      .add_fields = [&a](Acceptance& e) { e.emplace<LookupField>(7, a.value_col); },
      .on_refresh = [&a](FormRun& run) { show_value(a, run); },
      .on_field = [&a](FormRun& run, int field) { lookup_step(a, run, field); },
  };
  run_form(form);
}

Ask team_ask(Text word, int left, int right, Text l5, Text l6) {
  return {Lookup::kTeam, 1, word, left, right, l5, l6};
}
Ask category_ask(Text word, int left, int right, Text l5, Text l6) {
  return {Lookup::kCategory, 4, word, left, right, l5, l6};
}
Ask company_ask(Text word, int left, int right, Text l5, Text l6) {
  return {Lookup::kCompany, 4, word, left, right, l5, l6};
}

constexpr Text kView5{"you wish to view", 9};
constexpr Text kView6{"and press ENTER.", 9};

}  // namespace

void ASKTEAM() {
  static const Ask a = team_ask({"TEAM", 15}, 9, 24, kView5, kView6);
  ask(a);
}
void ASKCATS() {
  static const Ask a = category_ask({"SPORTS  CATEGORY", 9}, 5, 27, kView5, kView6);
  ask(a);
}
void ASKCOMPANY() {
  static const Ask a = company_ask({"CARD ISSUING COMPANY", 7}, 5, 27, kView5, kView6);
  ask(a);
}
void ASKTEAMPRINT() {
  static const Ask a =
      team_ask({"TEAM", 15}, 12, 21, {"you wish to print", 9}, {"and press ENTER", 10});
  ask(a);
}
void ASKCATSPRINT() {
  static const Ask a = category_ask({"SPORTS  CATEGORY", 9}, 8, 25, {"you wish to print", 9},
                                    {"and press ENTER", 10});
  ask(a);
}
void ASKCOMPPRINT() {
  static const Ask a = company_ask({"CARD ISSUING COMPANY", 7}, 5, 27, {"you wish to print", 8},
                                   {"and press ENTER", 9});
  ask(a);
}
