// The browse machine: every list of the program is one BrowseSpec run by run_browse().
//
// A browse shows the records of one file in the order of one key, a page of P rows at a time,
// with a highlight bar. Its fields are 1 and 2, markers (leaving / entering the list), and 3,
// the bar. Only one page of records is held (the page table, at most P entries); scrolling a
// row reads the edge record again and one more, and moves the screen rectangle.
//
// REQUEST: 4 on entry asks for a selection (Enter returns the highlighted record in the
// buffer with REQUEST 0); any other value is a plain browse, and the browse hands it back
// unchanged, except that a browse without Ins whose list is empty returns 0 with a blank
// buffer. The browse calls its form with REQUEST 1 (Ins), 2 (Enter, F10) or 3 (Del) and
// rebuilds its page around the record when the form answers 0.
//
// Optional features, each a parameter: a form, a help window (F1), Ins adding, what an empty
// page does, a type-ahead locator (with its half-second pause), a record counter, an editable
// number cell on the bar (a new value for the highlighted record, stored by Enter), a criterion
// that limits the list to the records whose first key field holds one value, extra keys with
// handlers of their own, a row source other than the file's key: an ordered list of record
// pointers (the rows are those records in the list's order, each read by its pointer), or rows
// the member computes (a summary's groups: their number and the text of each, no record read),
// and what the member shows at the top of every cycle (a title, totals).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/store.h"
#include "platform/ui/types.h"
#include "platform/ui/window.h"

// One field shown on a row: window column, its place in the record, and for a number its
// picture (empty for a text).
struct RowField {
  int col;
  uint16_t offset;
  uint16_t width;
  std::string_view picture = {};
  int minus = -1;  // a number: the place of a number of the same width subtracted from it
};

// The place of a member in its record, taken from a record object.
template <class Record, class Member>
uint16_t member_offset(Member Record::*member) {
  const Record probe{};
  return static_cast<uint16_t>(reinterpret_cast<const char*>(&(probe.*member)) -
                               reinterpret_cast<const char*>(&probe));
}

// A row field showing a record member: offset and width come from the member, a text shows as
// it is and a number needs its picture.
template <class Record, size_t N>
RowField row_field(int col, platform::String<N> Record::*member) {
  return {col, member_offset(member), static_cast<uint16_t>(N)};
}
template <class Record, int D, int P>
RowField row_field(int col, platform::Decimal<D, P> Record::*member, std::string_view picture) {
  return {col, member_offset(member), static_cast<uint16_t>(platform::Decimal<D, P>::kBytes),
          picture};
}

// A row field showing the difference of two numbers of a record (value less cost).
template <class Record, int D, int P>
RowField difference_field(int col, platform::Decimal<D, P> Record::*member,
                          platform::Decimal<D, P> Record::*minus, std::string_view picture) {
  return {col, member_offset(member), static_cast<uint16_t>(platform::Decimal<D, P>::kBytes),
          picture, member_offset(minus)};
}

// An editable cell on the bar: a number typed for the highlighted record and stored into one of
// its fields, as the forms' number field takes it. Digits, one decimal point and Backspace type
// it (a character that would take it beyond the field's range, its decimals or the cell's width
// is not taken: a beep); Enter stores it (the record read afresh by its pointer, the field set
// and the record changed in the file: one write) and moves the bar down a row; Enter with
// nothing typed moves on without a write. Every other key drops a number not yet stored, and
// acts as ever (a move of the bar, the locator's letters); Esc with a number typed only drops
// it. Backspace with nothing typed goes to the locator.
struct BarCell {
  int col = 0;                     // window column on the bar's row; 0: no cell
  uint16_t offset = 0, width = 0;  // the number field in the record
  int places = 0;
  int64_t max = 0;                // the largest number the field holds, scaled
  std::string_view picture = {};  // the field's picture: its width is the cell's
  uint8_t attr = 0x1E;            // the cell on the bar
};

// A bar cell for a record member shown by `picture`.
template <class Record, int D, int P>
BarCell bar_cell(int col, platform::Decimal<D, P> Record::*member, std::string_view picture,
                 uint8_t attr) {
  return {
      col, member_offset(member),         static_cast<uint16_t>(platform::Decimal<D, P>::kBytes),
      P,   platform::Decimal<D, P>::kMax, picture,
      attr};
}

// kStays: the window stays open on an empty page and still takes its keys (the locator's
// characters, Esc, F1 and the extra keys; any other key beeps).
enum class EmptyPage { kOpensAddForm, kCloses, kStays };

// What the locator's text does when another key acts: emptied (a search starts afresh), or
// kept (the text is the list's query: Esc with a text clears it, Esc without one leaves).
enum class LocatorText { kEmptiedByOtherKeys, kKept };

// A locator's own search, in place of positioning the key at the typed text: the member makes
// its list anew for the text. kStopped: a key typed meanwhile stopped it (it is asked again once
// typing pauses); kUnchanged: the list is as it was (the text was refused).
enum class Searched { kNewList, kUnchanged, kStopped };

struct Locator {
  int row = 0, col = 0;  // window position; row 0: no locator
  int width = 0;         // characters the user may type
  uint8_t attr = 0x70;
  // Copies the typed text (trailing blanks removed) into the first key field of the buffer.
  void (*to_key)(std::string_view text) = nullptr;
  // A number locator gives the picture its number is shown in; it takes digits only, other
  // characters are not taken. Empty: a text locator, shown as typed.
  std::string_view picture = {};
  LocatorText text = LocatorText::kEmptiedByOtherKeys;
  std::string start_text = {};  // the text the locator starts with (kKept only)
  // Null: the search positions the key at the typed text.
  std::function<Searched(std::string_view text, platform::Window& window)> search = {};
};

struct Counter {
  int row = 0, col = 0;  // window position; row 0: no counter
  uint8_t attr = 0x0E;
  std::string_view picture = {};  // the number of records is shown in it (a counter needs one)
};

struct Criterion {
  // Asks the user for the value (a criterion pop-up); null: the browse has no criterion.
  void (*ask)() = nullptr;
  uint16_t offset = 0, width = 0;  // the criterion field in the record: the key's first field
  // Shows the criterion's description (looked up in its lookup file) at the top of a cycle.
  void (*show)(platform::Window& window) = nullptr;
};

// What an extra key's handler is given: the window, the highlighted record (read into the
// buffer; 0 on an empty page), the criterion's bytes (empty without one). With computed rows,
// `highlighted` is the row's place in the list counted from 1 (0 on an empty page) and nothing
// is read.
struct BrowseAt {
  platform::Window& window;
  platform::RecordPointer highlighted;
  std::string_view criterion;
};

// What the machine does after an extra key's handler.
struct AfterKey {
  enum class Then {
    kSamePage,  // the page rebuilt from its first record (the counter taken afresh)
    // The member made its list anew (a search a key stopped is done with it):
    kFirstPage,  // the list from its start
    kKeepCard,   // the bar on `card` if the list still holds it, else on the same row
    // A kept locator's text replaced by `query`, shown and searched (the list from its start).
    kNewQuery,
    kLeave,
  };
  Then then = Then::kSamePage;
  platform::RecordPointer card = 0;  // kKeepCard; computed rows: the row counted from 1
  std::string query = {};            // kNewQuery
};

// A key the machine hands to its member, at once and before the locator's steps (as F1), on
// the bar or on an empty page.
struct ExtraKey {
  int key;
  std::function<AfterKey(BrowseAt& at)> handler;
};

// Rows the member computes in place of records: their number, and row i's text (code page 437)
// as it shows from the bar's column over the bar's width. The member may change them in a
// handler; the machine asks again for every row it shows.
struct ComputedRows {
  std::function<size_t()> count = {};  // null: the rows are records
  std::function<std::string(size_t i)> text = {};
};

// Columns a member computes for a row of records (a checklist's owned numbers and cost): the
// text shown from window column `col` after the row fields, made from the row's record as read.
struct RowHook {
  int col = 0;
  std::function<std::string(const uint8_t* record)> text = {};  // null: no computed columns
};

struct BrowseSpec {
  const platform::WindowSpec& window;
  platform::IndexedFile& file;
  int key;
  int rows;              // P
  int bar_row, bar_col;  // window position of the bar on the first row
  int bar_width;         // W
  std::vector<RowField> row_fields;
  uint8_t row_colour = 0x70;  // black on white
  uint8_t bar_colour = 0x07;  // the bar: the row reversed
  void (*form)() = nullptr;   // the update form; null: Enter, F10 and Del do nothing
  void (*help)() = nullptr;   // F1; null: F1 is not alerted
  bool ins_adds = false;
  EmptyPage empty = EmptyPage::kCloses;
  // Before an add: gives the cleared buffer what it must carry (the next record number).
  // False refuses the add (nothing is called).
  bool (*prepare_add)() = nullptr;
  Locator locator;
  Counter counter;
  Criterion criterion;
  BarCell cell;  // rows of a key or of a list of pointers only
  std::vector<ExtraKey> extra_keys = {};
  // The rows: null, the records of `file` in the order of `key`; else the records of this list
  // of pointers in its order (the member owns it and may change it in a handler or a search).
  const std::vector<platform::RecordPointer>* list = nullptr;
  // Or rows that are no records (`file` is then neither read nor positioned).
  ComputedRows computed = {};
  // Called at the top of every cycle with the window: what the member shows beside the rows.
  std::function<void(platform::Window& window)> each_cycle = {};
  RowHook row_hook = {};
  // The window row of the key hints, which a notice a form left covers until the next key
  // (patterns/notice.h); 0: the list shows none.
  int hint_row = 0;
};

void run_browse(const BrowseSpec& spec);
