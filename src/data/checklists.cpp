/*
 * Works out how far the cards cover each checklist, in steps that the caller joins:
 * read_checklists() and read_grade_order() fetch the lists and the ranking, read_copies() gathers
 * the cards of each list's set, and progress() matches and ranks them in memory. The readers scan
 * through shared record buffers, so what is wanted later is copied out before the next read.
 * Failures stay in the store's error state, to be checked after each read.
 */
#include "data/checklists.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <unordered_map>

#include "data/files.h"
#include "data/query.h"
#include "platform/ui/entry_field.h"

namespace checklist {

namespace {

using Set = std::tuple<std::string, std::string, int64_t>;  // category, company, year

}  // namespace

Checklist checklist_in_buffers() {
  // Each text made whole before it is kept (an assignment from the view draws a false
  // -Wrestrict from GCC 12 once inlined).
  Checklist c;
  c.number = WNL::CHECKLISTNUMBER.value();
  c.name = std::string(WNL::CHECKLISTNAME.trimmed());
  c.category = std::string(WNL::CATEGORY.trimmed());
  c.company = std::string(WNL::COMPANY.trimmed());
  c.year = WNL::YEAR.value();
  c.target = std::string(WNL::TARGETGRADE.trimmed());
  c.list_text = std::string(NUMBERLIST.trimmed());
  c.list = parse_number_list(c.list_text);
  return c;
}

std::vector<Checklist> read_checklists() {
  std::vector<Checklist> out;
  if (!WANTLIST.is_open()) {
    // Clears an error left by an earlier call, since callers test the state next.
    platform::set_store_error(platform::StoreError::kOk);
    return out;
  }
  WANTLIST.scan(WNL::NAMEKEY, [&] {
    if (WNL::CHECKLISTNUMBER.value() != kGradeOrderRecord) out.push_back(checklist_in_buffers());
    return true;
  });
  return out;
}

// Goes through grade_order_of_note(), so the note is stored upper-cased and without repeats. A
// code with a blank inside would become two.
std::string grade_order_note(const std::vector<std::string>& codes) {
  std::string note;
  for (const std::string& code : grade_order_of_note([&] {
         std::string all;
         for (const std::string& c : codes) all += c + " ";
         return all;
       }())) {
    if (!note.empty()) note += ' ';
    note += code;
  }
  return note;
}

std::vector<std::string> grade_order_of_note(std::string_view cp437) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  std::string code;
  auto flush = [&] {
    if (!code.empty() && seen.insert(code).second) out.push_back(code);
    code.clear();
  };
  for (const char c : cp437) {
    // Compared as unsigned: code page 437 letters above 127 would be negative in a signed char and
    // pass for blanks.
    if (static_cast<unsigned char>(c) <= ' ' || c == ',')
      flush();
    else
      code += static_cast<char>(platform::to_upper_cp437(static_cast<uint8_t>(c)));
  }
  flush();
  return out;
}

bool has_grade_order() {
  bool found = false;
  if (!WANTLIST.is_open()) return false;
  // Looks at the first record by number and leaves it in the buffers, where read_grade_order()
  // then finds NUMBERLIST.
  WANTLIST.scan(WNL::NUMBERKEY, [&] {
    found = WNL::CHECKLISTNUMBER.value() == kGradeOrderRecord;
    return false;
  });
  return found;
}

std::vector<std::string> read_grade_order() {
  if (has_grade_order()) return grade_order_of_note(NUMBERLIST.trimmed());
  // A failed scan also gives false above and must not pass for a collection without its own order.
  if (platform::error_code() != platform::StoreError::kOk) return {};
  std::vector<std::string> out;
  GRADES.scan(GRA::CODES, [&] {
    out.emplace_back(GRA::GRADECODE.trimmed());
    return true;
  });
  return out;
}

// Adding size before dividing by twice size rounds the half up: 1 of 8 gives (200 + 8) / 16 = 13.
int64_t per_cent_owned(size_t owned, size_t size) {
  return size == 0 ? 0 : static_cast<int64_t>((owned * 200 + size) / (size * 2));
}

std::string owned_line(const Checklist& list, const Progress& p) {
  return list.name + ": " + std::to_string(p.owned) + " of " + std::to_string(p.size()) +
         " owned (" + std::to_string(per_cent_owned(p.owned, p.size())) + "%)";
}

Progress progress(const Checklist& list, const std::vector<Copy>& copies,
                  const std::vector<std::string>& grade_order) {
  Progress p;
  p.numbers.reserve(list.list.numbers.size());
  std::unordered_map<std::string, size_t> at;
  for (const std::string& n : list.list.numbers) {
    at.emplace(n, p.numbers.size());
    p.numbers.push_back({n, {}, false});
  }
  for (const Copy& c : copies)
    if (auto it = at.find(c.number); it != at.end()) p.numbers[it->second].copies.push_back(c);

  // A grade's place in the order; one not in it comes after all of them.
  auto rank = [&](const std::string& grade) {
    return static_cast<size_t>(std::find(grade_order.begin(), grade_order.end(), grade) -
                               grade_order.begin());
  };
  const size_t target = rank(list.target);
  for (NumberState& n : p.numbers) {
    if (n.copies.empty()) continue;
    // Record pointers settle ties, since std::sort keeps no order among equals.
    std::sort(n.copies.begin(), n.copies.end(), [&](const Copy& a, const Copy& b) {
      const size_t ra = rank(a.grade), rb = rank(b.grade);
      return ra != rb ? ra < rb : a.card < b.card;
    });
    const size_t best = rank(n.copies.front().grade);
    // With M NM EX VG and target NM (1), a best of EX (2) is below and M (0) is not. The first
    // test catches an unlisted grade when the target is unlisted too, as both then rank 4.
    n.below_target = !list.target.empty() && (best == grade_order.size() || best > target);
    ++p.owned;
    p.spares += n.spares();
  }
  return p;
}

std::map<int64_t, std::vector<Copy>> read_copies(const std::vector<Checklist>& lists) {
  std::map<int64_t, std::vector<Copy>> out;
  std::map<Set, std::vector<int64_t>> lists_of_set;
  for (const Checklist& c : lists) {
    // Gives a list without cards an empty entry, so callers can use at().
    out[c.number];
    lists_of_set[{c.category, c.company, c.year}].push_back(c.number);
  }
  platform::set_store_error(platform::StoreError::kOk);
  // Each set's cards are a stretch of the company key (company, year, category, number).
  for (const auto& [set, numbers] : lists_of_set) {
    // Fills the three leading key parts for the scan. A year that the card's field cannot hold
    // skips the set, and its lists stay without copies.
    CARDFILE.clear();
    SCF::ISSUECOMPANY = std::get<1>(set);
    SCF::CATEGORY = std::get<0>(set);
    // The checklist's fields are as wide as the card's.
    if (!SCF::ISSUEYEAR.set_scaled(std::get<2>(set))) continue;
    CARDFILE.scan_prefix(SCF::COMPANY, 3, [&, &numbers = numbers] {
      const Copy copy{query::card_number_key(SCF::CARDNUMBER.trimmed()),
                      std::string(SCF::CARDGRADE.trimmed()), CARDFILE.pointer()};
      for (const int64_t number : numbers) out[number].push_back(copy);
      return true;
    });
    if (platform::error_code() != platform::StoreError::kOk) return out;
  }
  return out;
}

}  // namespace checklist
