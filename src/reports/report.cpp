/*
 * Turns bands of fixed text and live fields into printer bytes and lays them out on pages. A Band
 * works out each field's offset when it is built, and fill puts the current values there; a Report
 * sends the filled bands, counts body lines and adds footers and headers. The page number is the
 * global PAGENO, shared by the report and the page-number field. Lists end through finish or an
 * aborting poll, which both close the report before they restore the card.
 */
#include "reports/report.h"

#include <algorithm>
#include <cassert>

#include "data/files.h"
#include "data/globals.h"
#include "data/pictures.h"
#include "platform/ui/cp437.h"
#include "platform/ui/keys.h"
#include "platform/ui/screen.h"

namespace reports {

// Only a reference to the number is kept, so a band built while a total is still zero prints the
// final figure; the variable and the picture's characters must outlive the band.
Field variable_field(int line, int column, const int64_t& scaled, int places,
                     std::string_view picture) {
  return {line, column, static_cast<int>(picture.size()),
          [&scaled, places, picture] { return platform::format_number(scaled, places, picture); }};
}

Field date_field(int line, int column, const platform::Date& date) {
  return {line, column, 21, [&date] { return platform::format_long_date(date); }};
}

Field page_number_field(int line, int column) {
  return {line, column, static_cast<int>(pictures::kPageNumber.size()),
          [] { return platform::format_number(PAGENO, 0, pictures::kPageNumber); }};
}

Band::Band(std::vector<Line> lines, std::vector<Field> fields) {
  std::vector<size_t> starts;
  for (const Line& line : lines) {
    // Offsets count the line endings too: after a first line of 78 characters and CR LF the second
    // starts at 80, and its column 5 is offset 84.
    starts.push_back(bytes_.size());
    std::string text(static_cast<size_t>(line.width), ' ');
    for (const Text& t : line.texts) {
      assert(t.column >= 1 && t.column - 1 + t.text.size() <= text.size());
      text.replace(static_cast<size_t>(t.column - 1), t.text.size(), t.text);
    }
    bytes_ += text;
    bytes_ += line.ending;
  }
  line_count_ = static_cast<int>(std::count(bytes_.begin(), bytes_.end(), '\n'));
  for (Field& f : fields) {
    assert(f.line >= 1 && f.line <= static_cast<int>(lines.size()));
    assert(f.column >= 1 && f.column - 1 + f.width <= lines[f.line - 1].width);
    fields_.push_back({starts[f.line - 1] + static_cast<size_t>(f.column - 1), std::move(f)});
  }
}

namespace {

bool control_byte(char c) {
  // Where char is signed, a code page 437 letter such as 0x82 would be negative and pass for a
  // control byte without the cast.
  const auto b = static_cast<unsigned char>(c);
  return b < 32 || b == 127;
}

// The spooler form of fixed band bytes: the control bytes stay, the rest becomes UTF-8.
void append_fixed_utf8(std::string& out, std::string_view cp437) {
  for (char c : cp437) {
    if (control_byte(c))
      out += c;
    else
      platform::append_utf8(out, platform::cp437_to_unicode(static_cast<uint8_t>(c)));
  }
}

}  // namespace

std::string Band::fill(platform::PrintForm form) const {
  std::string out;
  fill(form, out);
  return out;
}

void Band::fill(platform::PrintForm form, std::string& out) const {
  if (form == platform::PrintForm::Exact) {
    out.assign(bytes_);
    for (const Placed& p : fields_) {
      const std::string value = p.field.value();
      char* to = out.data() + p.offset;
      for (size_t i = 0; i < static_cast<size_t>(p.field.width); ++i) {
        const char c = i < value.size() ? value[i] : ' ';
        to[i] = control_byte(c) ? '?' : c;
      }
    }
    return;
  }
  out.clear();
  size_t at = 0;
  for (const Placed& p : fields_) {
    // The position `at` only moves forward, so fields must stand in the order of their offsets and
    // not overlap; otherwise p.offset - at wraps round.
    append_fixed_utf8(out, std::string_view(bytes_).substr(at, p.offset - at));
    std::string value = p.field.value();
    // Cut and padded before the conversion, since one byte can become several in UTF-8 while the
    // width counts code page 437 bytes.
    value.resize(static_cast<size_t>(p.field.width), ' ');
    out += platform::cp437_to_utf8(value);  // every byte as its glyph
    at = p.offset + value.size();
  }
  append_fixed_utf8(out, std::string_view(bytes_).substr(at));
}

Report::Report(Printout& printout, int page_length, const Band* header, const Band* footer)
    : page_length_(page_length), header_(header), footer_(footer), printout_(&printout) {}

Report::Report(int page_length, const Band* header, const Band* footer)
    : page_length_(page_length), header_(header), footer_(footer) {}

Report::~Report() {
  if (open_) close();
}

void Report::send(std::string_view bytes) {
  // A failed device takes nothing more; the list sees it at its next keyboard poll.
  static_cast<void>(printer_->write(bytes));
}

void Report::open() {
  if (printout_ != nullptr) {
    printer_ = &printout_->printer();
  } else {
    printer_ = &own_printer_;
    static_cast<void>(own_printer_.open());
  }
  open_ = true;
  body_lines_ = 0;
  // Zero here because page_header counts up before it fills the band, which makes the first page
  // 1.
  PAGENO = 0;
  page_header();
}

void Report::page_header() {
  if (header_ == nullptr) return;
  PAGENO = static_cast<int16_t>(PAGENO + 1);
  send(header_->fill(printer_->form()));
  body_lines_ = 0;
}

void Report::page_footer() {
  if (footer_ == nullptr) return;
  // With 53 lines a page and 40 printed the pad is 13; a body already past the length gets none,
  // as the subtraction would be negative.
  const int pad = page_length_ == 0 || body_lines_ > page_length_ ? 0 : page_length_ - body_lines_;
  std::string bytes = "\r";
  bytes.append(static_cast<size_t>(pad), '\n');
  bytes += footer_->fill(printer_->form());
  // On a spooler's sheets a page ends with a form feed; the exact form has none.
  if (page_length_ != 0 && printer_->form() == platform::PrintForm::Spooler) bytes += '\f';
  send(bytes);
  body_lines_ += pad + footer_->line_count();
}

void Report::print(const Band& band) {
  if (!open_) open();
  // With a page of 53, the 53rd one-line band still fits, as 52 + 1 is not over 53; a band of 3
  // lines after it makes 56 and goes to a new page.
  if (page_length_ != 0 && body_lines_ + band.line_count() > page_length_) {
    if (body_lines_ <= page_length_) page_footer();
    page_header();
  }
  band.fill(printer_->form(), line_);
  send(line_);
  body_lines_ += band.line_count();
}

void Report::close() {
  if (!open_) return;
  page_footer();
  // A shared printer stays open here, because run_printout closes it after the body and learns
  // there whether the printout was delivered.
  if (printer_ == &own_printer_) own_printer_.close();
  open_ = false;
}

bool Report::take_abort_request() {
  return printout_ != nullptr && printout_->take_abort_request();
}

namespace {
const Band& single_cr() {
  static const Band cr({{0, {}, "\r"}});
  return cr;
}
}  // namespace

void send_single_cr(Printout& printout) {
  platform::Printer& printer = printout.printer();
  static_cast<void>(printer.write(single_cr().fill(printer.form())));
}

void send_single_cr() {
  const Band& cr = single_cr();
  Report report(0, nullptr, nullptr);
  report.print(cr);
  report.close();
}

SavedCard::SavedCard() : pointer_(CARDFILE.pointer()) {}

void SavedCard::restore() const {
  CARDFILE.read_by_pointer(pointer_);
}

Poll poll_keyboard(Report& report, const SavedCard& saved) {
  bool abort = report.take_abort_request() || report.failed();
  // Reading stops at the first Ctrl-Esc, so keys typed after it stay waiting; an abort already
  // known leaves the waiting keys unread.
  while (!abort && platform::peek_key() != platform::kNoKey)
    abort = platform::read_key() == platform::kCtrlEsc;
  if (!abort) return Poll::Go;
  report.close();
  saved.restore();
  return Poll::Abort;
}

void finish(Report& report, const SavedCard& saved) {
  report.close();
  saved.restore();
}

}  // namespace reports
