// The printed outputs: the collection list, the lists for one team, category or company, and
// the card information form.
//
// None opens a window of its own: while a list prints, the screen that called it stays as it is,
// and the only control is Ctrl-Esc, which ends the list with the page ejected; only a printout
// that cannot be delivered opens the printer box over it (reports/printout.h), and a card file
// that fails while it is read the program-stop box (the list then ends as on Ctrl-Esc). Each
// reads the cards through the card file's one record buffer and position and, normal or
// aborted, reads the card again at the position it found when it started.
#pragma once

// The whole collection in player-name order, with the number of cards and their total value.
void CARDLIST();

// The cards of one team, one sports category, one card company. Each first asks for the
// criterion in its pop-up (ASKTEAMPRINT, ASKCATSPRINT, ASKCOMPPRINT); leaving the pop-up
// without a choice prints nothing and leaves the card record as it was.
void REPORTTEAMS();
void REPORTCATS();
void REPORTCOMPS();

// The list bodies, for the criterion value now in the card record's field (SCF::CARDTEAM,
// SCF::CATEGORY, SCF::ISSUECOMPANY): what the three lists print once a value is chosen.
void print_team_list();
void print_category_list();
void print_company_list();

// The information form of the stored card whose record number is in SCF::RECORDNUMBER.
void PRINTCARD();
