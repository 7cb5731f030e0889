// The checklist's form and the grade order's: windows, fields and hooks over the form loop,
// in the colours of the lookup record forms.
#include "tracking/checklist_forms.h"

#include <string>
#include <vector>

#include "data/checklists.h"
#include "data/files.h"
#include "data/globals.h"
#include "data/pictures.h"
#include "lookups/relations.h"
#include "patterns/form.h"
#include "platform/ui/entry_field.h"
#include "platform/ui/text_box.h"

using namespace platform;

namespace {

// Colour bytes hold the background in the high digit and the text colour in the low one: 0x1F is
// 15 on 1.
constexpr uint8_t kBackground = 0x1F;  // bright white on blue
constexpr uint8_t kFrame = 0x39;       // bright blue on cyan
constexpr uint8_t kPrompt = 0x71;      // blue on white
constexpr uint8_t kDivider = 0x1B;     // bright cyan on blue
constexpr uint8_t kLegend = 0x1E;      // yellow on blue
constexpr uint8_t kReason = 0x74;      // red on white: why a list is refused
constexpr unsigned kText = kUpper | kLeftJustify;
// The 60 columns are the picture's 59 and one for the shadow at the right; the 57 lie between the
// two side borders.
constexpr int kWidth = 60, kInner = 57;
constexpr std::string_view kWantPrice = "#,###,##0.00";  // a want's price, 7 digits

// A form window: `rows` between its top and bottom borders (row 2 the title, row 3 the
// message line, the panel from row 4 to the divider), then the divider, the legend and the
// bottom border.
WindowSpec form_window(int row, std::vector<std::string_view> picture) {
  // The extra row holds the shadow under the bottom border. A picture of 14 rows gives height 15,
  // the legend on row 13 and the divider on row 12, which leaves rows 4 to 11 for the panel. A
  // picture must therefore end with divider, legend and border.
  const int height = static_cast<int>(picture.size()) + 1;
  const int legend = height - 2, divider = height - 3;
  return WindowSpec{
      .row = row,
      .col = 10,
      .height = height,
      .width = kWidth,
      .colour = kBackground,
      .picture = std::move(picture),
      .paints = {{{1, 1, height - 1, kWidth - 1}, kFrame},
                 {{2, 2, height - 2, kInner + 1}, kBackground},
                 {{4, 3, divider - 1, kInner}, kPrompt},
                 {{divider, 2, divider, kInner + 1}, kDivider},
                 {{legend, 2, legend, kInner + 1}, kLegend}},
      .shadows = {{2, kWidth, height, kWidth}, {height, 3, height, kWidth - 1}},
      .transparent = {{1, kWidth, 1, kWidth}, {height, 1, height, 2}},
  };
}

// The entry positions in CHECKLISTFORM are counted on this picture from 1, borders included:
// "Name:" fills columns 4 to 8 of row 4, so its entry starts at column 10. Moving a prompt means
// moving its entry too. The blank rows 8 to 10 take the text box and row 11 the reason for a
// refusal.
const WindowSpec& checklist_window() {
  static const WindowSpec spec =
      form_window(6, {
                         "╔═════════════════════════════════════════════════════════╗",
                         "║                      SET CHECKLIST                      ║",
                         "║                                                         ║",
                         "║  Name:                                                  ║",
                         "║  Sport:     Company:                  Year:             ║",
                         "║  Target grade:      (blank: no target)                  ║",
                         "║  Card numbers, e.g. 1-660, 661T-792T, U1-U132:          ║",
                         "║                                                         ║",
                         "║                                                         ║",
                         "║                                                         ║",
                         "║                                                         ║",
                         "╟─────────────────────────────────────────────────────────╢",
                         "║ F-10 = SAVE                        CTRL & ESC = ABORT   ║",
                         "╚═════════════════════════════════════════════════════════╝",
                     });
  return spec;
}

// The card number's row has a prompt but no entry; WANTFORM's refresh hook writes the number and
// the checklist's name there. The dollar sign is in the picture at column 12, so the price entry
// starts at 13.
const WindowSpec& want_window() {
  static const WindowSpec spec =
      form_window(9, {
                         "╔═════════════════════════════════════════════════════════╗",
                         "║                       WANTED CARD                       ║",
                         "║                                                         ║",
                         "║  Card #:                                                ║",
                         "║  Player:                                                ║",
                         "║  Price:  $                (blank: not priced)           ║",
                         "╟─────────────────────────────────────────────────────────╢",
                         "║ F-10 = SAVE                        CTRL & ESC = ABORT   ║",
                         "╚═════════════════════════════════════════════════════════╝",
                     });
  return spec;
}

// Laid out like the checklist's lower half: the text box starts on row 5 and the reason stands on
// row 8, the last one above the divider.
const WindowSpec& grade_order_window() {
  static const WindowSpec spec =
      form_window(8, {
                         "╔═════════════════════════════════════════════════════════╗",
                         "║                 GRADE ORDER, BEST FIRST                 ║",
                         "║                                                         ║",
                         "║  The grade codes, separated by blanks:                  ║",
                         "║                                                         ║",
                         "║                                                         ║",
                         "║                                                         ║",
                         "║                                                         ║",
                         "╟─────────────────────────────────────────────────────────╢",
                         "║ F-10 = SAVE                        CTRL & ESC = ABORT   ║",
                         "╚═════════════════════════════════════════════════════════╝",
                     });
  return spec;
}

constexpr int kMessageRow = 3, kMessageCol = 15;
constexpr int kBoxCol = 6;

// Why a save was refused, on the row under the text box (blank when it was not).
std::string& reason() {
  // One text serves both forms with a number box. The hook before a write sets it and the refresh
  // hook draws it, so each form clears it on entry and each write check clears it again before
  // looking for a new fault.
  static std::string text;
  return text;
}

void show_reason(FormRun& run, int row) {
  // Cut and then padded to 53 characters, columns 4 to 56, so a long reason stays inside the panel
  // and a short or empty one wipes out what was there before.
  std::string text = reason().substr(0, kInner - 4);
  text.resize(kInner - 4, ' ');
  run.window.write(row, 4, text, kReason);
}

// The checklist's lookup fields: the field, its relation, whether a blank passes.
struct FieldLookup {
  // The entry's number in the form, as given beside each entry in CHECKLISTFORM, where the first
  // one is 2.
  int field;
  Lookup lookup;
  // The field's own bytes in the checklist's buffer. The lookups get this pointer, and the blank
  // test takes its length from the relation's width.
  char* value;
  bool blank_passes;
};

// These numbers follow the order in which CHECKLISTFORM adds its entries. An entry put in before
// them shifts the numbers, and the lookups would then run on the wrong fields.
const std::vector<FieldLookup>& lookup_fields() {
  static const std::vector<FieldLookup> fields = {
      {3, Lookup::kCategory, WNL::CATEGORY.bytes, false},
      {4, Lookup::kCompany, WNL::COMPANY.bytes, false},
      {6, Lookup::kGrade, WNL::TARGETGRADE.bytes, true},
  };
  return fields;
}

// A value not in its table opens the table's pick list; no choice keeps the cursor there.
void lookup_step(FormRun& run, int field) {
  // Fields without a row in the table, such as the name and the year, fall through the loop and
  // are accepted without a lookup.
  for (const FieldLookup& l : lookup_fields()) {
    if (l.field != field) continue;
    const LookupRelation& r = lookup_relation(l.lookup);
    // Only the target grade may be blank, which means no target; a blank category or company goes
    // on to the lookup.
    if (l.blank_passes &&
        std::string_view(l.value, r.width).find_first_not_of(' ') == std::string_view::npos)
      return;
    if (find_value(l.lookup, l.value, Miss::kDetach)) return;
    // After a choice the entry is drawn again to show the picked value; without one the field is
    // selected again, so the user cannot leave it with an unknown value.
    if (pick_value(l.lookup, List::kPickList, l.value))
      run.engine.display(field);
    else
      run.engine.select(field);
    return;
  }
}

// Removes every want of the checklist; false (the reason on the message line) when a removal
// failed.
bool remove_wants(int64_t number) {
  // Each pass looks up the first want left instead of stepping on from a record just removed. With
  // two wants for checklist 5, two passes remove them and the third meets checklist 6 or the end
  // of the file; both count as success.
  for (;;) {
    // With the rest of the key at its lowest, setting the checklist number places the read before
    // the first of its wants, whatever the card number.
    WANTS.clear(Clear::Lowest);
    (void)WNT::CHECKLISTNUMBER.set_scaled(number);
    WANTS.set_at_value(WNT::WANTKEY);
    WANTS.read_next();
    if (error_code() == StoreError::kNotAvailable) return true;
    if (error_code() != StoreError::kOk) break;
    // The read goes on past the checklist's last want into the next checklist's, so this test has
    // to come before the remove.
    if (WNT::CHECKLISTNUMBER.value() != number) return true;
    WANTS.remove();
    if (error_code() != StoreError::kOk) break;
  }
  // Both breaks lead here with the store's error still set. The false result holds back the delete
  // of the checklist while some of its wants may remain.
  MESSAGELINE = error_text();
  return false;
}

bool before_checklist_write(FormRun&) {
  reason().clear();
  // A delete is settled before the number list is looked at, so a checklist whose list cannot be
  // parsed can still be deleted.
  if (REQUEST == request::kDelete) return remove_wants(WNL::CHECKLISTNUMBER.value());
  // That record number is kept for the grade order, and a checklist written under it would collide
  // with the order.
  if (WNL::CHECKLISTNUMBER.value() == checklist::kGradeOrderRecord) {
    MESSAGELINE = "NO CHECKLIST NUMBER LEFT";
    return false;
  }
  const checklist::NumberList list = checklist::parse_number_list(NUMBERLIST.view());
  if (list.error) {
    MESSAGELINE = "NOT A LIST OF NUMBERS";
    reason() = list.error->message;
    return false;
  }
  // A list can parse without error and still hold no number, so this needs a check of its own.
  if (list.numbers.empty()) {
    MESSAGELINE = "NO CARD NUMBER GIVEN";
    return false;
  }
  return true;
}

bool before_order_write(FormRun&) {
  reason().clear();
  const std::vector<std::string> codes = checklist::grade_order_of_note(NUMBERLIST.view());
  if (codes.empty()) {
    MESSAGELINE = "NO GRADE GIVEN";
    return false;
  }
  // The first unknown code ends the check and is named in the message. Each lookup goes through
  // GRADES' record buffer, which afterwards holds the last code read.
  for (const std::string& code : codes) {
    GRA::GRADECODE = code;
    GRADES.read_by_key(GRA::CODES);
    if (error_code() != StoreError::kOk) {
      MESSAGELINE = "NOT A GRADE: " + code;
      reason() = "\"" + code + "\" is not a code of GRADES.DAT";
      return false;
    }
  }
  // The text is rewritten in its standard form only once every code has passed, so after a refusal
  // the user finds it as typed.
  NUMBERLIST = checklist::grade_order_note(codes);
  return true;
}

}  // namespace

// The spec is built on the first call and kept. Its hooks capture nothing and work on the global
// record buffers, so the caller has to fill those and REQUEST beforehand.
void CHECKLISTFORM() {
  static const FormSpec form{
      .window = checklist_window(),
      .file = &WANTLIST,
      .titles = {"Adding to WANTLIST", "Changing WANTLIST", "Deleting from WANTLIST"},
      .message_row = kMessageRow,
      .message_col = kMessageCol,
      .add_fields =
          [](Acceptance& e) {
            // The order of these calls sets the field numbers noted at the right, which
            // lookup_fields relies on.
            e.emplace<StringEntry>(4, 10, WNL::CHECKLISTNAME, kRequired | kText);  // 2
            e.emplace<StringEntry>(5, 11, WNL::CATEGORY, kRequired | kText);       // 3
            e.emplace<StringEntry>(5, 24, WNL::COMPANY, kRequired | kText);        // 4
            e.emplace<NumberEntry>(5, 47, WNL::YEAR, pictures::kYear,
                                   kRequired | kNumberLock);                                // 5
            e.emplace<StringEntry>(6, 18, WNL::TARGETGRADE, kText);                         // 6
            e.emplace<TextBox>(8, kBoxCol, kNoteLines, kNoteLineWidth, NUMBERLIST, kText);  // 7
          },
      .on_refresh = [](FormRun& run) { show_reason(run, 11); },
      .on_field = lookup_step,
      .before_write = before_checklist_write,
  };
  // A reason left by the last refusal, in this form or the grade order's, would otherwise show
  // when the window opens.
  reason().clear();
  run_form(form);
}

void WANTFORM() {
  static const FormSpec form{
      .window = want_window(),
      .file = &WANTS,
      .titles = {"Adding to WANTS", "Changing WANTS", "Deleting from WANTS"},
      .message_row = kMessageRow,
      .message_col = kMessageCol,
      .add_fields =
          [](Acceptance& e) {
            // Neither entry is required: a want may be saved without a player and without a price.
            e.emplace<StringEntry>(5, 12, WNT::PLAYER, kText);                   // 2
            e.emplace<NumberEntry>(6, 13, WNT::PRICE, kWantPrice, kNumberLock);  // 3
          },
      .on_refresh =
          [](FormRun& run) {
            std::string shown = std::string(WNT::CARDNUMBER.trimmed()) + " of " +
                                std::string(WNL::CHECKLISTNAME.trimmed());
            // The line is made exactly 46 characters long, columns 12 to 57, which cuts a long
            // checklist name at the panel's edge.
            shown.resize(kInner - 11, ' ');
            run.window.write(4, 12, shown, kPrompt);
          },
  };
  run_form(form);
}

void GRADEORDERFORM() {
  static const FormSpec form{
      .window = grade_order_window(),
      .file = &WANTLIST,
      .titles = {"Adding to WANTLIST", "Changing WANTLIST", "Deleting from WANTLIST"},
      .message_row = kMessageRow,
      .message_col = kMessageCol,
      .add_fields =
          [](Acceptance& e) {
            e.emplace<TextBox>(5, kBoxCol, kNoteLines, kNoteLineWidth, NUMBERLIST, kText);  // 2
          },
      .on_refresh = [](FormRun& run) { show_reason(run, 8); },
      .before_write = before_order_write,
  };
  // The order kept, or else the GRADES key order to start from; the record 0 is made by the
  // first save.
  const std::vector<std::string> order = checklist::read_grade_order();
  // The order was copied out above, so the buffer is free for reading the record itself, which a
  // change needs as its current record.
  WANTLIST.clear();
  (void)WNL::CHECKLISTNUMBER.set_scaled(checklist::kGradeOrderRecord);
  WANTLIST.read_by_key(WNL::NUMBERKEY);
  // Kept in a variable because the store calls below set the error code anew.
  const bool kept = error_code() == StoreError::kOk;
  if (!kept) {
    WANTLIST.clear();
    // Pointer 0 reads nothing and detaches the file from any record, so the save adds a new one.
    // The order in use is then put in the box as a starting text.
    WANTLIST.read_by_pointer(0);
    NUMBERLIST = checklist::grade_order_note(order);
  }
  reason().clear();
  MESSAGELINE = "";
  // The request has to match the buffer: a change needs the record just read, an add the detached
  // one.
  REQUEST = kept ? request::kChange : request::kAdd;
  run_form(form);
}
