// The screens and printouts of the program as the user sees them: the texts each is known by,
// where each list has its rows and what they show, what each form shows of its record. This is
// the fuzzer's own account of them, written out here as literal positions and texts (never
// taken from the program's tables), so that a screen that moved or lost a field is seen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/store/store.h"

namespace fuzz {

// The number pictures the screens and printouts show: a year in 4 columns, money with a
// thousands separator and two decimals, the card counter, the number of cards printed.
inline constexpr std::string_view kYearPicture = "###0";
inline constexpr std::string_view kMoneyPicture = "##,##0.00";
inline constexpr std::string_view kCounterPicture = "##,##0";
inline constexpr std::string_view kCountPicture = "###,##0";

// A text at a screen position (row 0: anywhere on the screen).
struct Shown {
  int row, col;
  std::string_view text;
};

struct ScreenSign {
  const char* name;
  std::vector<Shown> texts;  // all of them on the screen at once
};

// Every screen a run can visit, by name.
const std::vector<ScreenSign>& screen_signs();

// What the printouts begin or end with, found in the printer's file.
struct PrintSign {
  const char* name;
  std::string_view text;
};
constexpr PrintSign kPrintSigns[] = {
    {"CARDLIST", "Total Cards in Collection is"},    {"REPORTTEAMS", "Card list for :"},
    {"REPORTCATS", "cards in collection"},           {"REPORTCOMPS", "HOBBYDEX LIST CATALOG LIST"},
    {"PRINTCARD", "HOBBYDEX CARD INFORMATION FORM"},
};

// The program-stop box: its top border at screen row 10, column 16, its message on row 12.
constexpr int kStopRow = 10, kStopCol = 16;

// Where the printouts go: a file in the run's directory.
inline constexpr const char* kPrinterFile = "PRINTER.OUT";

// One column of a list: screen column, and the field it shows (a year in its picture).
struct ListColumn {
  int col;
  uint16_t offset, width;
  bool year = false;
};

// A list on the screen: how it is known, where its rows are, what they show, and the file and
// key they come from. A filtered list shows the records of one value of the key's first field.
struct ListScreen {
  const char* name;
  std::vector<Shown> signs;     // all in sight: the list's window is on the screen
  std::vector<Shown> covering;  // any in sight: a window covers part of the list (not checked)
  std::vector<Shown> over;      // any in sight: a window is open beside the list (no bar check)
  const platform::FileSpec& (*spec)();
  int key;
  bool filtered;
  int top, rows;           // screen rows of the list
  int bar_col, bar_width;  // screen columns of the highlight bar
  std::vector<ListColumn> columns;
  // A lookup table: where a card form shows the value picked from it (screen row, column), and
  // where that value is in the list's row text.
  struct Pick {
    int row = 0, col = 0;
    size_t from = 0, width = 0;
  } pick_into = {};
  // A filtered list: where its title shows the value listed (a team or a company), or the name
  // of the category listed; blank when the lookup table has no such entry.
  struct Title {
    int row = 0, col = 0, width = 0;
    bool names_category = false;
  } title = {};
};

constexpr uint8_t kBarColour = 0x07;

// A card form is on the screen (its title row).
inline const std::vector<Shown> kCardForms = {{3, 39, "SPORTS CARD ENTRY FORM"},
                                              {3, 38, "SPORTS CARD VIEWING FORM"}};

// The six card browsers and the four lookup tables (each also its pick list).
const std::vector<ListScreen>& list_screens();

enum class Shows { kText, kYear, kMoney };

// A field of a form: screen row and column, the record's field it shows and how.
struct FormField {
  int row, col;
  uint16_t offset, width;
  Shows shows = Shows::kText;
};

// A record form as a list opens it for a change or a delete (Enter, F10 or Del on the bar).
struct FormScreen {
  const char* list;          // the list that opens it
  std::vector<Shown> signs;  // all in sight: the form is open
  int message_row;           // screen row of its message line
  std::vector<FormField> fields;
  bool numbered = false;  // a card form: the record number at row 23, column 65; the note below
};

// The forms the lists open to change or delete.
const std::vector<FormScreen>& form_screens();

// A form while it is open (any of its signs in sight; a card form also while its help covers
// its title), and the file it writes.
struct FormSession {
  const char* name;
  std::vector<Shown> open;
  int message_row;  // screen row of its message line, which names the request from the start
  const platform::FileSpec& (*spec)();
  bool notes = false;
};

// The card form and the four lookup record forms.
const std::vector<FormSession>& form_sessions();

}  // namespace fuzz
