// The checklists of the collection as the program uses them: each checklist read from WANTLIST
// with its number list, the grade order, and which numbers of a checklist the cards own, miss
// or hold spare.
//
// A card owns a number of a checklist when it has the checklist's category, company and year
// and that card number (card numbers compared as card_number_key() makes them, so 07 owns 7).
// Each card beyond the first with a number gives a spare. The copies of a number are ranked by
// the grade order (best first; a grade not in it comes after every grade in it); a number is
// below the checklist's target when none of its copies has the target grade or one before it
// in the order. A checklist without a target has no number below it.
//
// The grade order is one list for the collection, kept in WANTLIST's record numbered 0 (no
// checklist: its name is blank and no list reads it) as its note: the grade codes, best first,
// separated by blanks ("M NM EX VG"). Without that record the order is that of the GRADES key.
//
// The functions read through the files' record buffers (WANTLIST's, GRADES', CARDFILE's, as
// said at each) and so change them; they work on files opened for writing or for reading only.
// A failed read is told by the store's error state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/number_list.h"
#include "platform/store/store.h"

namespace checklist {

inline constexpr int64_t kGradeOrderRecord = 0;

struct Checklist {
  int64_t number = 0;
  std::string name, category, company;  // code page 437, without padding
  int64_t year = 0;
  std::string target;     // a grade code; empty: none
  std::string list_text;  // the number list as typed
  NumberList list;        // as read (its error set when the list is not one)
};

// The checklist in WNL::RECORD and NUMBERLIST.
Checklist checklist_in_buffers();
// Every checklist, in name order (WANTLIST's name key), without the grade order's record.
// WANTLIST not open (a collection of an earlier version read beside the program): none.
std::vector<Checklist> read_checklists();

// The grade order as the note of its record keeps it, and back (codes upper-cased; blanks,
// commas and repeats dropped).
std::string grade_order_note(const std::vector<std::string>& codes);
std::vector<std::string> grade_order_of_note(std::string_view cp437);
// The collection's grade order: WANTLIST's record 0, or else the GRADES key order (reading
// WANTLIST's and GRADES' buffers). Empty when neither holds one.
std::vector<std::string> read_grade_order();
// Whether the collection keeps a grade order of its own (the record 0 is there).
bool has_grade_order();

// One card of a checklist's set: its card number (as card_number_key() makes it) and grade.
struct Copy {
  std::string number;
  std::string grade;
  platform::RecordPointer card = 0;
};

struct NumberState {
  std::string number;
  std::vector<Copy> copies;  // best first by the grade order, then by record pointer
  bool below_target = false;
  bool owned() const { return !copies.empty(); }
  size_t spares() const { return copies.empty() ? 0 : copies.size() - 1; }
};

struct Progress {
  std::vector<NumberState> numbers;  // every number of the list, in number order
  size_t owned = 0;                  // numbers with a copy
  size_t spares = 0;                 // copies beyond the first of each number
  size_t size() const { return numbers.size(); }
};

// The per cent of a checklist's numbers owned, rounded half up (641 of 792 is 81); 0 for an
// empty list.
int64_t per_cent_owned(size_t owned, size_t size);
// The line that tells how much of a checklist is owned: "1987 STARLINE: 641 of 792 owned (81%)"
// (code page 437).
std::string owned_line(const Checklist& list, const Progress& progress);

// The numbers of `list` against the copies of its set.
Progress progress(const Checklist& list, const std::vector<Copy>& copies,
                  const std::vector<std::string>& grade_order);

// The copies of each checklist's set among the cards, by checklist number: each set's cards
// read as a stretch of CARDFILE's company key (through its buffers, which it changes). Cards
// whose number no checklist has are among them too (progress() passes them over).
std::map<int64_t, std::vector<Copy>> read_copies(const std::vector<Checklist>& lists);

}  // namespace checklist
