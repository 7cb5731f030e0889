/*
 * Adds the checked cards, the new lookup entries and the checklists to the collection in one bulk
 * add. start() opens the writer and tries to run write_cards() on a thread, which takes cards from
 * the queue while they are still being checked. finish() or abandon() must mark the queue's end
 * before joining, since the thread waits on it. error_ is read only after that join.
 */
#include "commands/import_writer.h"

#include <cstdio>
#include <ctime>

#include "commands/collection.h"
#include "data/backup.h"

namespace commands {

std::string bytes_of(const columns::Column& c) {
  return std::string(c.text, c.width);
}

platform::BatchLog import_batch_log(const std::string& source) {
  const std::tm t = backup_now();
  char text[80];
  // tm_year counts from 1900 and tm_mon from 0, so 124, 2, 5 is written as 2024-03-05.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return {text, source};
}

// ---- Table ----

bool Table::holds_record(const std::string& record) {
  if (added.holds_record(record)) return true;
  if (!exists) return false;
  const size_t size = spec->file->spec().record_size;
  auto* buffer = static_cast<char*>(spec->file->record_buffer());
  // The key is looked up from the file's own buffer, so the record goes there first. Each
  // read_next() then overwrites it, which is why the key is kept as a copy.
  std::memcpy(buffer, record.data(), size);
  spec->file->set_at_value(spec->key);
  const std::string key = bytes_of(spec->fields[spec->key_field]);
  while (!spec->file->eof()) {
    spec->file->read_next();
    if (platform::error_code() != platform::StoreError::kOk) break;
    // Several entries may share a key: the search goes on through them and ends at the first other
    // key.
    if (bytes_of(spec->fields[spec->key_field]) != key) break;
    if (std::string(buffer, size) == record) return true;
  }
  return false;
}

void Table::add(const std::string& record) {
  // add_name() reads its columns from this buffer, so the copy must come before it.
  std::memcpy(spec->file->record_buffer(), record.data(), record.size());
  added.add(record);
  add_name();
}

void Table::add_name() {
  if (spec->fields.size() < 2) return;
  std::string name = bytes_of(spec->fields[0]);
  // A name of blanks only gives npos, and npos + 1 is 0, so it becomes empty.
  name.erase(name.find_last_not_of(' ') + 1);
  // emplace keeps the code of the first entry when a name comes twice.
  codes_by_name.emplace(name, columns::value_text(spec->fields[spec->key_field]));
}

// ---- ImportWriter ----

void ImportWriter::start() {
  writer_.open();
  if (platform::error_code() != platform::StoreError::kOk) {
    error_ = writer_.name() + ": " + platform::error_text();
    return;
  }
  try {
    thread_ = std::thread([this] { write_cards(); });
  } catch (...) {
    // No thread: finish() writes the cards once they are checked.
  }
}

void ImportWriter::abandon() {
  // Before the join: number() may be waiting for the queue's end, and the join would then never
  // return.
  queue_.abandon();
  if (thread_.joinable()) thread_.join();
  writer_.close();
}

bool ImportWriter::finish(CardQueue& cards, std::string& error) {
  queue_.finish();
  if (thread_.joinable())
    thread_.join();
  else
    write_cards();  // no thread could be had: the cards are written now
  writer_.close();
  // A temporary file that failed is the cause of whatever the writer met then (it was given
  // no more cards): it is told, not a file of the collection.
  if (queue_.error() != 0)
    error_ = cards.problem();
  else if (error_.empty() && !queue_.complete())
    error_ =
        "the checked cards could not be read back from a temporary file in " + queue_.directory();
  error = error_;
  return error.empty();
}

void ImportWriter::write_cards() {
  if (!error_.empty()) return;  // the writer could not be opened
  std::vector<platform::IndexedFile::BulkAdd> with;
  for (Table& t : tables_) {
    // Each call puts one new entry in the table's record buffer; false ends the table. The lambda
    // keeps its own position between calls.
    with.push_back({t.spec->file, [&t, entry = size_t{0}]() mutable {
                      if (entry == t.added.size()) return false;
                      const std::string_view record = t.added.record(entry++);
                      std::memcpy(t.spec->file->record_buffer(), record.data(), record.size());
                      return true;
                    }});
  }
  for (platform::IndexedFile::BulkAdd& a : checklists_.additions()) with.push_back(std::move(a));
  writer_.add_all(
      queue_, [this](int64_t place, uint8_t* rec, uint8_t*) { return number(place, rec); }, with,
      log_, history_);
  if (platform::error_code() != platform::StoreError::kOk) error_ = store_failure(writer_);
}

bool ImportWriter::number(int64_t place, uint8_t* rec) {
  if (place == 0) return true;
  if (!queue_.wait_end()) return false;  // abandoned
  const platform::FieldSpec& field = writer_.spec().fields[columns::kRecordNumberColumn];
  // With a highest number of 120, the card at place 3 gets 123. Place 0 marks a card that has its
  // own number.
  platform::packed_encode(highest_ + place, rec + field.offset, static_cast<int>(field.width));
  return true;
}

}  // namespace commands
