/*
 * Compares the screens passed to note with the data files on disk and with the screen before, and
 * collects what does not agree. From one screen to the next it keeps the highlighted row, whether
 * a lookup table was picking a value for a card form, and the file contents from when a form
 * opened. With the last key read, these tell what the next screen should show: the form of that
 * row, the value picked from it, or an unchanged file after a cancel. The printer's file is
 * checked as it grows. Problems go through report, which keeps the first of each kind.
 */
#include "watch.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

#include "compare.h"
#include "data/files.h"
#include "files.h"
#include "platform/ui/cp437.h"
#include "platform/ui/keys.h"
#include "platform/ui/picture.h"
#include "platform/ui/types.h"

namespace fuzz {

using namespace platform;

// Turns the grid into UTF-8 rows, runs the checks, then records which known screens are in sight
// and any stop message.
void Watch::note(const Grid& grid) {
  std::vector<std::string> rows;
  std::string all;
  for (int r = 1; r <= kScreenRows; ++r) {
    rows.push_back(grid_row(grid, r));
    // The line break after each row keeps a text searched for anywhere from matching across the
    // end of one row and the start of the next.
    all += rows.back() + "\n";
  }
  // A text at a position: the row's UTF-8 from that column on starts with it.
  const At at = [&](const Shown& t) {
    if (t.row == 0) return all.find(t.text) != std::string::npos;
    const std::string& row = rows[static_cast<size_t>(t.row - 1)];
    size_t byte = 0;
    // Steps over one character per column, since a column can take several bytes: after two "─" of
    // 3 bytes each, column 3 starts at byte 6. The limit keeps byte within the row, as compare
    // throws for a start past the end.
    for (int c = 1; c < t.col && byte < row.size(); ++c) {
      ++byte;
      while (byte < row.size() && (static_cast<uint8_t>(row[byte]) & 0xC0) == 0x80) ++byte;
    }
    return row.compare(byte, t.text.size(), t.text) == 0;
  };
  // 0xC9 is the double top left corner in code page 437. The grid counts from 0, so row 10, column
  // 16 is read at [9][15].
  const bool stopped = grid[kStopRow - 1][kStopCol - 1].ch == 0xC9 &&
                       rows[kStopRow - 1].find(" STOPPED ") != std::string::npos;
  // The list whose bar the screen before showed, and the key read since.
  const ListScreen* bar_list = std::exchange(bar_list_, nullptr);
  // Taking the values out also clears the members, so a highlighted row is judged against the very
  // next screen only. check_lists fills them again if this screen shows a bar.
  const std::string bar_row = std::exchange(bar_row_, {});
  const bool picking = std::exchange(picking_, false);
  // Under a stop box the screen checks are skipped, but the printout is still checked and the
  // message recorded.
  if (!stopped) {
    check_opened_form(grid, all, at, bar_list, bar_row);
    if (picking && last_key_ == kEnter) check_pick(grid, all, at, bar_list, bar_row);
    check_sessions(grid, all, at);
    check_counter(grid, all);
    check_lists(grid, all, at);
  }
  check_printout();
  // Locked only now because report, called by the checks above, locks mu_ itself.
  std::lock_guard lock(mu_);
  for (const ScreenSign& s : screen_signs())
    if (std::all_of(s.texts.begin(), s.texts.end(), at)) seen_.insert(s.name);
  if (stopped) {
    // The index counts from 0, so kStopRow + 1 is 11, the message on screen row 12.
    const std::string& message = rows[kStopRow + 1];
    // The box can stay for several screens; a message equal to the last one is not added again.
    if (stops_.empty() || stops_.back() != message) stops_.push_back(message);
  }
}

void Watch::check_counter(const Grid& grid, const std::string& screen) {
  auto text = [&](int row, int col, int length) {
    std::string cp;
    for (int c = col; c < col + length; ++c) cp += static_cast<char>(grid[row - 1][c - 1].ch);
    return cp;
  };
  // The label fills columns 48 to 67, the number 68 to 73, and the bracket closes at 74. If any of
  // this is missing, the title is covered or not fully drawn, and there is nothing to compare.
  if (text(5, 6, 25) != "VIEW CARDS BY PLAYER NAME" || text(5, 48, 20) != "Cards in file is...[" ||
      text(5, 74, 1) != "]")
    return;
  const std::string shown = text(5, 68, 6);
  const int64_t cards = cards_on_disk(dir_);
  if (shown == format_number(cards, 0, kCounterPicture)) return;
  report("the counter", "NAMEVIEW shows [" + shown + "] cards while the file holds " +
                            std::to_string(cards) + "\n" + screen);
}

// Checks that a form just opened shows the record whose row was highlighted on the screen before.
void Watch::check_opened_form(const Grid& grid, const std::string& screen, const At& at,
                              const ListScreen* list, const std::string& bar_row) {
  if (!list) return;
  for (const FormScreen& form : form_screens()) {
    if (list->name != std::string_view(form.list)) continue;
    if (!std::all_of(form.signs.begin(), form.signs.end(), at)) continue;
    std::string message;
    for (const Cell& c : grid[form.message_row - 1]) message += static_cast<char>(c.ch);
    // Only a form announcing a change or a delete shows a stored record; with any other message it
    // is passed over.
    if (message.find("Record will be Changed") == std::string::npos &&
        message.find("Press Enter to Delete") == std::string::npos)
      continue;
    ++lists_checked_[std::string(form.list) + " form"];
    auto text = [&](int row, int col, size_t length) {
      std::string cp;
      for (size_t i = 0; i < length; ++i)
        cp += static_cast<char>(grid[row - 1][col - 1 + static_cast<int>(i)].ch);
      return cp;
    };
    // The record the form shows, as the list would show it.
    std::vector<uint8_t> record(list->spec().record_size, ' ');
    // Other kinds stay blank in this record. It is used only for the lookup forms, whose fields
    // are all text.
    for (const FormField& f : form.fields)
      if (f.shows == Shows::kText) {
        const std::string t = text(f.row, f.col, f.width);
        std::memcpy(record.data() + f.offset, t.data(), f.width);
      }
    std::string problem;
    if (form.numbered) {
      // Numbers are compared as the stored card shows them.
      const std::string rin = text(23, 65, 6);
      // Picks out the digits and skips blanks and separators, so "1,234" gives 1234.
      int64_t number = 0;
      for (char c : rin)
        if (c >= '0' && c <= '9') number = number * 10 + (c - '0');
      const auto disk = records_on_disk(dir_, cardfile_spec());
      const DiskRecord* card = nullptr;
      if (disk)
        for (const DiskRecord& r : *disk)
          if (packed_decode(r.bytes.data() + offsetof(SCF::Record, RECORDNUMBER), 3) == number)
            card = &r;
      if (!card) {
        problem = "the form shows record number " + rin + ", which the file does not hold";
      } else {
        // Every field that differs is added to the problem, with the text it should have shown.
        for (const FormField& f : form.fields)
          if (text(f.row, f.col, shown_field(f, card->bytes.data()).size()) !=
              shown_field(f, card->bytes.data()))
            problem += " [" + cp437_to_utf8(shown_field(f, card->bytes.data())) + "]";
        const std::string note = note_on_disk(dir_, card->pointer);
        // The note is one run of text cut into lines of kNoteLineWidth: line l starts at l *
        // kNoteLineWidth and is shown on screen row 18 + l.
        for (int l = 0; l < kNoteLines; ++l)
          if (text(18 + l, 25, kNoteLineWidth) !=
              note.substr(static_cast<size_t>(l * kNoteLineWidth), kNoteLineWidth))
            problem += " [note line " + std::to_string(l + 1) + "]";
        if (!problem.empty()) problem = "the form does not show the stored card:" + problem;
        // Compared with the bar only once the form matches its stored card, so a badly shown card
        // and a wrongly chosen one are reported as different problems.
        if (problem.empty() && shown_row(*list, card->bytes.data()) != bar_row)
          problem =
              "the form shows another card than the bar's row [" + cp437_to_utf8(bar_row) + "]";
      }
    } else if (shown_row(*list, record.data()) != bar_row) {
      problem = "the form shows another record than the bar's row [" + cp437_to_utf8(bar_row) + "]";
    }
    if (!problem.empty()) report(std::string(form.list) + " form", problem + "\n" + screen);
    return;
  }
}

// After Enter on a lookup table opened over a card form, the form must show the value from the
// highlighted row. For GRADES that is 2 characters from position 12 of the row, expected at row 8,
// columns 72 and 73.
void Watch::check_pick(const Grid& grid, const std::string& screen, const At& at,
                       const ListScreen* list, const std::string& bar_row) {
  if (!list || list->pick_into.width == 0) return;
  if (!std::any_of(kCardForms.begin(), kCardForms.end(), at)) return;
  // This includes the list itself: while a lookup table is still in sight, the pick is not judged.
  for (const ListScreen& other : list_screens())
    if (other.pick_into.width > 0 && std::all_of(other.signs.begin(), other.signs.end(), at))
      return;
  const ListScreen::Pick& p = list->pick_into;
  std::string shown;
  for (size_t i = 0; i < p.width; ++i)
    shown += static_cast<char>(grid[p.row - 1][p.col - 1 + static_cast<int>(i)].ch);
  ++lists_checked_[std::string(list->name) + " pick"];
  if (shown != bar_row.substr(p.from, p.width))
    report(std::string(list->name) + " pick",
           "the card form shows [" + cp437_to_utf8(shown) + "] after [" +
               cp437_to_utf8(bar_row.substr(p.from, p.width)) + "] was picked from " + list->name +
               "\n" + screen);
}

// Keeps the file contents from when each form opened and compares them when it is left by
// cancelling.
void Watch::check_sessions(const Grid& grid, const std::string& screen, const At& at) {
  for (const FormSession& f : form_sessions()) {
    const bool open = std::any_of(f.open.begin(), f.open.end(), at);
    const std::string_view request = open ? request_shown(grid, f.message_row) : "";
    auto it = sessions_.find(f.name);
    // A new request on the message line starts a fresh snapshot, so records saved earlier in the
    // same form are not blamed on a later Esc. An empty request keeps the old one.
    if (open && (it == sessions_.end() || (!request.empty() && request != it->second.request))) {
      sessions_[f.name] = {file_contents(dir_, f.spec(), f.notes), std::string(request)};
    } else if (!open && it != sessions_.end()) {
      // Other keys may save, so after them the session is dropped without a comparison.
      if (last_key_ == kEsc || last_key_ == kCtrlEsc) {
        ++lists_checked_[std::string(f.name) + " left"];
        const std::string now = file_contents(dir_, f.spec(), f.notes);
        if (now != it->second.contents)
          report(std::string(f.name) + " left",
                 std::string(f.name) + " left with " + key_name(last_key_) + " has written to " +
                     f.spec().name + ":\n" + lines_changed(it->second.contents, now) + screen);
      }
      sessions_.erase(it);
    }
  }
}

// Gives the key values a filtered list may show. No value means there is nothing to hold the rows
// to: the list has no title field, or the field is blank. An empty set is different: a category is
// named, but no record with that name was found.
std::optional<std::set<std::string>> Watch::title_groups(const ListScreen& list, const Grid& grid) {
  const ListScreen::Title& t = list.title;
  if (t.width == 0) return std::nullopt;
  std::string shown;
  for (int i = 0; i < t.width; ++i) shown += static_cast<char>(grid[t.row - 1][t.col - 1 + i].ch);
  if (shown.find_first_not_of(' ') == std::string::npos) return std::nullopt;
  if (!t.names_category) return std::set<std::string>{shown};
  std::set<std::string> codes;
  // Categories may share a name, so the codes of all that match are collected.
  if (const auto categories = records_on_disk(dir_, category_spec()))
    for (const DiskRecord& c : *categories)
      if (std::memcmp(c.bytes.data() + offsetof(CAT::Record, CATEGORIES), shown.data(), 15) == 0)
        codes.insert(std::string(1, static_cast<char>(c.bytes[offsetof(CAT::Record, CATCODE)])));
  return codes;
}

void Watch::check_lists(const Grid& grid, const std::string& screen, const At& at) {
  for (const ListScreen& list : list_screens()) {
    if (!std::all_of(list.signs.begin(), list.signs.end(), at)) continue;
    if (std::any_of(list.covering.begin(), list.covering.end(), at)) continue;
    const bool over = std::any_of(list.over.begin(), list.over.end(), at);
    ++lists_checked_[list.name];
    const auto disk = records_on_disk(dir_, list.spec());
    std::string bar_row;
    const std::optional<std::set<std::string>> groups = title_groups(list, grid);
    // (The bar row is remembered only where the list has nothing open over it.)
    std::string problem = disk ? list_problem(list, grid, *disk, over, over ? nullptr : &bar_row,
                                              groups ? &*groups : nullptr)
                               : std::string(list.spec().name) + ".DAT cannot be read";
    // The pointer outlives this call because list_screens returns a static table. If two lists
    // give a bar row, the later one in the table is kept.
    if (!bar_row.empty()) {
      bar_list_ = &list;
      bar_row_ = bar_row;
      // A lookup table over a card form is picking a value for it.
      picking_ = list.pick_into.width > 0 && std::any_of(kCardForms.begin(), kCardForms.end(), at);
    }
    if (problem.empty()) continue;
    report(list.name, std::string(list.name) + " shows " + problem + "\n" + screen);
  }
}

// Checks the totals of each collection list printed since the last look against the card file as
// it is now.
void Watch::check_printout() {
  std::error_code ec;
  const auto size = std::filesystem::file_size(dir_ / kPrinterFile, ec);
  // Without a file, or with its size unchanged, there is nothing new to read.
  if (ec || size == printed_size_) return;
  printed_size_ = size;
  std::ifstream in(dir_ / kPrinterFile, std::ios::binary);
  const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  constexpr std::string_view kCards = "Total Cards in Collection is";
  constexpr std::string_view kValue = "Total Value of Collection is";
  for (size_t at = printed.find(kCards, printed_checked_); at != std::string::npos;
       at = printed.find(kCards, at + 1)) {
    // Moving past this match means each total is checked once, before later changes to the cards
    // make it out of date.
    printed_checked_ = at + 1;
    ++lists_checked_["CARDLIST totals"];
    const std::string cards = printed_after(printed, at, kCards);
    const std::string value = printed_after(printed, at, kValue);
    const auto disk = records_on_disk(dir_, cardfile_spec());
    if (!disk) return report("CARDLIST", "CARDFILE.DAT cannot be read");
    int64_t sum = 0;
    for (const DiskRecord& r : *disk)
      sum += packed_decode(r.bytes.data() + offsetof(SCF::Record, VALUE), SCF::VALUE.kBytes);
    const std::string want_cards =
        format_number(static_cast<int64_t>(disk->size()), 0, kCountPicture);
    // The sum is in hundredths: 123456 gives 1,234.56.
    const std::string want_value = format_number(sum, 2, kMoneyPicture);
    auto trimmed = [](std::string t) { return t.erase(0, t.find_first_not_of(' ')); };
    if (cards != trimmed(want_cards) || value != trimmed(want_value))
      report("CARDLIST", "the collection list prints " + cards + " cards worth " + value +
                             "; the file holds " + std::to_string(disk->size()) + " cards worth " +
                             want_value);
  }
}

// Locks mu_, so a caller must not hold it. A kind already reported is dropped, which keeps one
// lasting mismatch from filling the list on every screen.
void Watch::report(const std::string& kind, std::string problem) {
  std::lock_guard lock(mu_);
  if (reported_.insert(kind).second) screen_problems_.push_back(std::move(problem));
}

}  // namespace fuzz
