// What a save in the card form tells of the checklists: a card added or changed that gives a
// checklist a number it was missing leaves the line "1987 STARLINE: 641 of 792 owned (81%)"
// (the first such checklist in name order) for the list the form returns to
// (patterns/notice.h).
#pragma once

#include <vector>

#include "data/checklists.h"

class CompletedNumber {
 public:
  // Before the write: the checklists of the set of the card in CARDFILE's buffer that list its
  // number and own no copy of it yet. The card's buffers, note and current record are kept.
  void note_missing();
  // After the write: the line of the first of them, now that the card owns the number.
  void tell() const;

 private:
  std::vector<checklist::Checklist> missing_;
};
