// The last import undone: the batch CARDFILE keeps of it (see data/files.h) names each card it
// added with the card's digest as imported, and the lookup entries (and checklists) it added.
//
// The undo is refused, and nothing written, when a card of the batch is no longer there or is not
// as the import left it (its digest differs): the cards are named, at most
// ImportProblems::kProblemsShown of them. Otherwise the cards, their notes, the batch and the
// lookup entries it added that no other card uses go in one transaction across the files. The
// checklists and wants the import added are kept: wants may have been added to them since.
#include "commands/import_undo.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "commands/collection.h"
#include "commands/command_line.h"
#include "commands/import_problems.h"
#include "data/columns.h"
#include "data/files.h"
#include "platform/store/store.h"
#include "platform/ui/cp437.h"

namespace commands {

namespace {

const std::string kNothing = "nothing undone: ";

// A code page 437 value as UTF-8 for a message.
std::string shown(const std::string& cp437) {
  return platform::cp437_to_utf8(cp437);
}

std::string trimmed(const char* bytes, size_t width) {
  size_t n = width;
  while (n > 0 && bytes[n - 1] == ' ') --n;
  return std::string(bytes, n);
}

// The index among CARDFILE's fields of the card column `column`.
int card_field(size_t column) {
  const std::string_view name = columns::card_columns()[column].name;
  const auto& fields = CARDFILE.spec().fields;
  for (size_t i = 0; i < fields.size(); ++i)
    if (name == fields[i].name) return static_cast<int>(i);
  return -1;
}

bool open_collection(std::string& error) {
  for (platform::IndexedFile* f : collection_files()) {
    f->open();
    if (platform::error_code() == platform::StoreError::kRebuildKeys) f->rebuild_keys();
    // A collection of an earlier version may lack the checklists' files: there is nothing of
    // them to undo.
    if (platform::error_code() == platform::StoreError::kFileNotFound && f != &CARDFILE) continue;
    if (platform::error_code() != platform::StoreError::kOk) {
      error = store_failure(*f);
      return false;
    }
  }
  return true;
}

// The cards of the batch that are gone or not as the import left them, each as a line.
std::vector<std::string> changed_cards(const platform::Batch& batch, std::string& error) {
  std::vector<std::string> told;
  for (const platform::Batch::Record& r : batch.records) {
    CARDFILE.read_by_pointer(r.pointer);
    const int code = platform::error_code();
    if (code == platform::StoreError::kRecordNotFound) {
      told.push_back("card " + std::to_string(r.name) + " is no longer in the collection");
    } else if (code != platform::StoreError::kOk) {
      error = store_failure(CARDFILE);
      return {};
    } else if (CARDFILE.record_digest() != r.digest) {
      told.push_back("card " + std::to_string(r.name) + " was changed after the import");
    }
  }
  return told;
}

// A lookup entry the import added, and whether a card outside the batch uses its value.
struct Added {
  const columns::LookupTable* table;
  platform::RecordPointer pointer;
  std::string value;  // code page 437, without its padding
};

bool used_by_other_cards(const Added& a, const std::set<platform::RecordPointer>& batch_cards,
                         std::string& error) {
  platform::Predicate p;
  p.kind = platform::Predicate::Kind::Compare;
  p.operand.field = card_field(a.table->card_column);
  p.comparison = platform::Comparison::Equal;
  p.text = a.value;
  platform::Found found;
  CARDFILE.find(p, {}, {}, found);
  if (platform::error_code() != platform::StoreError::kOk) {
    error = store_failure(CARDFILE);
    return true;
  }
  return std::any_of(found.pointers.begin(), found.pointers.end(),
                     [&](platform::RecordPointer c) { return batch_cards.count(c) == 0; });
}

}  // namespace

int undo_last_import() {
  std::string error;
  if (!open_collection(error)) {
    close_collection();
    return failure(kNothing + error);
  }
  platform::Batch batch;
  if (!CARDFILE.last_batch(batch)) {
    const bool failed = platform::error_code() != platform::StoreError::kOk;
    error = failed ? store_failure(CARDFILE) : "";
    close_collection();
    return failure(failed ? kNothing + error : "no import to undo: the collection keeps none");
  }
  const std::string what = "the import of " + batch.source + " (" + batch.made + ")";

  const std::vector<std::string> changed = changed_cards(batch, error);
  if (!error.empty() || !changed.empty()) {
    close_collection();
    if (!error.empty()) return failure(kNothing + error);
    const size_t shown_lines = std::min(changed.size(), ImportProblems::kProblemsShown);
    for (size_t i = 0; i < shown_lines; ++i)
      std::fprintf(stderr, "hobbydex: %s\n", changed[i].c_str());
    if (changed.size() > shown_lines)
      std::fprintf(stderr, "hobbydex: ... and %zu more\n", changed.size() - shown_lines);
    const bool one = changed.size() == 1;
    return failure(kNothing + std::to_string(changed.size()) + (one ? " card of " : " cards of ") +
                   what +
                   (one ? " is not as the import left it" : " are not as the import left them"));
  }

  // The lookup entries it added that are still there and that no card left uses.
  std::set<platform::RecordPointer> batch_cards;
  std::vector<platform::RecordPointer> cards;
  for (const platform::Batch::Record& r : batch.records) {
    batch_cards.insert(r.pointer);
    cards.push_back(r.pointer);
  }
  std::vector<Added> unused;
  for (const platform::Batch::Other& o : batch.others) {
    for (const columns::LookupTable& t : columns::lookup_tables()) {
      if (t.file->name() != o.file || !t.file->is_open()) continue;
      t.file->read_by_pointer(o.pointer);
      if (platform::error_code() == platform::StoreError::kRecordNotFound) continue;
      if (platform::error_code() != platform::StoreError::kOk) {
        error = store_failure(*t.file);
        break;
      }
      const columns::Column& key = t.fields[t.key_field];
      Added a{&t, o.pointer, trimmed(key.text, key.width)};
      if (!used_by_other_cards(a, batch_cards, error)) unused.push_back(std::move(a));
    }
    if (!error.empty()) break;
  }
  if (!error.empty()) {
    close_collection();
    return failure(kNothing + error);
  }

  std::vector<platform::IndexedFile::BulkRemove> with;
  for (const columns::LookupTable& t : columns::lookup_tables()) {
    platform::IndexedFile::BulkRemove r{t.file, {}};
    for (const Added& a : unused)
      if (a.table == &t) r.pointers.push_back(a.pointer);
    if (!r.pointers.empty()) with.push_back(std::move(r));
  }
  CARDFILE.remove_batch(batch.number, cards, with);
  if (platform::error_code() != platform::StoreError::kOk) {
    error = store_failure(CARDFILE);
    close_collection();
    return failure(kNothing + error);
  }
  close_collection();

  std::printf("%zu %s removed: %s undone\n", cards.size(), cards.size() == 1 ? "card" : "cards",
              what.c_str());
  if (!unused.empty()) {
    std::string list;
    const size_t named = std::min(unused.size(), ImportProblems::kProblemsShown);
    for (size_t i = 0; i < named; ++i) {
      if (!list.empty()) list += ", ";
      list += unused[i].table->file->name() + " \"" + shown(unused[i].value) + "\"";
    }
    if (unused.size() > named) list += " and " + std::to_string(unused.size() - named) + " more";
    std::printf("%zu lookup %s removed: %s\n", unused.size(),
                unused.size() == 1 ? "entry" : "entries", list.c_str());
  }
  return kSuccess;
}

}  // namespace commands
