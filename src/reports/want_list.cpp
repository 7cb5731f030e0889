/*
 * Prints the numbers missing from checklists, or the spare cards held for them, for one checklist
 * or for all. read_printed first turns the files into finished text lines in a Printed.
 * print_checklists then pages those lines through print_list, so the body is printed from memory
 * and a failed read prints nothing. The KeptRecord guards are made before the first read and put
 * the file buffers and positions back when the printout ends. Both kinds share this path, and Kind
 * selects the rows and wording.
 */
#include "reports/want_list.h"

#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "data/checklists.h"
#include "data/failed_read.h"
#include "data/files.h"
#include "data/pictures.h"
#include "data/wants.h"
#include "platform/ui/picture.h"
#include "platform/ui/screen.h"
#include "reports/list_bands.h"
#include "reports/list_printer.h"

namespace reports {

namespace {

// Used for the list's page length and for the heading checks in print_checklists; the two must
// agree, or headings would break in the wrong place.
constexpr int kPageLength = 53;
constexpr size_t kBodyWidth = 70;  // columns 5 to 74
constexpr size_t kNumbersALine = 10;
// Ten cells of seven columns fill the 70 of the body exactly, so neither number can grow alone.
constexpr size_t kCell = 7;

enum class Kind { Wants, Spares };

// One checklist's part of a printout: its heading line, the same for a page it runs on to,
// and its lines (at least one).
struct Section {
  std::string heading, continued;
  // print_checklists takes rows.front() without a test, so read_printed puts in a sentence when
  // there is nothing to list.
  std::vector<std::string> rows;
};

struct Printed {
  std::vector<Section> sections;
  int64_t count = 0;    // numbers missing, or spare cards, of the printed checklists
  std::string scope;    // header line 3
  std::string grades;   // header line 4 (the trade list's grade order)
  std::string nothing;  // the one line under the header when no checklist is printed
};

std::string cut(std::string text, size_t width) {
  if (text.size() > width) text.resize(width);
  return text;
}

std::string left(std::string_view text, size_t width) {
  std::string out = cut(std::string(text), width);
  out.resize(width, ' ');
  return out;
}

std::string right(std::string_view text, size_t width) {
  // Cutting first keeps the subtraction below from wrapping; a text that is too long loses its
  // end.
  const std::string t = cut(std::string(text), width);
  return std::string(width - t.size(), ' ') + t;
}

// Takes off the picture's leading blanks so the number can stand in a sentence: 1234 gives
// "1,234". Zero prints as "0", so there is a character to find.
std::string count_text(int64_t n) {
  std::string text = platform::format_number(n, 0, pictures::kCount);
  return text.substr(text.find_first_not_of(' '));
}

// The heading of a checklist, in the body's 70 columns, with its count (or "(continued)")
// ending at the last column.
std::string heading(const checklist::Checklist& c, std::string_view count) {
  // The parts other than the year take 66 columns, which leaves four of the 70 for it.
  return left(c.name, 30) + ' ' + left(c.category, 1) + ' ' + left(c.company, 15) + ' ' +
         platform::format_number(c.year, 0, pictures::kYear) + "  " + right(count, 15);
}

// The records of the files a printout reads, put back when it ends: the buffers as they were
// (an edit not yet written too) and the position.
class KeptRecord {
 public:
  // Copies the record buffer, the note buffer if one is given, and the position. The object must
  // be made before the printout's first read of that file.
  KeptRecord(platform::IndexedFile& file, void* note = nullptr, size_t note_size = 0)
      : file_(file),
        record_(static_cast<const char*>(file.record_buffer()),
                static_cast<const char*>(file.record_buffer()) + file.spec().record_size),
        note_(note),
        note_bytes_(note ? std::string(static_cast<const char*>(note), note_size) : std::string()),
        pointer_(file.pointer()) {}
  // The read comes first because it restores the position but also overwrites the buffer with the
  // stored record; the copies then go back over it, so an unwritten edit survives. In the other
  // order the edit would be lost. The error code and text are saved around the read, so the caller
  // still sees the state the printout left.
  ~KeptRecord() {
    if (!file_.is_open()) return;
    const int kept = platform::error_code();
    const std::string kept_text = platform::error_text();
    file_.read_by_pointer(pointer_);
    std::memcpy(file_.record_buffer(), record_.data(), record_.size());
    if (note_) std::memcpy(note_, note_bytes_.data(), note_bytes_.size());
    platform::set_store_error(kept, kept_text);
  }
  // A copy would restore the same file a second time, at a moment of its own.
  KeptRecord(const KeptRecord&) = delete;
  KeptRecord& operator=(const KeptRecord&) = delete;

 private:
  platform::IndexedFile& file_;
  std::string record_;
  void* note_;
  std::string note_bytes_;
  platform::RecordPointer pointer_;
};

// The missing numbers of a checklist: runs of numbers without a want ten to a line, a number
// with a want on a line of its own.
std::vector<std::string> want_rows(const checklist::Checklist& c, const checklist::Progress& p,
                                   const checklist::Wants& wants) {
  std::vector<std::string> rows;
  std::string run;
  size_t in_run = 0;
  // Closes the line being gathered, without its trailing blanks. An empty run adds nothing, so two
  // wanted numbers in a row get no blank line between them.
  auto end_run = [&] {
    if (in_run == 0) return;
    while (!run.empty() && run.back() == ' ') run.pop_back();
    rows.push_back(run);
    run.clear();
    in_run = 0;
  };
  for (const checklist::NumberState& n : p.numbers) {
    if (n.owned()) continue;
    const auto want = wants.find({c.number, n.number});
    if (want == wants.end()) {
      run += left(n.number, kCell);
      if (++in_run == kNumbersALine) end_run();
      continue;
    }
    // The run is closed first to keep the numbers in checklist order: with 1, 2 and 3 missing and
    // a want on 2, the rows are 1, then 2 with its player, then 3.
    end_run();
    std::string row = left(n.number, 4) + "  " + left(want->second.player, 30);
    // A price of zero leaves the price column empty.
    if (want->second.price != 0)
      row += ' ' + platform::format_number(want->second.price, 2, pictures::kMoney);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    rows.push_back(row);
  }
  // Adds the last line when it holds fewer than ten numbers.
  end_run();
  return rows;
}

// The spare cards of a checklist, each read by its record pointer; false when a read failed
// (told with the stop box).
bool spare_rows(const checklist::Progress& p, std::vector<std::string>& rows) {
  for (const checklist::NumberState& n : p.numbers) {
    // The first copy counts as the one kept, so a number held three times gives two rows and one
    // held once gives none.
    for (size_t i = 1; i < n.copies.size(); ++i) {
      CARDFILE.read_by_pointer(n.copies[i].card);
      // A card whose record is not found is passed over without a row, since the buffer does not
      // hold it; other errors go on to the check below, which can end the reading.
      if (platform::error_code() == platform::StoreError::kRecordNotFound) continue;
      if (tell_failed_read(CARDFILE)) return false;
      std::string player(SCF::LASTNAME.trimmed());
      if (!SCF::FIRSTNAME.blank()) player.append(", ").append(SCF::FIRSTNAME.trimmed());
      rows.push_back(
          left(n.number, 4) + "  " + left(player, 30) + ' ' + left(SCF::CARDGRADE.view(), 2) + ' ' +
          platform::format_number(SCF::VALUE.scaled(), 2, pictures::kMoney) + "  " +
          left(SCF::LOCATION.view(), 10) + "   " +
          platform::format_number(SCF::RECORDNUMBER.scaled(), 0, pictures::kRecordNumber));
    }
  }
  return true;
}

// What a printout prints, read from the files before it starts; false when a read failed
// (told with the stop box).
bool read_printed(Kind kind, std::optional<int64_t> only, Printed& out) {
  std::vector<checklist::Checklist> lists = checklist::read_checklists();
  // Each read is checked before the next one, which could replace its error.
  if (tell_failed_read(WANTLIST)) return false;
  if (only) std::erase_if(lists, [&](const checklist::Checklist& c) { return c.number != *only; });
  const std::vector<std::string> order = checklist::read_grade_order();
  if (tell_failed_read(WANTLIST) || tell_failed_read(GRADES)) return false;
  std::map<int64_t, std::vector<checklist::Copy>> copies = checklist::read_copies(lists);
  if (tell_failed_read(CARDFILE)) return false;
  checklist::Wants wants;
  if (kind == Kind::Wants) {
    wants = checklist::read_wants(only);
    if (tell_failed_read(WANTS)) return false;
  }

  // A chosen checklist that is not found still gets a page, with "none" here and the reason in
  // `nothing`.
  out.scope = only ? (lists.empty() ? "Checklist: none" : "Checklist: " + lists.front().name)
                   : "Every checklist";
  if (kind == Kind::Spares && !order.empty()) {
    out.grades = "Best grade first:";
    for (const std::string& g : order) out.grades += ' ' + g;
    if (out.grades.size() > kBodyWidth) out.grades = out.grades.substr(0, kBodyWidth - 3) + "...";
  }
  for (const checklist::Checklist& c : lists) {
    // A checklist without an entry in the map gets an empty list of copies here.
    const checklist::Progress p = checklist::progress(c, copies[c.number], order);
    Section s;
    int64_t count = 0;
    // An unreadable number list prints its error as its one row and adds nothing to the count.
    if (c.list.error) {
      s.rows.push_back(cut("The number list cannot be read: " + c.list.error->message, kBodyWidth));
    } else if (kind == Kind::Wants) {
      // With 100 numbers of which 93 are owned, 7 are missing.
      count = static_cast<int64_t>(p.size() - p.owned);
      s.rows = want_rows(c, p, wants);
      if (s.rows.empty()) s.rows.push_back("Every number of this checklist is owned.");
    } else {
      count = static_cast<int64_t>(p.spares);
      if (!spare_rows(p, s.rows)) return false;
      if (s.rows.empty()) s.rows.push_back("No number of this checklist is held more than once.");
    }
    // When all checklists are printed, those with nothing to show are left out, except one whose
    // number list has an error. A checklist asked for by number is kept even with a count of zero.
    if (!only && count == 0 && !c.list.error) continue;
    out.count += count;
    const std::string counted = count_text(count) + (kind == Kind::Wants ? " missing"
                                                     : count == 1        ? " spare"
                                                                         : " spares");
    s.heading = heading(c, counted);
    s.continued = heading(c, "(continued)");
    out.sections.push_back(std::move(s));
  }
  // Printed only when there are no sections. A chosen checklist that exists always has one, so the
  // last two sentences appear only when all checklists were asked for.
  if (lists.empty())
    out.nothing = only ? "The checklist is no longer there." : "There are no checklists.";
  else if (kind == Kind::Wants)
    out.nothing = "Nothing is missing: every checklist is complete.";
  else
    out.nothing = "No checklist has a spare card.";
  return true;
}

void print_checklists(Kind kind, std::optional<int64_t> only) {
  // The files' records as they were, once the printout has ended.
  const KeptRecord cards(CARDFILE, &NOTES, sizeof NOTES);
  const KeptRecord checklists(WANTLIST, &NUMBERLIST, sizeof NUMBERLIST);
  const KeptRecord wants(WANTS);
  const KeptRecord grades(GRADES);
  Printed printed;
  // Returning here still runs the guards above, so the records are put back after a failed read
  // too.
  if (!read_printed(kind, only, printed)) return;

  platform::Date date = platform::today();
  const std::string title = kind == Kind::Wants ? "HOBBYDEX WANT LIST" : "HOBBYDEX TRADE LIST";
  const std::string counted =
      count_text(printed.count) +
      (kind == Kind::Wants ? (printed.count == 1 ? " number missing" : " numbers missing")
                           : (printed.count == 1 ? " spare card" : " spare cards"));
  // The heads must follow the row widths. In the trade list 6 + 31 columns put "Gr" in column 38
  // of the body, where spare_rows puts the grade after 4 + 2 + 30 + 1.
  const std::string heads = kind == Kind::Wants
                                ? left("No.", 6) + left("Player", 35) + "Price"
                                : left("No.", 6) + left("Player", 31) + left("Gr", 7) +
                                      left("Value", 7) + left("Location", 13) + "Record";
  const std::string rule(kBodyWidth, '-');
  const Band header(
      {
          {78, {{5, title}, {71, "PAGE"}}, "\r\n"},             // 1: page number 76-78
          {77, {{51, cut(counted, 27)}}, "\r\n"},               // 2: date 5-25
          {74, {{5, cut(printed.scope, kBodyWidth)}}, "\r\n"},  // 3
          {74, {{5, printed.grades}}, "\r\n"},                  // 4
          {74, {{5, heads}}, "\r\n"},                           // 5
          {74, {{5, rule}}, "\r\n"},                            // 6
          {0, {}, "\r\n"},                                      // 7
      },
      {page_number_field(1, 76), date_field(2, 5, date)});
  // The fields follow these pointers when a band is printed, so both must be set before
  // section_head and `row` before each line.
  const std::string* head = nullptr;
  const std::string* row = nullptr;
  const Field head_field{1, 5, static_cast<int>(kBodyWidth), [&] { return *head; }};
  // Heading, rule and first row form one band, so the page rule moves them together and no heading
  // is left alone at the foot of a page.
  const Band section_head({{74, {}, "\r\n"}, {74, {{5, rule}}, "\r\n"}, {74, {}, "\r\n"}},
                          {head_field, {3, 5, static_cast<int>(kBodyWidth), [&] { return *row; }}});
  const Band line({{74, {}, "\r\n"}}, {{1, 5, static_cast<int>(kBodyWidth), [&] { return *row; }}});
  const Band blank({{0, {}, "\r\n"}});
  const Band footer = list_footer_band();

  CardReader no_cards;
  const ListSpec spec{.page_length = kPageLength, .header = &header, .footer = &footer};
  print_list(spec, no_cards, [&](ListPrinter& list) {
    if (printed.sections.empty()) {
      row = &printed.nothing;
      list.print(line);
      return;
    }
    bool first = true;
    // With 49 lines used, the blank and the three-line heading band just reach 53. With 50 the
    // heading moves to the next page and the blank is dropped.
    for (const Section& s : printed.sections) {
      // A blank line between checklists, but not where the heading would start the next page.
      if (!first && list.page_lines() + 1 + section_head.line_count() <= kPageLength)
        list.print(blank);
      first = false;
      head = &s.heading;
      row = &s.rows.front();
      list.print(section_head);
      // Starts at 1 because the first row went out with the heading.
      for (size_t i = 1; i < s.rows.size() && list.going(); ++i) {
        row = &s.rows[i];
        // On a full page the row is printed as the third line of a "(continued)" heading band.
        // That band does not fit either, so it opens the next page, and the row appears once.
        if (list.page_lines() + line.line_count() > kPageLength) {
          head = &s.continued;
          list.print(section_head);
        } else {
          list.print(line);
        }
      }
      // The inner loop also ends when the list is stopped; this keeps the next checklist from
      // starting.
      if (!list.going()) return;
    }
  });
}

}  // namespace

// Without a number, every checklist that has something missing is printed.
void print_want_list(std::optional<int64_t> checklist) {
  print_checklists(Kind::Wants, checklist);
}

void print_trade_list(std::optional<int64_t> checklist) {
  print_checklists(Kind::Spares, checklist);
}

}  // namespace reports
