// Record pointers written by another tool: rowids beyond 32 bits, the largest rowid there is,
// and rowids of 0 and below, which mean "no record" to the program.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platform/store/store.h"
#include "platform/ui/types.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

struct Row {
  String<8> name;
};
using Note = String<8>;

const FileSpec kBox{
    "BOX", sizeof(Row), {{"NAME", 0, 8, FieldKind::Text}}, {{"BYNAME", {0}, true}}, sizeof(Note)};

constexpr int64_t kFar = (int64_t{1} << 32) + 1;  // aliases rowid 1 in 32 bits
constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();

// Runs SQL on a file as a user of the sqlite3 tool would.
void sql_on(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
      << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(db);
}

// rowid -> NAME of every row of a data file, or rowid -> note of a note file.
std::map<int64_t, std::string> rows_of(const std::string& file, const char* query) {
  std::map<int64_t, std::string> out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, query, -1, &s, nullptr) == SQLITE_OK)
      while (sqlite3_step(s) == SQLITE_ROW)
        out[sqlite3_column_int64(s, 0)] = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return out;
}
std::map<int64_t, std::string> records() {
  return rows_of("BOX.DAT", "SELECT rid, NAME FROM records");
}
std::map<int64_t, std::string> notes() {
  return rows_of("BOX.MEM", "SELECT rid, note FROM notes");
}

class Pointers : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "pointertest.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
    file.create();
    ASSERT_EQ(error_code(), 0) << error_text();
    add("NEAR", "NOTE1");
  }
  void TearDown() override {
    file.close();
    fs::current_path(old_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  RecordPointer add(const char* name, const char* text) {
    r.name = name;
    n = text;
    file.add();
    EXPECT_EQ(error_code(), 0) << error_text();
    return file.pointer();
  }
  // Opens again after outside edits, rebuilding the keys when asked to, as the start does.
  void reopen() {
    file.close();
    file.open();
    if (error_code() == StoreError::kRebuildKeys) file.rebuild_keys();
    ASSERT_EQ(error_code(), 0) << error_text();
  }
  // name -> pointer of every record, read in key order.
  std::map<std::string, RecordPointer> listed() {
    std::map<std::string, RecordPointer> out;
    file.set_start(0);
    for (file.read_next(); error_code() == 0; file.read_next())
      out[std::string(r.name.trimmed())] = file.pointer();
    return out;
  }
  Row r;
  Note n;
  IndexedFile file{kBox, &r, &n};
  fs::path old_, dir_;
};

TEST_F(Pointers, ARowidBeyond32BitsIsItsOwnRecordForReadsChangesAndDeletes) {
  file.close();
  sql_on("BOX.DAT", "INSERT INTO records(rid, NAME) VALUES (" + std::to_string(kFar) + ", 'FAR')");
  reopen();
  EXPECT_EQ(listed(), (std::map<std::string, RecordPointer>{{"FAR", kFar}, {"NEAR", 1}}));
  file.read_by_pointer(kFar);
  ASSERT_EQ(error_code(), 0) << error_text();
  EXPECT_EQ(r.name.trimmed(), "FAR");
  EXPECT_EQ(file.pointer(), kFar);
  r.name = "CHANGED";
  file.change();
  ASSERT_EQ(error_code(), 0) << error_text();
  EXPECT_EQ(records(), (std::map<int64_t, std::string>{{1, "NEAR"}, {kFar, "CHANGED"}}));
  file.read_by_pointer(kFar);
  file.remove();
  ASSERT_EQ(error_code(), 0) << error_text();
  EXPECT_EQ(records(), (std::map<int64_t, std::string>{{1, "NEAR"}}));
  EXPECT_EQ(notes(), (std::map<int64_t, std::string>{{1, "NOTE1"}}));
}

TEST_F(Pointers, ARowWithTheLargestRowidIsReadAtBothEndsAndAddsGoOn) {
  sql_on("BOX.DAT",
         "INSERT INTO records(rid, NAME) VALUES (" + std::to_string(kLargest) + ", 'ZZZ')");
  reopen();
  // Record order and key order reach it, from either end and at its own pointer.
  file.set_record_order();
  std::vector<RecordPointer> in_record_order;
  for (file.read_next(); error_code() == 0; file.read_next())
    in_record_order.push_back(file.pointer());
  EXPECT_EQ(in_record_order, (std::vector<RecordPointer>{1, kLargest}));
  file.set_end(0);
  file.read_previous();
  ASSERT_EQ(error_code(), 0) << error_text();
  EXPECT_EQ(file.pointer(), kLargest);
  for (const bool forward : {true, false}) {
    r.name = "ZZZ";
    file.set_at_value(0, kLargest);
    forward ? file.read_next() : file.read_previous();
    ASSERT_EQ(error_code(), 0) << error_text();
    EXPECT_EQ(file.pointer(), kLargest);
  }
  file.clear(Clear::Highest);
  file.set_at_value(0, kLargest);
  file.read_previous();
  EXPECT_EQ(file.pointer(), kLargest);
  // Later adds get free pointers instead of failing; none is taken for another record.
  std::vector<RecordPointer> added;
  for (const char* name : {"A", "B", "C"}) added.push_back(add(name, "N"));
  EXPECT_EQ(error_code(), 0) << error_text();
  const auto kept = records();
  EXPECT_EQ(kept.size(), 5u);
  EXPECT_EQ(kept.at(kLargest), "ZZZ");
  EXPECT_EQ(kept.at(1), "NEAR");
  for (size_t i = 0; i < added.size(); ++i) {
    EXPECT_GT(added[i], 1);
    EXPECT_EQ(kept.at(added[i]), std::string(1, static_cast<char>('A' + i)));
  }
  EXPECT_EQ(listed().size(), 5u);
}

TEST_F(Pointers, RowidsOfZeroAndBelowAreRenumberedWithTheirNotesAtTheNextStart) {
  file.close();
  sql_on("BOX.DAT", "INSERT INTO records(rid, NAME) VALUES (0, 'ZERO'), (-7, 'MINUS')");
  sql_on("BOX.MEM", "INSERT INTO notes(rid, note) VALUES (0, 'NOTE0'), (-7, 'NOTE7')");
  file.open();
  EXPECT_EQ(error_code(), StoreError::kRebuildKeys);
  file.rebuild_keys();
  ASSERT_EQ(error_code(), 0) << error_text();
  const auto listing = listed();
  ASSERT_EQ(listing.size(), 3u);
  for (const auto& [name, pointer] : listing) EXPECT_GT(pointer, 0) << name;
  EXPECT_EQ(listing.at("NEAR"), 1);
  // Each record keeps its note under its new pointer.
  const auto kept = records();
  const auto kept_notes = notes();
  EXPECT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept_notes.at(listing.at("ZERO")), "NOTE0");
  EXPECT_EQ(kept_notes.at(listing.at("MINUS")), "NOTE7");
  file.read_by_pointer(listing.at("ZERO"));
  EXPECT_EQ(n.trimmed(), "NOTE0");
  reopen();  // nothing is asked again
}

}  // namespace
}  // namespace platform
