// tracking: the screens that work over the whole collection with the card forms and the
// reports. Between cards/ and shell/.
//
// FIND CARDS (F3 on the main menu, the card files menu and the six card lists): a query of the
// finder's language (data/query.h) typed at the top, the cards it finds in one of six orders
// below with their number, cost and value; each card opened in the card form, deleted, or the
// found cards printed (reports/found_cards.h).
#pragma once

#include <string_view>

// FIND over the whole collection: the query starts empty.
void FIND();
// FIND starting with a query (a filtered list's criterion); a card list's F3.
void find_cards_window(std::string_view query);

// The summary of the found cards (F4 in FIND), with FIND's query; it beeps until the summary
// window is there.
void summary_of_found(std::string_view query);
