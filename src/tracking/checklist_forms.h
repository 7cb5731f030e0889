// The forms of the checklists, over the form loop.
#pragma once

// A checklist: its name, set (category and company from their pick lists, year), target grade
// and number list (three lines of 50, like the card's note). Called with REQUEST 1 (add: the
// cleared buffer carries the new number), 2 (change) or 3 (delete) and the checklist in
// WANTLIST's buffers; REQUEST is 0 afterwards when it was written. A list that is not one of
// numbers is refused with its reason; a delete removes the checklist's wants first.
void CHECKLISTFORM();

// A want: the player on a missing number of a checklist and the price one would pay. Called
// with REQUEST 1, 2 or 3 and the want in WANTS' buffer (its checklist and card number set),
// the checklist's name in WANTLIST's buffer; REQUEST is 0 afterwards when it was written.
void WANTFORM();

// The collection's grade order, best first: the grade codes separated by blanks, each one of
// GRADES; kept in WANTLIST's record 0 (data/checklists.h), which the first save makes.
void GRADEORDERFORM();
