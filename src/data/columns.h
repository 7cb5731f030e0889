// The collection as columns of the exchange files (export and import): the card's fields and
// note under their own names, and the four lookup tables with theirs.
//
// A value goes out as UTF-8 text: a text without its padding blanks, a number as a plain
// number (years and record numbers whole, money with its two decimals: "116.90"), the note as
// its lines without their trailing blanks, joined by newlines, without blank lines at its end.
// A value comes in as the card form would take it when typed: letters made upper case,
// leading blanks removed, no wider than the field, numbers within the range and decimals of
// the field's picture, required fields not blank, and only characters that code page 437 holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/store.h"

namespace columns {

enum class Kind : uint8_t { Text, Number, Note };

struct Column {
  std::string_view name;  // "RECORDNUMBER", ..., "NOTES"
  Kind kind;
  char* text = nullptr;  // Text and Note: the field's bytes
  size_t width = 0;
  uint8_t* number = nullptr;  // Number: the packed bytes
  int bytes = 0;
  int places = 0;
  int64_t max = 0;  // scaled
  std::string_view picture;
  bool required = false;
  bool upper = true;
};

// The card's columns in the order of the exported header row.
const std::vector<Column>& card_columns();
inline constexpr size_t kRecordNumberColumn = 0;

// The value in the record buffer (or note) as exported text.
std::string value_text(const Column& c);
// How the numbers of an imported value are written.
enum class Numbers : uint8_t {
  kDecimalPoint,  // 1,234.56: a decimal point, commas between the thousands
  kDecimalComma,  // 1.234,56: a decimal comma, full stops between the thousands
  kJson,          // a JSON number: a decimal point and no separator
};
// Sets the value in the record buffer (or note) from an imported UTF-8 text; "" when taken,
// else the reason it is refused. The buffer is unchanged on refusal. Whole numbers (years,
// record numbers) take no thousands separator.
std::string set_value(const Column& c, std::string_view utf8,
                      Numbers numbers = Numbers::kDecimalPoint);
// The scaled number a Number column holds now.
int64_t number_of(const Column& c);

// One lookup table: its name in the JSON file, its file, the card column whose values it
// holds, and its fields (the first one the card refers to is `key_field`).
struct LookupTable {
  std::string_view json_name;  // "categories", "companies", "teams", "grades"
  platform::IndexedFile* file;
  int key;                     // the file's key on `key_field`
  size_t card_column;          // index into card_columns()
  std::vector<Column> fields;  // Text columns of the lookup record
  size_t key_field;            // index into fields
};

const std::vector<LookupTable>& lookup_tables();

// One of the checklists' files as a member of the JSON file (after the lookup tables):
// "checklists" (WANTLIST, in checklist-number order, its note NUMBERLIST as a Note column) and
// "wants" (WANTS, in its key's order). The grade order, WANTLIST's record 0, is not among the
// checklists: it is the member "gradeorder", one {"GRADECODE": code} per grade, best first
// (none: the GRADES key order).
struct FileColumns {
  std::string_view json_name;
  platform::IndexedFile* file;
  int key;
  std::vector<Column> fields;
};
const std::vector<FileColumns>& checklist_tables();
inline constexpr std::string_view kGradeOrderMember = "gradeorder";

// What a lookup table answered when asked whether it holds a value: cards share few values,
// so each is read from the table once while it is among the last few thousand asked (a table of
// many entries is asked of its key file again, so that memory does not grow with the table).
class LookupAnswers {
 public:
  explicit LookupAnswers(const LookupTable& table) : table_(&table) {}
  // Whether the table holds an entry whose key field holds `key` (its bytes, blank padded); the
  // first time it is read into the table's record buffer. A read that fails for another reason
  // than a missing entry answers `on_failure`.
  bool holds(const std::string& key, bool on_failure);

 private:
  static constexpr size_t kKept = 4096;
  const LookupTable* table_;
  std::set<std::string> held_, missing_;
};

// UTF-8 to code page 437, strictly: false (with the reason) when the text is not UTF-8 or holds
// a character code page 437 cannot hold.
bool to_cp437(std::string_view utf8, std::string& out, std::string& reason);

}  // namespace columns
