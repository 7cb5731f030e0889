// The import's writing side: the lookup tables as the import holds them (what they have and
// what the file adds), the checked cards on their way to the writer, and the writer that adds
// them all in one transaction, recorded as a batch for an undo.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "commands/import_checklists.h"
#include "commands/import_entries.h"
#include "data/columns.h"
#include "data/files.h"
#include "platform/store/record_queue.h"
#include "platform/store/store.h"

namespace commands {

// The bytes of a text column in its record buffer.
std::string bytes_of(const columns::Column& c);

// What an import of `source` is recorded as: now (local time, as backups take it) and the file.
platform::BatchLog import_batch_log(const std::string& source);

// A lookup table as the import sees it: the entries it has (asked of its key file) and the ones
// to add (each held once).
struct Table {
  const columns::LookupTable* spec;
  bool exists;  // its files are there
  NewEntries added{spec->file->spec().record_size,
                   static_cast<size_t>(spec->fields[spec->key_field].text -
                                       static_cast<char*>(spec->file->record_buffer())),
                   spec->fields[spec->key_field].width};
  columns::LookupAnswers answers{*spec};
  // A category or grade by its name (upper case, without padding): its code's text.
  std::map<std::string, std::string> codes_by_name;

  bool holds(const std::string& key) {
    if (added.holds_key(key)) return true;
    return exists && answers.holds(key, false);
  }
  // Is a record with exactly these bytes in the table?
  bool holds_record(const std::string& record);
  void add(const std::string& record);
  // The entry in the record buffer known by its name, when the table names its entries.
  void add_name();
};

// The good cards as checked (record, note, and for a card that names no record number its place
// among those that do not), on their way from the check to the writer through a temporary file,
// so that memory does not grow with their number.
class CardQueue {
 public:
  platform::RecordQueue& queue() { return queue_; }
  // Why the checked cards could not be kept until the write; empty when they were.
  std::string problem() {
    if (queue_.error() == 0) return "";
    return "the checked cards cannot be kept in a temporary file in " + queue_.directory() + ": " +
           std::strerror(queue_.error());
  }

 private:
  platform::RecordQueue queue_{sizeof SCF::RECORD, sizeof NOTES.bytes};
};

// The cards' writer: a file of its own on CARDFILE's files, with buffers of its own, so that it
// adds the checked cards while the check goes on in CARDFILE's buffers. Its thread's bulk add
// takes the cards of the queue as they come, then, once the check has ended (the queue is
// finished), the new entries of the lookup tables and the checklists and wants, in one
// transaction; a queue abandoned adds nothing. It touches nothing of the check but the lookup
// tables, the checklists and the highest record number, and those only once the queue is
// finished.
class ImportWriter {
 public:
  // `log`: the batch the cards are recorded as, for an undo; `history`: the value history of some
  // of the cards as the file carries it (read once the queue is finished).
  ImportWriter(platform::RecordQueue& queue, std::vector<Table>& tables,
               ChecklistImport& checklists, const int64_t& highest, platform::BatchLog log,
               const std::vector<platform::GivenHistory>& history)
      : queue_(queue),
        tables_(tables),
        checklists_(checklists),
        highest_(highest),
        log_(std::move(log)),
        history_(history) {}
  ~ImportWriter() {
    if (thread_.joinable()) abandon();
  }
  ImportWriter(const ImportWriter&) = delete;
  ImportWriter& operator=(const ImportWriter&) = delete;

  void start();

  // Stops the writer, which rolls back everything it wrote.
  void abandon();

  // The end of the cards: the writer takes the new lookup entries, and the one transaction of
  // both commits.
  bool finish(CardQueue& cards, std::string& error);

 private:
  void write_cards();

  // A card that names no record number gets the next one after the highest of the collection
  // and the file, in its place among such cards: known once the check has ended. On any thread
  // of the bulk add.
  bool number(int64_t place, uint8_t* rec);

  platform::RecordQueue& queue_;
  std::vector<Table>& tables_;
  ChecklistImport& checklists_;
  const int64_t& highest_;
  const platform::BatchLog log_;
  const std::vector<platform::GivenHistory>& history_;
  std::vector<uint8_t> record_ = std::vector<uint8_t>(sizeof SCF::RECORD, ' ');
  std::vector<uint8_t> note_ = std::vector<uint8_t>(sizeof NOTES.bytes, ' ');
  platform::IndexedFile writer_{CARDFILE.spec(), record_.data(), note_.data()};
  std::thread thread_;
  std::string error_;  // the thread's until it is joined
};

}  // namespace commands
