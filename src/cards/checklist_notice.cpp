/*
 * Finds the checklist for which a save supplied a missing number, by comparing ownership before
 * and after the write. note_missing() has to run before the write and tell() after it on the same
 * object, because missing_ carries the first answer over to the second. Both get their lists from
 * listing(), which reads the files anew, while a KeptBuffers holds the form's state and puts it
 * back.
 */
#include "cards/checklist_notice.h"

#include <algorithm>

#include "data/files.h"
#include "data/query.h"
#include "patterns/notice.h"

using namespace platform;

namespace {

// Keeps what the card form holds while the checklists are read through the buffers: the card
// and its note, the card file's current record, the checklist buffers and the error state.
class KeptBuffers {
 public:
  KeptBuffers()
      : card_(SCF::RECORD),
        note_(NOTES),
        pointer_(CARDFILE.pointer()),
        list_(WNL::RECORD),
        numbers_(NUMBERLIST),
        error_(store_error()) {}
  ~KeptBuffers() {
    // This read refills the card buffer and can change the error state, so the kept card, note and
    // error go back after it.
    CARDFILE.read_by_pointer(pointer_);
    SCF::RECORD = card_;
    NOTES = note_;
    WNL::RECORD = list_;
    NUMBERLIST = numbers_;
    set_store_error(error_.number, error_.text);
  }
  KeptBuffers(const KeptBuffers&) = delete;
  KeptBuffers& operator=(const KeptBuffers&) = delete;

 private:
  SCF::Record card_;
  String<150> note_;
  RecordPointer pointer_;
  WNL::Record list_;
  String<150> numbers_;
  StoreError error_;
};

// The checklists of the card's set that list its number, with their progress.
struct Listed {
  checklist::Checklist list;
  checklist::Progress progress;
  bool owned = false;  // the card's number
};

std::vector<Listed> listing(const SCF::Record& card) {
  std::vector<Listed> out;
  const std::string number = query::card_number_key(card.CARDNUMBER.trimmed());
  std::vector<checklist::Checklist> lists;
  for (checklist::Checklist& c : checklist::read_checklists()) {
    if (c.category != card.CATEGORY.trimmed() || c.company != card.ISSUECOMPANY.trimmed() ||
        c.year != card.ISSUEYEAR.value())
      continue;
    // The search relies on the numbers being sorted by number_order; the key form lets a typed 03
    // match 3.
    if (std::binary_search(c.list.numbers.begin(), c.list.numbers.end(), number,
                           [](const std::string& a, const std::string& b) {
                             return checklist::number_order(a, b);
                           }))
      lists.push_back(std::move(c));
  }
  // After a failed read the result is empty, so note_missing() notes nothing and tell() stays
  // silent.
  if (lists.empty() || error_code() != StoreError::kOk) return out;
  auto copies = checklist::read_copies(lists);
  if (error_code() != StoreError::kOk) return out;
  for (checklist::Checklist& c : lists) {
    checklist::Progress p = checklist::progress(c, copies[c.number], {});
    bool owned = false;
    for (const checklist::NumberState& n : p.numbers)
      if (n.number == number) owned = n.owned();
    out.push_back({std::move(c), std::move(p), owned});
  }
  return out;
}

}  // namespace

void CompletedNumber::note_missing() {
  missing_.clear();
  const SCF::Record card = SCF::RECORD;
  const KeptBuffers kept;
  for (Listed& l : listing(card))
    if (!l.owned) missing_.push_back(std::move(l.list));
}

void CompletedNumber::tell() const {
  if (missing_.empty()) return;
  const SCF::Record card = SCF::RECORD;
  const KeptBuffers kept;
  for (const Listed& l : listing(card)) {
    if (!l.owned) continue;
    for (const checklist::Checklist& m : missing_) {
      // When 5 was missing from both 1987 A-TEAM and 1987 STARLINE, the first in listing()'s order
      // is told and the return passes over the other.
      if (m.number != l.list.number) continue;
      leave_notice(checklist::owned_line(l.list, l.progress));
      return;
    }
  }
}
