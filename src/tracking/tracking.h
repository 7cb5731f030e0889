// tracking: the screens that work over the whole collection with the card forms and the
// reports. Between cards/ and shell/.
//
// FIND CARDS (F3 on the main menu, the card files menu and the six card lists): a query of the
// finder's language (data/query.h) typed at the top, the cards it finds in one of six orders
// below with their number, cost and value; each card opened in the card form, deleted, or the
// found cards printed (reports/found_cards.h).
//
// COLLECTION SUMMARY (F4 in the same places and in FIND): the cards of a query in groups
// (data/summary.h), one of nine groupings in one of four orders, each group with its cards,
// value, gain and share, and their total; printed with their cost (reports/summary_printout.h);
// Enter on a group finds its cards in FIND.
//
// SET CHECKLISTS (F7 on the main and card files menus): the checklists (data/checklists.h),
// each with the numbers owned, its size, the per cent owned and the cost to finish; added,
// changed and deleted through their form, the grade order edited; each one's grid shows its
// numbers owned, missing and spare, opens their cards and edits the wants.
//
// REVALUE (F9 on the main menu and the card files menu): every card in the company catalogue's
// order with its recorded value; a new value typed on the bar is stored by Enter, which moves
// on to the next card, so that a price guide is worked through card by card.
//
// COLLECTION WORTH BY MONTH (F8 on the same menus): the collection's cards, cost, value and gain
// at the end of each month, newest first, with a bar of the value; printed with F5
// (reports/worth_printout.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

// SET CHECKLISTS: F7 on the main and card files menus.
void CHECKLISTS();

// FIND over the whole collection: the query starts empty.
void FIND();
// FIND starting with a query (a filtered list's criterion); a card list's F3.
void find_cards_window(std::string_view query);

// The summary of the whole collection: F4 on the main and card files menus.
void SUMMARY();
// The summary of a query's cards (a filtered list's criterion; nothing for a list of the whole
// collection); a card list's F4. Enter on a group opens FIND over it.
void summary_window(std::string_view query);
// The summary of the cards FIND found (F4 in FIND), with FIND's query. Enter on a group closes
// it and gives the query FIND is to show next, `(query) term`; Esc gives none.
std::optional<std::string> summary_of_found(std::string_view query);

// The revalue list over every card; with none it closes at once.
void REVALUE();

// The worth of the collection month by month.
void WORTH();
