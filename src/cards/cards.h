// The card records: the two card forms and the six card browsers.
#pragma once

#include <string_view>

// The card forms. Called with REQUEST 1 (add: the cleared buffer carries its record number),
// 2 (change) or 3 (delete) and the card in CARDFILE's buffer; REQUEST is 0 afterwards when
// the card was written. CARDFORM looks a missing category, company, grade or team up in the
// lookup table's maintenance browser, CARDVIEW in its pick list.
void CARDFORM();
void CARDVIEW();

// The card browsers, called from the card files menu.
void NAMEVIEW();     // by player name, with the card count; adds cards (Ins)
void YEARVIEW();     // by year of issue
void NUMBERVIEW();   // by card number
void TEAMVIEW();     // the cards of one team
void CATSVIEW();     // the cards of one sports category
void COMPANYVIEW();  // the cards of one issuing company

// The finder (F3) and the summary (F4) opened from the card lists, at once, as F1 is: they are
// screens of a layer above this one, which sets them here when the program starts; unset, the
// key beeps in the lists. Each is given the list's criterion as a query term
// (`team="NEW YORK METS"`), or nothing for the lists of the whole collection; the list rebuilds
// its page when it returns.
struct CardListWindows {
  void (*find)(std::string_view query) = nullptr;
  void (*summary)(std::string_view query) = nullptr;
};
CardListWindows& card_list_windows();
