/*
 * Collects the first cards of a dry run as raw copies of the shared record and note buffers, and
 * prints them later as a table. Printing copies each card back into those buffers, because the
 * column functions read their values from there; afterwards the buffers hold the last card shown,
 * not what they held before.
 */
#include "commands/import_preview.h"

#include <cstdio>
#include <cstring>

#include "data/columns.h"
#include "data/files.h"

namespace commands {

void ImportPreview::keep(bool numbered) {
  ++cards_;
  if (kept_.size() < kShown)
    kept_.push_back({std::string(reinterpret_cast<const char*>(&SCF::RECORD), sizeof SCF::RECORD),
                     std::string(reinterpret_cast<const char*>(NOTES.bytes), sizeof NOTES.bytes),
                     numbered, unnumbered_});
  // Raised after the card is stored, so `unnumbered_before` leaves out the card itself. With
  // `highest` at 120, the second card without a number has 1 before it and is shown as 120 + 1 + 1
  // = 122.
  if (!numbered) ++unnumbered_;
}

void ImportPreview::print(int64_t highest) const {
  if (kept_.empty()) return;
  const auto& cols = columns::card_columns();
  const auto text = [&](const char* name) {
    for (const columns::Column& c : cols)
      if (c.name == name) return columns::value_text(c);
    return std::string();
  };
  std::printf("%6s  %-25s %-25s %-4s  %-15s %-6s %-4s %10s\n", "Record", "Last Name", "First Name",
              "Year", "Card Company", "Card #", "Code", "Value");
  for (const Card& card : kept_) {
    std::memcpy(&SCF::RECORD, card.record.data(), card.record.size());
    std::memcpy(NOTES.bytes, card.note.data(), card.note.size());
    const std::string number =
        card.numbered ? text("RECORDNUMBER") : std::to_string(highest + card.unnumbered_before + 1);
    std::printf("%6s  %-25s %-25s %-4s  %-15s %-6s %-4s %10s\n", number.c_str(),
                text("LASTNAME").c_str(), text("FIRSTNAME").c_str(), text("ISSUEYEAR").c_str(),
                text("ISSUECOMPANY").c_str(), text("CARDNUMBER").c_str(), text("CATEGORY").c_str(),
                text("VALUE").c_str());
  }
  if (cards_ > kept_.size()) std::printf("... and %zu more\n", cards_ - kept_.size());
}

}  // namespace commands
