// The one run of every printed list and form: the cards it reads and the report it prints.
//
// A CardReader reads the cards of a list through the card file's one record buffer: every card
// of a key from its start, or the cards while the field a key begins with holds the value it
// held when the reader was made (the first card with another value ends them and gets the value
// back). The value is kept from then on: a try again after a try that read the card back at its
// end prints the same cards. A read that fails for another reason than the end of the file (a
// damaged file) is told with the program-stop box, and the list ends there as it ends on Ctrl-Esc.
//
// print_list runs one list as one printout (reports/printout.h), so that a printout that cannot
// be delivered is tried again from its start or given up in the printer box. Each try: the card
// file's position is saved, the card record is cleared to lowest values (the held value put
// back), the single CR is sent, the card file is positioned and the first card read, the report
// opened (its first page header), the member's body run, and then the report closed and the
// card read again at the saved position. The body prints its bands through the ListPrinter,
// which polls the keyboard after each. Once the list has ended (Ctrl-Esc, a failed printer, a
// failed read) the report is closed with its page ejected, the card is back, and the printer
// neither reads nor prints any more: card() answers false, and every other call does nothing.
#pragma once

#include <functional>
#include <vector>

#include "platform/store/store.h"
#include "reports/report.h"

namespace reports {

class CardReader {
 public:
  // No card: a printout of other rows (a summary's groups) run as a list.
  CardReader() = default;
  // Every card in the order of `key`, from its start to the end of the file; with `printed`,
  // only those fields of the card record are read (the list prints no other), and the cards are
  // read by the pass of a few fields (platform/store.h).
  explicit CardReader(int key, std::vector<const void*> printed = {});
  ~CardReader();
  CardReader(const CardReader&) = delete;
  CardReader& operator=(const CardReader&) = delete;
  // The cards whose `field` holds the value it holds now, in the order of `key` (a key that
  // begins with that field), from the first of them whatever its other key fields.
  template <typename Field>
  CardReader(int key, Field& field)
      : key_(key), holds_([&field, value = field](Hold how) {
          if (how == Hold::Check && field == value) return true;
          field = value;
          return false;
        }) {}

  // The cards of a list of record pointers, in its order (the list must outlive the reader); a
  // card deleted since the list was made is passed over.
  explicit CardReader(const std::vector<platform::RecordPointer>& cards) : list_(&cards) {}
  // The card record cleared to lowest values, the held value put back.
  void clear_record();
  // The card file at the first card of the list.
  void position();

  enum class Read { Card, End, Failed };
  // The next card into the record. End: the file ended, or the card read holds another value
  // (which is put back). Failed: told with the stop box; the record is as the read left it.
  Read next();

 private:
  enum class Hold { Check, PutBack };
  int key_ = -1;                     // -1: no card
  std::function<bool(Hold)> holds_;  // empty: every card
  std::vector<const void*> printed_;
  const std::vector<platform::RecordPointer>* list_ = nullptr;
  size_t at_ = 0;  // a list's next card
};

struct ListSpec {
  int page_length = 0;               // body lines a page; 0: no paging
  const Band* header = nullptr;      // the page header; null: none
  const Band* footer = nullptr;      // the page footer; null: none
  std::function<void()> after_read;  // after every read of a card (the date, a name for the header)
};

class ListPrinter {
 public:
  // True while a card of the list is in the record and the list goes on.
  bool card() const { return card_ && going(); }
  // Reads the next card of the list.
  void next();
  // Prints a body band, then polls the keyboard.
  void print(const Band& band);
  // Polls the keyboard without a band.
  void poll();
  // Prints a body band; the keyboard is polled after the band that follows it.
  void print_unpolled(const Band& band);
  // Reads the card at this record pointer again (a list that looks back at a card it printed).
  void read_again(platform::RecordPointer pointer);
  // False once the list has ended before its end: Ctrl-Esc, a failed printer, a failed read.
  bool going() const { return !ended_; }
  // The body lines printed on the current page since its header.
  int page_lines() const { return report_.body_lines(); }

 private:
  friend void print_list(const ListSpec&, CardReader&, const std::function<void(ListPrinter&)>&);
  ListPrinter(Printout& printout, const ListSpec& spec, CardReader& cards);
  void end_now();

  const ListSpec& spec_;
  CardReader& cards_;
  const SavedCard saved_;
  Report report_;
  bool card_ = false;
  bool ended_ = false;
};

// Runs a list: `cards` are the cards it prints, `body` prints its bands (it is run again from
// the start when the user tries a failed printout again).
void print_list(const ListSpec& spec, CardReader& cards,
                const std::function<void(ListPrinter&)>& body);

}  // namespace reports
