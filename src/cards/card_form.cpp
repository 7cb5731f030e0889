// The card forms: CARDFORM and CARDVIEW are one form over the form loop, with lookup fields,
// help (F1), print (F5) and the record-number display. They differ in the title and in the
// list a missing lookup value opens: the maintenance browser (CARDFORM) or the pick list
// (CARDVIEW).
#include <cstring>
#include <string>

#include "cards/cards.h"
#include "cards/checklist_notice.h"
#include "cards/help.h"
#include "cards/history_window.h"
#include "data/files.h"
#include "data/globals.h"
#include "data/pictures.h"
#include "lookups/relations.h"
#include "patterns/form.h"
#include "platform/ui/entry_field.h"
#include "platform/ui/keys.h"
#include "platform/ui/picture.h"
#include "platform/ui/text_box.h"
#include "reports/reports.h"

using namespace platform;

namespace {

// The window, one row per line; field places are blank (the fields draw there).
constexpr std::string_view kPicture[] = {
    "╔══F-1 = HELP════════════════════════════════ESC = EXIT══╗",
    "║                 SPORTS CARD ENTRY FORM                 ║",
    "║                                                        ║",
    "║ ▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄ ║",
    "║      Sport:     Card Company:                          ║",
    "║                                                        ║",
    "║    Card #:          Year Issued:         Grade:        ║",
    "║                                                        ║",
    "║    ┌─ Player Information ─────────────────────────┐    ║",
    "║    │ Last Name:                                   │    ║",
    "║    │ First Name:                                  │    ║",
    "║    │ Team:                                        │    ║",
    "║    └──────────────────────────────────────────────┘    ║",
    "║    Year Bought & Cost     Location    Current Value    ║",
    "║           $                            $               ║",
    "║                          Notes                         ║",
    "║                                                        ║",
    "║                                                        ║",
    "║                                                        ║",
    "║ ▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄ ║",
    "║ F-10 to SAVE RECORD             CONTROL & ESC to ABORT ║",
    "║ F-5 to PRINT RECORD                  (RIN        )     ║",
    "╚════════════════════════════════════════════════════════╝",
};
constexpr std::string_view kViewingTitle =
    "║                SPORTS CARD VIEWING FORM                ║";

// The colour of every cell: one letter per cell, legend below. D is the drop shadow over the
// characters underneath; K cells keep the screen underneath.
constexpr std::string_view kColours[] = {
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAK",
    "ABBBBBBBBBBBBBCCBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBAD",
    "ABCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCAD",
    "ABEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEBAD",
    "ABFFFFFFFFFFFFGFFFFFFFFFFFFFFFFFGGGGGGGGGGGGGGGFFFFFFFFFBAD",
    "ABFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFBAD",
    "ABFFFFFFFFFFFFGGGGFFFFFFFFFFFFFFFFFFGGGGFFFFFFFFFFFGGFFFBAD",
    "ABFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFBAD",
    "ABFFFHHIIIIIIIIIIIIIIIIIIIIHHHHHHHHHHHHHHHHHHHHHHHHHHFFFBAD",
    "ABFFFHFFFFFFFFFFFFFFFGGGGGGGGGGGGGGGGGGGGGGGGGFFFFFFHFFFBAD",
    "ABFFFHFFFFFFFFFFFFFFFGGGGGGGGGGGGGGGGGGGGGGGGGFFFFFFHFFFBAD",
    "ABFFFHFFFFFFFFFFFFFFFGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGFHFFFBAD",
    "ABFFFHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHFFFBAD",
    "ABFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFBAD",
    "ABFFFGGGGFFFFFGGGGGGGGGFFFFGGGGGGGGGGFFFFFFGGGGGGGGGFFFFBAD",
    "ABFFFFFFFFFFFFFFFFFFFFFFFFIIIIIIIFFFFFFFFFFFFFFFFFFFFFFFBAD",
    "ABFFGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGFFBAD",
    "ABFFGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGFFBAD",
    "ABFFGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGFFBAD",
    "ABFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFBAD",
    "ACCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCAD",
    "ACCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCHHHHHHCCCCCCCAD",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAD",
    "KKDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD",
};

uint8_t colour_of(char letter) {
  switch (letter) {
    case 'A':
      return 0x39;  // bright blue on cyan: the frame
    case 'B':
      return 0x1F;  // bright white on blue: background, title
    case 'C':
      return 0x1E;  // yellow on blue: message row, key legend
    case 'E':
      return 0x17;  // white on blue: the panel's top edge
    case 'F':
      return 0x71;  // blue on white: the panel
    case 'G':
      return 0x70;  // black on white: entry fields, the note
    case 'H':
      return 0x74;  // red on white: the player box, the record number
    case 'I':
      return 0x4E;  // yellow on red: the captions
    default:
      return 0x1F;
  }
}

constexpr int kHeight = 24, kWidth = 59;
constexpr int kMessageRow = 3, kMessageCol = 15;
constexpr int kNumberRow = 22, kNumberCol = 45;

// The window from the picture and the colour grid: a paint for every run of one letter.
WindowSpec card_window(std::string_view title_row) {
  WindowSpec w{.row = 2, .col = 21, .height = kHeight, .width = kWidth, .colour = 0x1F};
  for (std::string_view row : kPicture) w.picture.push_back(row);
  w.picture[1] = title_row;
  for (int r = 0; r < kHeight; ++r) {
    const std::string_view line = kColours[r];
    for (int c = 0; c < kWidth;) {
      int end = c;
      while (end < kWidth && line[end] == line[c]) ++end;
      const Rect run{r + 1, c + 1, r + 1, end};
      if (line[c] == 'D')
        w.shadows.push_back(run);
      else if (line[c] == 'K')
        w.transparent.push_back(run);
      else
        w.paints.push_back({run, colour_of(line[c])});
      c = end;
    }
  }
  return w;
}

// The lookup fields: the field number and the relation it checks.
struct FieldLookup {
  int field;
  Lookup lookup;
};

constexpr FieldLookup kLookupFields[] = {
    {2, Lookup::kCategory},
    {3, Lookup::kCompany},
    {6, Lookup::kGrade},
    {9, Lookup::kTeam},
};

void add_fields(Acceptance& e) {
  constexpr unsigned kText = kUpper | kLeftJustify;
  e.emplace<StringEntry>(5, 15, SCF::CATEGORY, kText);                                      // 2
  e.emplace<StringEntry>(5, 33, SCF::ISSUECOMPANY, kText);                                  // 3
  e.emplace<StringEntry>(7, 15, SCF::CARDNUMBER, kRequired | kText);                        // 4
  e.emplace<NumberEntry>(7, 37, SCF::ISSUEYEAR, pictures::kYear, kRequired | kNumberLock);  // 5
  e.emplace<StringEntry>(7, 52, SCF::CARDGRADE, kText);                                     // 6
  e.emplace<StringEntry>(10, 22, SCF::LASTNAME, kRequired | kText);                         // 7
  e.emplace<StringEntry>(11, 22, SCF::FIRSTNAME, kRequired | kText);                        // 8
  e.emplace<StringEntry>(12, 22, SCF::CARDTEAM, kText);                                     // 9
  e.emplace<NumberEntry>(15, 6, SCF::YEARBOUGHT, pictures::kYear, kNumberLock);             // 10
  e.emplace<NumberEntry>(15, 15, SCF::COST, pictures::kMoney, kNumberLock);                 // 11
  e.emplace<StringEntry>(15, 28, SCF::LOCATION, kText);                                     // 12
  e.emplace<NumberEntry>(15, 44, SCF::VALUE, pictures::kMoney, kNumberLock);                // 13
  e.emplace<TextBox>(17, 5, kNoteLines, kNoteLineWidth, NOTES, kText);                      // 14
}

void show_record_number(FormRun& run) {
  run.window.write(kNumberRow, kNumberCol,
                   format_number(SCF::RECORDNUMBER.value(), 0, pictures::kRecordNumber), 0x74);
}

// Whether the table has no entries at all (a count that fails counts as entries).
bool table_empty(Lookup which) {
  platform::IndexedFile& file = lookup_relation(which).file;
  return file.record_count() == 0 && error_code() == 0;
}

// Whether the card field holds the value the card had when the form opened.
bool card_own_value(Lookup which, const SCF::Record& opened) {
  const LookupRelation& r = lookup_relation(which);
  return std::memcmp(r.card, reinterpret_cast<const char*>(&opened) + r.offset, r.width) == 0;
}

// A typed value must be in its lookup table; when it is not, the table opens to pick one. A
// pick list on an empty table has nothing to offer and gives a blank value: the card's own
// value (as the form opened it) is kept then, so that a card saved untouched loses nothing; a
// value typed here becomes blank.
void lookup_step(List list, FormRun& run, int field, const SCF::Record& opened) {
  for (const FieldLookup& l : kLookupFields) {
    if (l.field != field) continue;
    if (find(l.lookup, Miss::kDetach)) return;
    if (list == List::kPickList && card_own_value(l.lookup, opened) && table_empty(l.lookup))
      return;
    if (pick(l.lookup, list))
      run.engine.display(field);
    else
      run.engine.select(field);  // no choice: the value may not pass (a completion pass ends)
    return;
  }
}

// F1, F5 and F8: the half-typed value of the current field is kept, REQUEST is kept, and after
// printing the buffer holds again what the user typed (the printout reads the stored card). F8
// shows the stored card's value history; a card being added has none yet.
void on_key(FormRun& run, int key) {
  const int field = run.engine.current();
  run.engine.update(field);
  const int16_t saved = REQUEST;
  if (key == kF1) {
    CARDHELP();
  } else if (key == kF8) {
    card_history_window(saved == request::kAdd ? 0 : CARDFILE.pointer());
  } else {
    const SCF::Record record = SCF::RECORD;
    const String<150> note = NOTES;
    PRINTCARD();
    SCF::RECORD = record;
    NOTES = note;
  }
  REQUEST = saved;
  run.engine.select(field);
}

// A card without a number (the collection already holds number 99999) cannot be added.
bool before_write(FormRun&) {
  if (REQUEST == request::kAdd && SCF::RECORDNUMBER.value() == 0) {
    MESSAGELINE = "COLLECTION IS FULL";
    return false;
  }
  return true;
}

void run_card_form(const WindowSpec& window, List list) {
  const SCF::Record opened = SCF::RECORD;
  const int16_t request = REQUEST;
  CompletedNumber completed;
  const FormSpec form{
      .window = window,
      .file = &CARDFILE,
      .titles = {"Adding to CARDFILE", "Changing CARDFILE", "Deleting from CARDFILE"},
      .message_row = kMessageRow,
      .message_col = kMessageCol,
      .message_attr = 0x1E,
      .add_fields = add_fields,
      .keys = {kF1, kF5, kF8},
      .on_key = on_key,
      .on_refresh = show_record_number,
      .on_field = [list, &opened](FormRun& run,
                                  int field) { lookup_step(list, run, field, opened); },
      .before_write =
          [&completed](FormRun& run) {
            if (!before_write(run)) return false;
            if (REQUEST == request::kAdd || REQUEST == request::kChange) completed.note_missing();
            return true;
          },
  };
  run_form(form);
  if (REQUEST == 0 && (request == request::kAdd || request == request::kChange)) completed.tell();
}

}  // namespace

void CARDFORM() {
  static const WindowSpec window = card_window(kPicture[1]);
  run_card_form(window, List::kBrowser);
}

void CARDVIEW() {
  static const WindowSpec window = card_window(kViewingTitle);
  run_card_form(window, List::kPickList);
}
