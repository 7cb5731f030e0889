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
// page does, a type-ahead locator (with its half-second pause), a record counter, a criterion
// that limits the list to the records whose first key field holds one value.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/store.h"
#include "platform/types.h"
#include "platform/window.h"

// One field shown on a row: window column, its place in the record, and for a number its
// picture (empty for a text).
struct RowField {
  int col;
  uint16_t offset;
  uint16_t width;
  std::string_view picture = {};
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

enum class EmptyPage { kOpensAddForm, kCloses };

struct Locator {
  int row = 0, col = 0;  // window position; row 0: no locator
  int width = 0;         // characters the user may type
  uint8_t attr = 0x70;
  // Copies the typed text (trailing blanks removed) into the first key field of the buffer.
  void (*to_key)(std::string_view text) = nullptr;
  // A number locator gives the picture its number is shown in; it takes digits only, other
  // characters are not taken. Empty: a text locator, shown as typed.
  std::string_view picture = {};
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
};

void run_browse(const BrowseSpec& spec);
