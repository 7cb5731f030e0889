// Test support: the seven files of a collection as tables of their records, the checks that a
// collection is whole (its keys agree with its records), and random cards to fill one with.
// Shared by the crash and fault tests; every function works in the current directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "data/files.h"
#include "platform/store/store.h"
#include "platform/ui/headless.h"

namespace collection {

// A fresh directory for the running test (named for it), the current directory while the object
// lives; removed afterwards unless the test failed, so that its files can be looked at.
class TestDirectory {
 public:
  explicit TestDirectory(const std::string& prefix);
  ~TestDirectory();
  TestDirectory(const TestDirectory&) = delete;
  TestDirectory& operator=(const TestDirectory&) = delete;
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path home_;
  std::filesystem::path dir_;
};

struct FileRef {
  platform::IndexedFile* file;
  void* record;
  size_t record_size;
  void* note;  // null: no note
  size_t note_size;
};

// The seven files in the order the program opens them.
std::vector<FileRef> all_file_refs();
constexpr int kCards = 0;
constexpr int kTeams = 3;
constexpr int kChecklists = 5;
constexpr int kWants = 6;
// Creates the seven files, empty and open; one that cannot be made fails the test (call it under
// ASSERT_NO_FATAL_FAILURE).
void create_all();
void close_all();

// A stored record: its bytes and its note's bytes (empty for a file without a note).
struct Stored {
  std::string record;
  std::string note;
  friend bool operator==(const Stored&, const Stored&) = default;
};
using Table = std::map<int64_t, Stored>;  // record pointer -> record
using Model = std::vector<Table>;         // one table per file, in all_file_refs() order

std::string bytes_of(const void* p, size_t n);
// The record and note buffers of a file as they are now.
Stored current(const FileRef& f);

// Every record of a file, read in record order through the store (a failure is reported to
// GoogleTest).
Table read_all(const FileRef& f);
// Every record of every file (they must be open).
Model read_collection();
// Each key, read in its order through the store and as the key file holds it (read with
// SQLite), gives exactly the records of `records`, in the order their key values imply.
void expect_keys_agree(const FileRef& f, const Table& records);
// Every card of `cards` (CARDFILE open) has a value history whose last row holds the card's
// value: never a value without its history row, never a row without its value. The number of
// rows of those cards.
int64_t expect_history_kept(const Table& cards);
// The record pointers of a table, for failure messages.
std::string describe(const Table& t);

// Runs the start's opening of the collection (on a closed headless screen, so that a stop box
// ends it); the message of the stop box it stopped at, or "" when it opened every file.
std::string start_stops(const platform::HeadlessBackend& screen);

// The names of the files of the current directory, sorted, for failure messages.
std::string listing();
void write_file(const std::string& name, const std::string& bytes);
std::string read_file(const std::string& name);
// Every entry of the current directory and its bytes.
std::map<std::string, std::string> directory_files();

// ---- random cards ----------------------------------------------------------------------------

int64_t between(std::mt19937_64& rng, int64_t low, int64_t high);
// Sets a number field to a value drawn to fit it.
template <class D>
void set(D& field, int64_t scaled) {
  if (!field.set_scaled(scaled)) std::abort();
}
// One field of a card changed to a new random value (key fields among them, so changes move
// entries between places in the key files).
void mutate_card(std::mt19937_64& rng, SCF::Record& r);
// A team name (some with letters beyond ASCII).
std::string random_team_name(std::mt19937_64& rng);
// A note of a few words, sometimes none.
std::string random_note(std::mt19937_64& rng);
SCF::Record new_card(std::mt19937_64& rng, int64_t record_number);
// The bytes of a note holding `text`.
std::string card_note(const std::string& text);
int64_t record_number_of(const Stored& card);
int64_t highest_record_number(const Table& cards);

// ---- random checklists and wants --------------------------------------------------------------

// A write to the checklists' files, chosen at random for what `model` holds: a checklist added
// (its number one more than the highest, its name made from that number, so that its two
// unique keys never clash), changed (its set, target or number list; its keys kept) or
// deleted; a want added for a card number its checklist has no want for yet, its player or
// price changed, or deleted.
enum class StepKind : uint8_t { Add, Change, Delete };
struct FileStep {
  int file;  // kChecklists or kWants
  StepKind kind;
  int64_t rid;  // the record changed or deleted
  Stored after;
};
FileStep checklist_step(std::mt19937_64& rng, const Model& model);

}  // namespace collection
