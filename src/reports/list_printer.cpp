#include "reports/list_printer.h"

#include "data/failed_read.h"
#include "data/files.h"
#include "reports/printout.h"

namespace reports {

CardReader::CardReader(int key, std::vector<const void*> printed)
    : key_(key), printed_(std::move(printed)) {}

CardReader::~CardReader() {
  if (!printed_.empty()) CARDFILE.load_only({});
}

void CardReader::clear_record() {
  CARDFILE.clear(platform::Clear::Lowest);
  if (holds_) holds_(Hold::PutBack);
}

void CardReader::position() {
  at_ = 0;
  if (list_ || key_ < 0) return;
  if (!printed_.empty()) CARDFILE.load_only(printed_);
  if (holds_)
    CARDFILE.set_at_value(key_);
  else
    CARDFILE.set_start(key_);
}

namespace {

// A failed look-ahead or read, told as the card lists on the screen tell it; false for the end
// of the file (33) and for no error at all.
bool told_failure() {
  return tell_failed_read(CARDFILE);
}

}  // namespace

CardReader::Read CardReader::next() {
  if (list_) {
    while (at_ < list_->size()) {
      CARDFILE.read_by_pointer((*list_)[at_++]);
      if (platform::error_code() == platform::StoreError::kOk) return Read::Card;
      if (platform::error_code() != platform::StoreError::kRecordNotFound)
        return told_failure() ? Read::Failed : Read::End;
    }
    return Read::End;
  }
  if (key_ < 0) return Read::End;
  // A look-ahead that fails answers "at the end" with the error set; one that cannot tell (30)
  // answers "not at the end", and the read that follows tells the failure or goes on.
  if (CARDFILE.eof()) return told_failure() ? Read::Failed : Read::End;
  CARDFILE.read_next();
  if (platform::error_code() != 0) return told_failure() ? Read::Failed : Read::End;
  if (holds_ && !holds_(Hold::Check)) return Read::End;
  return Read::Card;
}

ListPrinter::ListPrinter(Printout& printout, const ListSpec& spec, CardReader& cards)
    : spec_(spec), cards_(cards), report_(printout, spec.page_length, spec.header, spec.footer) {}

void ListPrinter::end_now() {
  ended_ = true;
  report_.close();
  saved_.restore();
}

void ListPrinter::next() {
  if (!going()) return;
  const CardReader::Read read = cards_.next();
  if (read == CardReader::Read::Failed) return end_now();
  card_ = read == CardReader::Read::Card;
  if (spec_.after_read) spec_.after_read();
}

void ListPrinter::print(const Band& band) {
  print_unpolled(band);
  poll();
}

void ListPrinter::poll() {
  if (going() && poll_keyboard(report_, saved_) == Poll::Abort) ended_ = true;
}

void ListPrinter::print_unpolled(const Band& band) {
  if (going()) report_.print(band);
}

void ListPrinter::read_again(platform::RecordPointer pointer) {
  if (going()) CARDFILE.read_by_pointer(pointer);
}

void print_list(const ListSpec& spec, CardReader& cards,
                const std::function<void(ListPrinter&)>& body) {
  run_printout([&](Printout& printout) {
    ListPrinter list(printout, spec, cards);
    cards.clear_record();
    send_single_cr(printout);
    cards.position();
    list.next();
    if (!list.going()) return;
    list.report_.open();
    body(list);
    if (list.going()) finish(list.report_, list.saved_);
  });
}

}  // namespace reports
