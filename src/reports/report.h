// The printed-report model that every printed output of the program follows.
//
// A Band is a fixed block of printer bytes (code page 437 text, CR and LF exactly where its
// layout puts them) with fields at fixed places. It is written the way the layouts read: a list
// of lines, each a width, texts at columns and the CR/LF bytes that end it, numbered from 1 as
// the layout numbers them (a blank line made by the LF of the line before it is an entry of its
// own without bytes, so the numbers stay those of the layout). A band's line count is the
// number of LF bytes in it. Printing a band writes each field's current value into its place,
// then sends the whole block.
//
// A Report has a page length in body lines (0: no paging), an optional page header and page
// footer band, and the printer device, opened when the report opens and closed when it closes.
//   open      PAGENO := 0, the page header at once.
//   print     a band of a report that is not open opens it first; with paging, a band that
//             would take the page past its length first finishes the page (the footer, unless
//             the body already runs past the length) and starts the next (the header).
//   header    PAGENO += 1, the header band, body-line count := 0.
//   footer    CR, then one LF for each body line the page has left (the pad), then the footer
//             band; so every page, full or not, ends at the top of the next form.
//   close     the footer, the device closed.
// A report without a header or footer band has no page header or footer step at all.
//
// A list saves the card file's position when it starts (SavedCard) and reads the card again
// at it when it ends, normally or aborted. After every band it polls the keyboard: waiting keys
// are read and dropped; Ctrl-Esc closes the report (footer printed) and restores the card, and
// the list returns at once. Every list runs this way through reports/list_printer.h.
//
// A report writes to the printout it is made with (reports/printout.h), or, made without one,
// opens a printer of its own for its own length. The bytes take the printout's form: the exact code
// page 437 bytes, where a field byte below 32 or 127 prints as '?' so that CR and LF stay the only
// control bytes; or the spooler's UTF-8 text, where such a byte prints as its glyph and every
// page of a paged report ends with a form feed after its footer. A printer that fails ends the
// list at its next keyboard poll, as Ctrl-Esc would.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/print/printer.h"
#include "platform/store/store.h"
#include "platform/ui/picture.h"
#include "platform/ui/types.h"
#include "reports/printout.h"

namespace reports {

// A fixed text at a column of a line.
struct Text {
  int column;  // 1-based
  std::string_view text;
};

// One line of a band: `width` characters (blanks where no text or field stands), then the CR
// and LF bytes that end it ("\r" CR, "\n" LF).
struct Line {
  int width = 0;
  std::vector<Text> texts;
  std::string_view ending;
};

// A field: `width` characters at a line and column of its band, filled from `value` when the
// band is printed (a shorter value is padded with blanks, a longer one cut).
struct Field {
  int line;
  int column;
  int width;
  std::function<std::string()> value;
};

// A text field: the stored bytes of a text variable, unchanged.
template <size_t N>
Field text_field(int line, int column, const platform::String<N>& text) {
  return {line, column, static_cast<int>(N), [&text] { return std::string(text.view()); }};
}
// A numeric field: a number of the record shown with a picture.
template <int D, int P>
Field number_field(int line, int column, const platform::Decimal<D, P>& number,
                   std::string_view picture) {
  return {line, column, static_cast<int>(picture.size()),
          [&number, picture] { return platform::format_number(number.scaled(), P, picture); }};
}
// A report variable: a number the procedure keeps (scaled by 10^places), shown with a picture.
Field variable_field(int line, int column, const int64_t& scaled, int places,
                     std::string_view picture);
// A date variable in long-date form ("March 5, 2026"), 21 columns.
Field date_field(int line, int column, const platform::Date& date);
// The page counter PAGENO with the page-number picture, 3 columns.
Field page_number_field(int line, int column);

class Band {
 public:
  Band(std::vector<Line> lines, std::vector<Field> fields = {});

  int line_count() const { return line_count_; }
  // The band's bytes with every field's current value in its place, in a printout's form.
  std::string fill(platform::PrintForm form = platform::PrintForm::Exact) const;
  // The same into `out` (whose memory a report uses again for every band it prints).
  void fill(platform::PrintForm form, std::string& out) const;

 private:
  struct Placed {
    size_t offset;
    Field field;
  };
  std::string bytes_;
  std::vector<Placed> fields_;
  int line_count_ = 0;
};

class Report {
 public:
  // The bands (and the printout) must outlive the report; null: no page header / footer.
  Report(Printout& printout, int page_length, const Band* header, const Band* footer);
  // A report that is a printout of its own.
  Report(int page_length, const Band* header, const Band* footer);
  ~Report();  // a report still open is closed
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  void open();
  // Prints a body band under the page rule, opening the report first when it is not open.
  void print(const Band& band);
  void close();
  bool is_open() const { return open_; }
  // True when the printer took the report's bytes so far.
  bool failed() const { return printer_ != nullptr && printer_->failed(); }
  // Lines printed on the current page since its header.
  int body_lines() const { return body_lines_; }
  // True once when Ctrl-Esc was typed while the printer of its printout waited (and clears it).
  bool take_abort_request();

 private:
  void page_header();
  void page_footer();
  void send(std::string_view bytes);

  int page_length_;
  const Band* header_;
  const Band* footer_;
  Printout* printout_ = nullptr;   // null: a printout of its own
  platform::Printer own_printer_;  // then its printer
  platform::Printer* printer_ = nullptr;
  bool open_ = false;
  int body_lines_ = 0;
  std::string line_;  // the bytes of the body band being printed
};

// A single CR, which every list sends before it starts: part of its printout, or, without one,
// a report of its own (one band, no header, no footer).
void send_single_cr(Printout& printout);
void send_single_cr();

// The card file's current record, saved when a list starts.
class SavedCard {
 public:
  SavedCard();
  // Reads the card record again at the saved position (when there was none, the read fails
  // and the buffer keeps what the list left in it).
  void restore() const;

 private:
  platform::RecordPointer pointer_;
};

enum class Poll { Go, Abort };

// The keyboard poll after a band: every waiting key is read; any key but Ctrl-Esc is
// dropped. Ctrl-Esc (typed now or while the printer waited) closes the report, restores the
// card and answers Abort: the list returns at once. A failed printer does the same.
[[nodiscard]] Poll poll_keyboard(Report& report, const SavedCard& saved);

// The normal end of a list: the report closed (final page footer), the card restored.
void finish(Report& report, const SavedCard& saved);

}  // namespace reports
