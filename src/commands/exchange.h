// The text forms of the exchange files (export's CSV and JSON), for every command that writes
// cards in them: a CSV field and header row, a JSON string, a record as a JSON object, a card
// as a CSV row, and the four lookup tables as the JSON members that follow the cards.
//
// Values come from the record buffers through data/columns (UTF-8, money with two decimals);
// a CSV row ends with CRLF, a JSON object is written on one line.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/columns.h"

namespace commands {

// A value as one CSV field: quoted (quotes doubled) when it holds a comma, a quote or a line end.
std::string csv_field(const std::string& value);
// The header row of the cards' CSV, with its CRLF.
std::string csv_header();
// The card in the buffers as one CSV row, with its CRLF.
std::string csv_card();

// A text as a JSON string.
std::string json_string(const std::string& value);
// One record's columns as a JSON object on one line (numbers as numbers).
std::string json_object(const std::vector<columns::Column>& cols);
// The members of the four lookup tables, each `,\n  "name": [...]`, every entry read from its
// file (which must be open; read-only is enough). False with `error` set when a read failed.
// With `flush`, it is called with `out` whenever `out` has grown past 64 KiB (it writes and
// clears it; false stops), so that the memory taken does not grow with a table.
using Flush = std::function<bool(std::string& out)>;
bool json_lookups(std::string& out, std::string& error, const Flush& flush = {});
// The members of the checklists, their wants and the grade order, each `,\n  "name": [...]`
// (empty arrays for a collection whose checklists' files are not there). False with `error`
// set when a read failed.
bool json_checklists(std::string& out, std::string& error);
// The member of the cards' value history, `,\n  "history": [...]`: every row of every card of
// `numbers` (each card's record number by its pointer), ordered by the record number and then
// oldest first, each {"CARD": the card's record number, "RECORDNUMBER": its record number at
// that time, "DATE", "OLDVALUE", "NEWVALUE"} (null where there is no value). False with `error`
// set when the read failed.
bool json_history(std::string& out,
                  const std::unordered_map<platform::RecordPointer, int64_t>& numbers,
                  std::string& error);

}  // namespace commands
