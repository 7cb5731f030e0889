// The record store, seen as the program sees it: record bytes, error numbers, positions, and
// the files it leaves in the directory.
#include "platform/store/store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/cp437.h"
#include "platform/ui/types.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// ---- a small file: a text, a whole number, a money amount, two keys and a note --------------

struct SmallRecord {
  // Text fields are fixed-width bytes, while the two numbers are held packed. That gives 10 + 3 +
  // 4 bytes with no gap between them, so the offsets in the file description below can be written
  // down by hand.
  String<10> name;
  Decimal<5, 0> qty;
  Decimal<5, 2> price;
};
// The offsets in kSmall are literals, and the tests compare and copy whole records as raw bytes.
// Padding or a resized field would make both wrong, so the size is pinned here.
static_assert(sizeof(SmallRecord) == 17);
using SmallNote = String<20>;

// These are the places of the fields in the field list of kSmall, and its key lists use them as
// indexes. Reordering one without the other would make a key read a different field.
enum SmallField { kName, kQty, kPrice };
// Places in the key list of kSmall, counted from 0, whereas the file suffixes count from 1:
// kByName is SMALL.K01 and kByQty is SMALL.K02.
enum SmallKey { kByName, kByQty };

// Each field gives its offset and width in SmallRecord: NAME is bytes 0 to 9, QTY 10 to 12, PRICE
// 13 to 16. The flag on a key says whether equal values may occur. BYNAME takes two records with
// the same name and price, while BYQTY refuses a second record with the same quantity with error
// 40.
const FileSpec kSmall{"SMALL",
                      sizeof(SmallRecord),
                      {{"NAME", 0, 10, FieldKind::Text},
                       {"QTY", 10, 3, FieldKind::Decimal, 5, 0},
                       {"PRICE", 13, 4, FieldKind::Decimal, 5, 2}},
                      {{"BYNAME", {kName, kPrice}, true}, {"BYQTY", {kQty}, false}},
                      sizeof(SmallNote)};

// One data file, one file for each key in the order of the key list, and the note file. Tests that
// walk the whole set rely on this list, so a key added to kSmall needs its file added here.
const char* const kSmallFiles[] = {"SMALL.DAT", "SMALL.K01", "SMALL.K02", "SMALL.MEM"};

// ---- the card layout of the program ---------------------------------------------------------

struct CardRecord {
  // The offsets in kCards follow this declaration order: the first three fields take 3, 1 and 3
  // bytes, so issuecompany starts at 7. Moving a field means changing its offset and the numbers
  // in the key lists.
  Decimal<5, 0> recordnumber;
  String<1> category;
  Decimal<5, 0> issueyear;
  String<15> issuecompany;
  String<4> cardnumber;
  String<25> lastname;
  String<25> firstname;
  String<30> cardteam;
  String<2> cardgrade;
  Decimal<5, 0> yearbought;
  Decimal<5, 2> cost;
  String<10> location;
  Decimal<5, 2> value;
};
// The widths add up to 129 (3+1+3+15+4+25+25+30+2+3+4+10+4), which holds just as long as there is
// no padding between the fields.
static_assert(sizeof(CardRecord) == 129);
using CardNote = String<150>;

// The key lists hold places in the field list: YEAR {2, 3, 5, 1} orders by ISSUEYEAR,
// ISSUECOMPANY, LASTNAME, then CATEGORY. RIN alone is marked as unique. The other keys leave the
// flag out and accept equal values, which the random test below needs, as it draws categories from
// four values for many records. NAME is the sixth key and so lives in CARDS.K06.
const FileSpec kCards{"CARDS",
                      sizeof(CardRecord),
                      {{"RECORDNUMBER", 0, 3, FieldKind::Decimal, 5, 0},
                       {"CATEGORY", 3, 1, FieldKind::Text},
                       {"ISSUEYEAR", 4, 3, FieldKind::Decimal, 5, 0},
                       {"ISSUECOMPANY", 7, 15, FieldKind::Text},
                       {"CARDNUMBER", 22, 4, FieldKind::Text},
                       {"LASTNAME", 26, 25, FieldKind::Text},
                       {"FIRSTNAME", 51, 25, FieldKind::Text},
                       {"CARDTEAM", 76, 30, FieldKind::Text},
                       {"CARDGRADE", 106, 2, FieldKind::Text},
                       {"YEARBOUGHT", 108, 3, FieldKind::Decimal, 5, 0},
                       {"COST", 111, 4, FieldKind::Decimal, 5, 2},
                       {"LOCATION", 115, 10, FieldKind::Text},
                       {"VALUE", 125, 4, FieldKind::Decimal, 5, 2}},
                      {{"RIN", {0}, false},
                       {"YEAR", {2, 3, 5, 1}},
                       {"COMPANY", {3, 2, 1, 4}},
                       {"LOCATIONKEY", {11, 2, 3, 5}},
                       {"NUMBER", {4, 3, 1}},
                       {"NAME", {5, 6, 2, 0}},
                       {"TEAM", {7, 5, 2}},
                       {"CARDCATEGORY", {1}}},
                      sizeof(CardNote)};

// ---- files ----------------------------------------------------------------------------------

std::string bytes_of(const void* p, size_t n) {
  // The length is passed explicitly because records and keys may hold zero bytes, at which a C
  // string would end.
  return std::string(static_cast<const char*>(p), n);
}

std::string read_file(const std::string& name) {
  // Binary mode keeps every byte as it is. A file that cannot be opened gives an empty string, the
  // same as an empty file, so a test that cares about the difference has to look at the file
  // names, as changes() does.
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& name, const std::string& bytes) {
  // The old contents are dropped before the new ones are written, so putting back a shorter saved
  // copy leaves no tail of the longer file behind.
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Every file of the current directory with its bytes.
std::map<std::string, std::string> snapshot() {
  // Keyed by bare file name, so two snapshots can be compared name by name. Stray files such as a
  // leftover journal are picked up too, because the directory is listed instead of a fixed set of
  // names.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator("."))
    files[e.path().filename()] = read_file(e.path());
  return files;
}

// What differs between two snapshots, empty when nothing does.
std::string changes(const std::map<std::string, std::string>& before,
                    const std::map<std::string, std::string>& after) {
  // Two passes are needed: the first finds files removed or changed, the second those that are
  // new. With A and B before, and a different B and a C after, the result is "A removed; B
  // changed; C added; ". A test that expects "" thus prints the culprits when it fails.
  std::string out;
  for (const auto& [name, bytes] : before) {
    auto it = after.find(name);
    if (it == after.end())
      out += name + " removed; ";
    else if (it->second != bytes)
      out += name + " changed; ";
  }
  for (const auto& [name, bytes] : after)
    if (!before.count(name)) out += name + " added; ";
  return out;
}

bool exists(const std::string& name) {
  return fs::exists(name);
}

// Runs SQL on a file as a user of the sqlite3 tool would.
void sql_on(const std::string& file, const std::string& sql) {
  // The CREATE flag lets the same helper make a database from nothing, which make_foreign_database
  // uses after removing the file. Several statements separated by semicolons may be given, since
  // sqlite3_exec runs them in turn.
  sqlite3* db = nullptr;
  const int rc =
      sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // SQLite usually hands out a handle even when the open fails, and the ASSERT below returns from
  // the function at once, so the handle has to be closed before it. That return leaves this helper
  // only; the calling test goes on with a recorded failure.
  if (rc != SQLITE_OK) sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK);
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
      << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(db);
}

using Entries = std::vector<std::pair<std::string, int64_t>>;

// The entries of a key file, as the sqlite3 tool would list them.
Entries entries_of(const std::string& file) {
  // The ORDER BY on key, then rid is the order the store promises for a key: SQLite compares blobs
  // byte by byte as unsigned values, and equal keys follow the record pointer.
  Entries out;
  sqlite3* db = nullptr;
  // ASSERT macros cannot be used in a function that returns a value, so a failed open is recorded
  // with ADD_FAILURE and an empty list goes back. The size check of the caller then fails too if
  // records were expected.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    ADD_FAILURE() << "cannot read " << file;
    return out;
  }
  sqlite3_stmt* s = nullptr;
  EXPECT_EQ(
      sqlite3_prepare_v2(db, "SELECT key, rid FROM entries ORDER BY key, rid", -1, &s, nullptr),
      SQLITE_OK);
  // The blob is copied into a string at each row because SQLite's pointer to it is good only until
  // the next step. The statement stays null if the prepare failed, and the loop is then skipped.
  while (s && sqlite3_step(s) == SQLITE_ROW)
    out.emplace_back(bytes_of(sqlite3_column_blob(s, 0), sqlite3_column_bytes(s, 0)),
                     sqlite3_column_int64(s, 1));
  sqlite3_finalize(s);
  sqlite3_close(db);
  return out;
}

// Runs `body` in a child process (optionally as an unprivileged user) and returns what it
// returned, or -1 when the child did not end normally.
int in_child(const std::function<int()>& body, bool unprivileged = false) {
  // The child starts as a copy of the test, including its current directory, so it finds the same
  // files. It must build its own IndexedFile to act as a second program; the checks it makes reach
  // the parent only through its exit code.
  const pid_t pid = fork();
  if (pid == 0) {
    // The group is given up before the user, because a process that is no longer root may not
    // change its group. 250 marks a failure to drop the rights, a number outside the store's error
    // numbers.
    if (unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(250);
    // _exit ends the child without running exit handlers or flushing buffers copied from the
    // parent, so the test framework does not report twice. An exit code carries 8 bits, hence the
    // mask; the store's error numbers, up to 90, fit.
    _exit(body() & 0xFF);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal has no exit code and gives -1. The test that kills its child in the
  // middle of reading relies on this.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What a second copy of the program gets when it opens the small file of this directory.
int open_in_another_process() {
  // The result is the error number of the open: 0 when the second copy got the file, 32 when the
  // first one still holds it. The child has its own record and note buffers, so those of the test
  // stay as they were, and its exit gives up whatever it had opened.
  return in_child([] {
    SmallRecord r;
    SmallNote n;
    IndexedFile other(kSmall, &r, &n);
    other.open();
    return error_code();
  });
}

// ---- what the records imply for a key -------------------------------------------------------

// The order the program expects of a key: texts byte by byte unsigned over their full width,
// numbers by value, then the record pointer.
int compare_by_key(const FileSpec& spec, const KeySpec& key, const std::string& a,
                   const std::string& b) {
  // Fields are compared in the key's order and the first difference decides. With BYNAME, DELTA at
  // 1.00 comes before DELTA at 3.00 because the names tie and the prices do not. The record
  // pointer is left out: 0 means equal key values, and the caller breaks the tie.
  for (int fi : key.fields) {
    const FieldSpec& f = spec.fields[fi];
    const auto* pa = reinterpret_cast<const uint8_t*>(a.data()) + f.offset;
    const auto* pb = reinterpret_cast<const uint8_t*>(b.data()) + f.offset;
    if (f.kind == FieldKind::Text) {
      // memcmp compares unsigned bytes, so the byte 0x80 sorts after 0x7F even where char is
      // signed. The full width is compared, trailing blanks included.
      if (const int c = std::memcmp(pa, pb, f.width); c != 0) return c < 0 ? -1 : 1;
    } else {
      // Numbers are unpacked first, as the order wanted is that of their values: -100 before -1
      // before 0. Both sides have the same number of decimals, so comparing the whole scaled
      // numbers is enough.
      const int64_t va = packed_decode(pa, f.width), vb = packed_decode(pb, f.width);
      if (va != vb) return va < vb ? -1 : 1;
    }
  }
  return 0;
}

// Checks every key file against the records the file should hold (rid -> record bytes), and
// that reading each key order through the store gives the records in that order.
void expect_keys_match(IndexedFile& file, void* record,
                       const std::map<int64_t, std::string>& records) {
  // The file must be open. The pass at the end of each round moves its position and overwrites the
  // record buffer, so a test that needs either afterwards has to set it again.
  const FileSpec& spec = file.spec();
  for (size_t k = 0; k < spec.keys.size(); ++k) {
    SCOPED_TRACE(spec.keys[k].name);
    char suffix[24];
    // Key files are numbered from 01 in the order of the key list, so the key at place 0 is read
    // from ".K01".
    std::snprintf(suffix, sizeof suffix, ".K%02zu", k + 1);
    const Entries entries = entries_of(std::string(spec.name) + suffix);
    // Three checks together show that the entries and the records match one to one: the counts
    // agree here, each entry names a known record, and the set of pointers below is as large as
    // the model, so no record is listed twice.
    ASSERT_EQ(entries.size(), records.size());

    size_t width = 0;
    for (int fi : spec.keys[k].fields) width += spec.fields[fi].width;
    std::set<int64_t> rids;
    for (size_t i = 0; i < entries.size(); ++i) {
      const auto& [key, rid] = entries[i];
      ASSERT_TRUE(records.count(rid)) << "entry for a record that does not exist: " << rid;
      rids.insert(rid);
      // A key is as wide as its fields together, 14 bytes for BYNAME (10 for the name, 4 for the
      // price), with no separators or lengths between them.
      EXPECT_EQ(key.size(), width);
      // Text components are the record's own bytes.
      size_t at = 0;
      for (int fi : spec.keys[k].fields) {
        const FieldSpec& f = spec.fields[fi];
        // The bytes of a number are not compared with the record, since the key holds numbers in a
        // form that sorts by value. They are checked through the order and equality of
        // neighbouring entries further down.
        if (f.kind == FieldKind::Text) {
          EXPECT_EQ(key.substr(at, f.width), records.at(rid).substr(f.offset, f.width));
        }
        at += f.width;
      }
      if (i == 0) continue;
      const auto& [prev_key, prev_rid] = entries[i - 1];
      // The entries came sorted by their key bytes; here the same neighbours are compared by the
      // values in their records. If the key bytes put a negative number after a positive one, this
      // is where it shows.
      const int c = compare_by_key(spec, spec.keys[k], records.at(prev_rid), records.at(rid));
      // Neighbours with equal values must stand in rising order of their pointers: the two DELTA
      // records at 1.00 have pointers 1 and 3 and must come in that order.
      EXPECT_TRUE(c < 0 || (c == 0 && prev_rid < rid)) << "entries out of order at " << i;
      EXPECT_EQ(c == 0, prev_key == key) << "equal values must give equal key bytes";
    }
    EXPECT_EQ(rids.size(), records.size());

    // The second half reads through the store itself. The entries listed above give the expected
    // sequence, so a fault in the store's own stepping shows even when the key file is right.
    file.set_start(static_cast<int>(k));
    for (const auto& [key, rid] : entries) {
      file.read_next();
      ASSERT_EQ(error_code(), 0);
      EXPECT_EQ(file.pointer(), rid);
      EXPECT_EQ(bytes_of(record, spec.record_size), records.at(rid));
    }
    EXPECT_TRUE(file.eof());
  }
}

// ---- fixtures -------------------------------------------------------------------------------

// Each test runs in a fresh directory of its own, which is the current directory.
class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // Remembered before the change of directory, because the fixture has to go back there in
    // TearDown.
    old_dir_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "storetest.XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it gets the string's own writable buffer;
    // afterwards pattern holds the name of the new directory.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
  }
  void TearDown() override {
    // The process leaves the directory before it is removed, so the next test does not start in
    // one that no longer exists.
    fs::current_path(old_dir_);
    std::error_code ignored;
    // One access test makes the directory read-only, and then nothing in it could be deleted. The
    // rights are restored first, and the error code overloads keep a failed cleanup from throwing.
    fs::permissions(dir_, fs::perms::owner_all, ignored);
    fs::remove_all(dir_, ignored);
  }
  fs::path old_dir_, dir_;
};

struct SmallRow {
  // A row in plain values, before it is packed into a record. The name and note are padded when
  // assigned to their fixed-width fields, so a test may give them short.
  std::string name;
  int64_t qty;
  int64_t price;  // hundredths
  std::string note;
};

// The members are public because the case tables further down hold lambdas that take a SmallFile&
// and work on its buffers, its file and its expected records from outside the class.
class SmallFile : public InTempDir {
 public:
  // Fills the buffers and writes nothing; a test follows it with add(), change() or a read by key.
  // It also serves to build the bytes expected of a record that was altered with SQL.
  void put(const SmallRow& row) {
    rec = SmallRecord{};
    rec.name = row.name;
    // qty has no decimals, so its scaled number is the quantity itself; for price the scaled
    // number is in hundredths, 250 meaning 2.50. The call is checked, so a value the field cannot
    // take stops the test data here.
    ASSERT_TRUE(rec.qty.set_scaled(row.qty));
    ASSERT_TRUE(rec.price.set_scaled(row.price));
    note = row.note;
  }
  // Adds a row and remembers its bytes under its pointer.
  RecordPointer add(const SmallRow& row) {
    // A new record becomes the current one, so pointer() right after the add is its number. In a
    // new file the numbers run 1, 2, 3 and so on in the order of the adds, which the tests use
    // when they name a record by number.
    put(row);
    file.add();
    EXPECT_EQ(error_code(), 0) << error_text();
    stored[file.pointer()] = bytes_of(&rec, sizeof rec);
    notes[file.pointer()] = bytes_of(&note, sizeof note);
    return file.pointer();
  }
  void remove(RecordPointer p) {
    // The store deletes the current record, so the record has to be read first. The model loses it
    // in the same step, and later comparisons expect it to be gone from every key.
    file.read_by_pointer(p);
    ASSERT_EQ(error_code(), 0);
    file.remove();
    ASSERT_EQ(error_code(), 0);
    stored.erase(p);
    notes.erase(p);
  }
  void create_with(const std::vector<SmallRow>& rows) {
    // Leaves the file open with the last row as the current record. An empty list gives an open
    // file without records.
    file.create();
    ASSERT_EQ(error_code(), 0) << error_text();
    for (const SmallRow& r : rows) add(r);
  }
  std::string record_bytes() const { return bytes_of(&rec, sizeof rec); }
  std::string note_bytes() const { return bytes_of(&note, sizeof note); }

  SmallRecord rec;
  SmallNote note;
  // Declared after the two buffers on purpose: the file keeps working on rec and note, so they
  // must exist before it is built and outlive it. Members are destroyed in reverse order, which
  // puts the file first.
  IndexedFile file{kSmall, &rec, &note};
  // The expected contents, keyed by record pointer: stored has the record bytes, notes the
  // full-width note. A test that calls file.change() directly, or alters a file with SQL, must
  // bring these up to date itself before it compares.
  std::map<int64_t, std::string> stored, notes;
};

// Added in this order the rows get the pointers 1 to 4. Records 1 and 3 have the same name and
// price and so tie in BYNAME, the quantities all differ for the unique key, and record 2 has no
// note, which leaves three rows in the note file.
const std::vector<SmallRow> kSomeRows = {
    {"DELTA", 10, 100, "FIRST NOTE"},
    {"ALPHA", 20, 200, ""},
    {"DELTA", 30, 100, "THIRD"},
    {"FOXTROT", 40, 50, "FOURTH"},
};

// ---- create, open, close --------------------------------------------------------------------

TEST_F(SmallFile, RecordsAndNotesComeBackByteForByteAfterReopening) {
  const std::vector<SmallRow> rows = {
      // code page 437 letters and box characters, trailing blanks inside the field
      {"\x8E\x99\x9A\xE1 \xB0\xDB", -99999, 9999999, "\xC9\xCD\xBB note  \xFB"},
      // a leading blank, control-glyph and 0xFF bytes, the largest and most negative values
      {" \x01\x00\x7F\xFF"s, 99999, -9999999, ""},
      {"", 0, -1, "12345678901234567890"},
      {"ZZZZZZZZZZ", -1, 1, " "},
  };
  create_with(rows);
  ASSERT_EQ(file.record_count(), 4);
  file.close();
  ASSERT_EQ(error_code(), 0);

  file.open();
  ASSERT_EQ(error_code(), 0) << error_text();
  for (const auto& [rid, bytes] : stored) {
    // Clearing before each read makes sure the bytes compared come from this read and are not left
    // over from the record before it.
    file.clear();
    file.read_by_pointer(static_cast<RecordPointer>(rid));
    ASSERT_EQ(error_code(), 0);
    EXPECT_EQ(record_bytes(), bytes);
    EXPECT_EQ(note_bytes(), notes[rid]);
  }
  file.close();

  // The data file is readable with the sqlite3 tool: UTF-8 texts without padding, numbers as
  // numbers.
  sqlite3* db = nullptr;
  // Opened after the store has closed the file, with a plain SQLite connection that knows nothing
  // of the store's layout. Rows come in rid order, which is the order in which they were added.
  ASSERT_EQ(sqlite3_open_v2("SMALL.DAT", &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT NAME, typeof(QTY), QTY, typeof(PRICE), PRICE FROM records "
                               "ORDER BY rid",
                               -1, &s, nullptr),
            SQLITE_OK);
  for (const SmallRow& row : rows) {
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    // The table holds the name without its padding, so trailing blanks are taken off the expected
    // text before it is turned into UTF-8. Blanks at the front or in the middle stay.
    std::string name = row.name;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), cp437_to_utf8(name));
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)), "integer");
    EXPECT_EQ(sqlite3_column_int64(s, 2), row.qty);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 3)), "real");
    // The table holds the amount itself, the test row its hundredths: 9999999 in the row must read
    // as 99999.99.
    EXPECT_DOUBLE_EQ(sqlite3_column_double(s, 4), static_cast<double>(row.price) / 100);
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
}

TEST_F(SmallFile, CreateMakesEveryFileAndRefusesToReplaceOne) {
  create_with(kSomeRows);
  for (const char* name : kSmallFiles) EXPECT_TRUE(exists(name)) << name;
  file.close();

  // Creating again while any one file is there changes nothing.
  const auto saved = snapshot();
  // Each round leaves one single file of the set in the directory, so create() has to look for all
  // four and not just for the data file. The bytes come from the snapshot, since the round before
  // removed the file.
  for (const char* keep : kSmallFiles) {
    SCOPED_TRACE(keep);
    for (const char* name : kSmallFiles) fs::remove(name);
    write_file(keep, saved.at(keep));
    const auto before = snapshot();
    file.create();
    EXPECT_EQ(error_code(), 80);
    EXPECT_EQ(error_text(), "FILE ALREADY EXISTS");
    EXPECT_FALSE(file.is_open());
    // Neither the file that was there may be altered nor the other three made: a refusal that came
    // after some files had been created would show here as "added".
    EXPECT_EQ(changes(before, snapshot()), "");
  }
}

TEST_F(SmallFile, RemovingTheFilesLeavesNoneOfThemAndTouchesNothingWhenNotOpen) {
  write_file("OTHER.DAT", "kept");
  file.remove_files();  // never opened here: nothing is taken
  EXPECT_EQ(error_code(), StoreError::kFileNotOpen);
  create_with(kSomeRows);
  // A journal beside the data file is SQLite's leftover of an interrupted write. Removing the set
  // has to take it along, or a later file of the same name would be opened with a journal that is
  // not its own.
  write_file("SMALL.DAT-journal", "");  // as a killed writer leaves it
  file.remove_files();
  EXPECT_EQ(error_code(), 0) << error_text();
  EXPECT_FALSE(file.is_open());
  // The directory is listed in full, so a file left behind under a name this test does not think
  // of would show. OTHER.DAT must survive, as it does not belong to the set.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir_)) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"OTHER.DAT"});
}

TEST_F(SmallFile, OperationsOnAFileThatIsNotOpenAreRefused) {
  const std::vector<std::pair<const char*, std::function<void()>>> operations = {
      {"set_start", [&] { file.set_start(kByName); }},
      {"read_next", [&] { file.read_next(); }},
      {"read_by_pointer", [&] { file.read_by_pointer(1); }},
      {"add", [&] { file.add(); }},
      {"change", [&] { file.change(); }},
      {"remove", [&] { file.remove(); }},
  };
  for (const auto& [name, operation] : operations) {
    SCOPED_TRACE(name);
    operation();
    EXPECT_EQ(error_code(), 37);
    EXPECT_EQ(error_text(), "FILE NOT OPEN");
  }
  // A refused operation must not make files either; opening a missing SQLite file with the create
  // flag would leave an empty one.
  EXPECT_FALSE(exists("SMALL.DAT"));
}

// ---- damaged, missing and foreign files -----------------------------------------------------

void make_garbage(const char* name) {
  // The bytes lack the header with which an SQLite database begins, so SQLite itself rejects the
  // file. Compare the foreign database below, which SQLite accepts and the store has to recognise
  // as not its own.
  write_file(name, std::string(8192, '\x5A') + "not a database");
}

void make_foreign_database(const char* name) {
  // Without the removal the SQL would run inside the store's file and merely add a table to it.
  // Removed first, the file is a new database that holds nothing of the store.
  fs::remove(name);
  sql_on(name, "CREATE TABLE other(x); INSERT INTO other VALUES (1);");
}

// One way to harm a closed set of files, with the error number and text the open must then give.
// The damage works on the current directory, which is the one the fixture made.
struct OpenCase {
  const char* name;
  std::function<void()> damage;
  int error;
  const char* text;
};
// GoogleTest calls this to show a parameter. Without it the raw bytes of the struct would be
// printed in the messages.
void PrintTo(const OpenCase& c, std::ostream* os) {
  *os << c.name;
}

// A missing file and an invalid one have different errors, and so do the data file (2 and 36) and
// the note file (73 and 57). The empty file is a case of its own because SQLite takes it for a
// valid, empty database. The copied key files are sound databases of the store in the wrong role.
const std::vector<OpenCase> kOpenCases = {
    {"DataFileMissing", [] { fs::remove("SMALL.DAT"); }, 2, "FILE NOT FOUND"},
    {"DataFileGarbage", [] { make_garbage("SMALL.DAT"); }, 36, "INVALID DATA FILE"},
    {"DataFileEmpty", [] { write_file("SMALL.DAT", ""); }, 36, "INVALID DATA FILE"},
    {"DataFileOfAnotherProgram", [] { make_foreign_database("SMALL.DAT"); }, 36,
     "INVALID DATA FILE"},
    {"DataFileIsAKeyFile",
     [] { fs::copy_file("SMALL.K01", "SMALL.DAT", fs::copy_options::overwrite_existing); }, 36,
     "INVALID DATA FILE"},
    {"DataFileChangedWithTheSqliteTool",
     [] { sql_on("SMALL.DAT", "ALTER TABLE records ADD COLUMN EXTRA TEXT"); }, 36,
     "INVALID DATA FILE"},
    {"MemoFileMissing", [] { fs::remove("SMALL.MEM"); }, 73, "MEMO FILE NOT FOUND"},
    {"MemoFileGarbage", [] { make_garbage("SMALL.MEM"); }, 57, "INVALID MEMO FILE"},
    {"MemoFileIsAKeyFile",
     [] { fs::copy_file("SMALL.K02", "SMALL.MEM", fs::copy_options::overwrite_existing); }, 57,
     "INVALID MEMO FILE"},
};

class OpenFailure : public SmallFile, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenFailure, IsReportedAndNothingIsCreatedOrChanged) {
  create_with(kSomeRows);
  file.close();
  GetParam().damage();
  // Taken after the damage, so the comparison shows what the failed open did and not the damage
  // itself.
  const auto before = snapshot();
  file.open();
  EXPECT_EQ(error_code(), GetParam().error);
  EXPECT_EQ(error_text(), GetParam().text);
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(changes(before, snapshot()), "");
  // The failed open holds no lock: another copy gets the same answer, not "in use".
  EXPECT_EQ(open_in_another_process(), GetParam().error);
}

// The last argument names each test after its case, so a failure reads DataFileMissing instead of
// a number. GoogleTest wants these names unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Store, OpenFailure, ::testing::ValuesIn(kOpenCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct KeyDamage {
  const char* name;
  // Gets the fixture because some cases change records as well as keys. Those must also change the
  // expected records, since the rebuild takes its entries from the data file as the damage left
  // it.
  std::function<void(SmallFile&)> damage;
};
void PrintTo(const KeyDamage& c, std::ostream* os) {
  *os << c.name;
}

class KeyFileDamage : public SmallFile, public ::testing::WithParamInterface<KeyDamage> {};

// All of these leave a usable data file, so the answer is a rebuild and not an invalid file.
// Counting entries would find some of them; the later ones keep the number of entries right and
// need the store to notice that a file was changed apart from the others.
const std::vector<KeyDamage> kKeyDamages = {
    {"Missing", [](SmallFile&) { fs::remove("SMALL.K02"); }},
    {"Garbage", [](SmallFile&) { make_garbage("SMALL.K01"); }},
    {"Empty", [](SmallFile&) { write_file("SMALL.K01", ""); }},
    {"OfAnotherProgram", [](SmallFile&) { make_foreign_database("SMALL.K02"); }},
    {"CopiedFromTheOtherKey",
     [](SmallFile&) {
       fs::copy_file("SMALL.K01", "SMALL.K02", fs::copy_options::overwrite_existing);
     }},
    {"IsTheDataFile",
     [](SmallFile&) {
       fs::copy_file("SMALL.DAT", "SMALL.K01", fs::copy_options::overwrite_existing);
     }},
    {"TriggerDroppedWithTheSqliteTool",
     [](SmallFile&) { sql_on("SMALL.K02", "DROP TRIGGER entries_removed"); }},
    {"OneEntryDeletedWithTheSqliteTool",
     [](SmallFile&) { sql_on("SMALL.K01", "DELETE FROM entries WHERE rid = 2"); }},
    {"RecordDeletedWithTheSqliteTool",
     [](SmallFile& t) {
       // The record goes but its entries stay, so each key file names one record too many. Record
       // 3 is also taken out of the model, and the rebuilt keys must then hold three entries.
       sql_on("SMALL.DAT", "DELETE FROM records WHERE rid = 3");
       t.stored.erase(3);
       t.notes.erase(3);
     }},
    {"OlderCopy",
     [](SmallFile& t) {
       // The copy is taken with four entries, a fifth record is added and the copy put back. The
       // data file now has five records, which stay the truth, and SMALL.K02 lacks GOLF.
       const std::string old = read_file("SMALL.K02");
       t.file.open();
       t.add({"GOLF", 77, 700, "ADDED LATER"});
       t.file.close();
       write_file("SMALL.K02", old);
     }},
    // The changes below leave every file with as many entries as the data file has records.
    {"RecordReplacedWithTheSqliteTool",
     [](SmallFile& t) {
       sql_on("SMALL.DAT",
              "DELETE FROM records WHERE rid = 3;"
              "INSERT INTO records(rid, NAME, QTY, PRICE) VALUES (3, 'ZULU', 33, 2.5)");
       // put() is used here for its bytes alone: 2.5 in the table is 250 hundredths in the record.
       // The note file was not touched, so the note expected for record 3 remains THIRD.
       t.put({"ZULU", 33, 250, ""});
       t.stored[3] = t.record_bytes();
     }},
    {"KeyFieldUpdatedWithTheSqliteTool",
     [](SmallFile& t) {
       sql_on("SMALL.DAT", "UPDATE records SET NAME = 'ECHO' WHERE rid = 2");
       t.put({"ECHO", 20, 200, ""});
       t.stored[2] = t.record_bytes();
     }},
    {"OlderDataFileBesideNewerKeys",
     [](SmallFile& t) {
       // Here the data file is the old one: record 1 gets quantity 11 in all files, then the data
       // file goes back to quantity 10. The expected records are those of the restored data file,
       // as the keys have to follow it and not the reverse.
       const std::string old = read_file("SMALL.DAT");
       const auto old_stored = t.stored;
       t.file.open();
       t.file.read_by_pointer(1);
       ASSERT_TRUE(t.rec.qty.set_scaled(11));
       t.file.change();
       ASSERT_EQ(error_code(), 0);
       t.file.close();
       write_file("SMALL.DAT", old);
       t.stored = old_stored;
     }},
    {"OlderCopyOfAKeyFileWithAsManyEntries",
     [](SmallFile& t) {
       // The reverse case: the key file is old while the data file keeps the new name. Record 4 is
       // called BRAVO there, but the old entries still list it as FOXTROT; the number of entries
       // is four in both.
       const std::string old = read_file("SMALL.K01");
       t.file.open();
       t.file.read_by_pointer(4);
       t.rec.name = "BRAVO";
       t.file.change();
       ASSERT_EQ(error_code(), 0);
       t.stored[4] = t.record_bytes();
       t.file.close();
       write_file("SMALL.K01", old);
     }},
    {"EntryKeyUpdatedWithTheSqliteTool",
     [](SmallFile&) { sql_on("SMALL.K02", "UPDATE entries SET rid = 9 WHERE rid = 1"); }},
};

TEST_P(KeyFileDamage, OpenAsksForARebuildThatRestoresEveryKey) {
  create_with(kSomeRows);
  file.close();
  GetParam().damage(*this);

  file.open();
  // 46 differs from the other open errors in what remains: the file is not open, yet its lock is
  // kept so that no second copy can get in between this answer and the rebuild.
  EXPECT_EQ(error_code(), 46);
  EXPECT_EQ(error_text(), "KEY FILE MUST BE REBUILT");
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(open_in_another_process(), 32);  // the collection stays locked for the rebuild

  file.rebuild_keys();
  ASSERT_EQ(error_code(), 0) << error_text();
  EXPECT_TRUE(file.is_open());
  // The rebuild also opens the file, so it can be read at once. The notes are checked separately
  // below because the keys hold nothing of them.
  expect_keys_match(file, &rec, stored);
  for (const auto& [rid, bytes] : notes) {
    file.read_by_pointer(static_cast<RecordPointer>(rid));
    EXPECT_EQ(note_bytes(), bytes);
  }
  file.close();

  // Opening once more proves that what the rebuild wrote agrees on disk, and not just in the
  // memory of this object.
  file.open();
  EXPECT_EQ(error_code(), 0) << error_text();
}

INSTANTIATE_TEST_SUITE_P(Store, KeyFileDamage, ::testing::ValuesIn(kKeyDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs SQL on a key file as a flipped byte would change it: the file's tally and its change
// stamp stay as they were, so the open cannot see it.
void flip_in_key_file(const std::string& file, const std::string& sql) {
  // One connection runs all three steps, because a temporary table belongs to its connection and
  // would be gone by the third. Separate calls of sql_on could not do it.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  // The stamp is saved, the change made, and the saved value put back, which undoes what the
  // triggers recorded. The statements given here are updates, so the number of entries stays the
  // same as well.
  for (const std::string& step : {"CREATE TEMP TABLE kept AS SELECT changed FROM stamp"s, sql,
                                  "UPDATE stamp SET changed = (SELECT changed FROM kept)"s}) {
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, step.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << step << ": " << (message ? message : "");
    sqlite3_free(message);
  }
  sqlite3_close(db);
}

struct UnseenKeyDamage {
  const char* name;
  const char* sql;       // run on the name key's file
  bool told_going_back;  // a pass from the end tells it too
};
void PrintTo(const UnseenKeyDamage& c, std::ostream* os) {
  *os << c.name;
}

class KeyDamageTheOpenCannotSee : public SmallFile,
                                  public ::testing::WithParamInterface<UnseenKeyDamage> {};

// Record 2 is ALPHA, the first in name order. A pass from the start meets its entry at once, while
// a pass from the end has read the other three records before it can tell that something is wrong.
const std::vector<UnseenKeyDamage> kUnseenKeyDamages = {
    {"EntryNamesRidZero", "UPDATE entries SET rid = 0 WHERE rid = 2", true},
    {"EntryNamesARidBelowZero", "UPDATE entries SET rid = -5 WHERE rid = 2", true},
    {"EntryNamesARecordThatIsNotThere", "UPDATE entries SET rid = 99 WHERE rid = 2", true},
    // A text sorts below every blob: a pass from the start never meets the entry, only the
    // count of the entries it met tells. From the end the entry reads as its record.
    {"EntryAPassFromTheStartCannotReach",
     "UPDATE entries SET key = CAST(key AS TEXT) WHERE rid = 2", false},
    // A key above the end of the order: from the end only the count tells; from the start the
    // entry is met and its key is not its record's.
    {"EntryAPassFromTheEndCannotReach",
     "UPDATE entries SET key = x'FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF' WHERE rid = 2", true},
};

TEST_P(KeyDamageTheOpenCannotSee, APassOverTheOrderTellsItAndTheNextOpenRebuildsTheKey) {
  create_with(kSomeRows);
  file.close();
  flip_in_key_file("SMALL.K01", GetParam().sql);
  const auto damaged = snapshot();

  for (const bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "from the start" : "from the end");
    // Both directions must begin with the same damage, and the first round ends with rebuilt keys,
    // so every file is put back as it was after the flip.
    for (const auto& [name, bytes] : damaged) write_file(name, bytes);
    file.open();
    ASSERT_EQ(error_code(), 0) << "the damage is not one the open can see";
    forward ? file.set_start(kByName) : file.set_end(kByName);
    size_t read = 0;
    // The loop ends at the first error, which is either 33 at the end of the order or 46 where the
    // damage is noticed. Records handed out before that must still be right, and their number is
    // checked below.
    for (;;) {
      forward ? file.read_next() : file.read_previous();
      if (error_code() != 0) break;
      ++read;
      EXPECT_EQ(record_bytes(), stored.at(file.pointer()));
    }
    if (forward || GetParam().told_going_back) {
      EXPECT_EQ(error_code(), 46);
      EXPECT_EQ(error_text(), "KEY FILE MUST BE REBUILT");
      // A damaged entry hides one record, so the pass has to stop with fewer than four read. If it
      // returned all four and then complained, the damage would not have been met where it lies.
      EXPECT_LT(read, stored.size());
      // What the pass found must outlast the close: the open alone could not see this damage
      // before, and now it has to ask for the rebuild.
      file.close();
      file.open();
      EXPECT_EQ(error_code(), 46) << "the next open must ask for the rebuild";
      file.rebuild_keys();
      ASSERT_EQ(error_code(), 0) << error_text();
      expect_keys_match(file, &rec, stored);
      file.close();
      file.open();
      EXPECT_EQ(error_code(), 0) << error_text();
    } else {
      // The one case that a backward pass cannot tell: an entry whose key has become text still
      // sorts first and still leads to record 2, so all four records come and the order ends
      // normally.
      EXPECT_EQ(error_code(), 33);
      EXPECT_EQ(read, stored.size());
    }
    file.close();
  }
}

INSTANTIATE_TEST_SUITE_P(Store, KeyDamageTheOpenCannotSee, ::testing::ValuesIn(kUnseenKeyDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// What the files of the version before the change stamps held: the same files without the
// stamps and their triggers, with that version's number in the stamp of the file.
void make_stampless(const char* file, const char* table) {
  const std::string t = table;
  // A trigger of this file may not outlive the table it writes to, so the three triggers and the
  // stamp table go together. The table named agreed is dropped for the data file alone.
  sql_on(file, "DROP TRIGGER " + t + "_stamp_added; DROP TRIGGER " + t +
                   "_stamp_changed; DROP TRIGGER " + t + "_stamp_removed; DROP TABLE stamp;" +
                   (t == "records" ? "DROP TABLE agreed;" : ""));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file, &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  // The low 24 bits of user_version are kept and the bits above them replaced by 1: 0x02ABCDEF
  // would become 0x01ABCDEF. The number is read from the file, so this helper needs no knowledge
  // of what the low bits hold.
  const int64_t version = (sqlite3_column_int64(s, 0) & 0xFFFFFF) | (1 << 24);
  sqlite3_finalize(s);
  sqlite3_close(db);
  sql_on(file, "PRAGMA user_version = " + std::to_string(version));
}

int64_t schema_objects_named(const char* file, const char* pattern) {
  sqlite3* db = nullptr;
  // Stays -1 when the file cannot be read, so that a failure differs from a count of zero. The
  // underscore in a LIKE pattern matches any one character, which does no harm with the names used
  // here.
  int64_t n = -1;
  if (sqlite3_open_v2(file, &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_schema WHERE name LIKE ?1", -1, &s,
                           nullptr) == SQLITE_OK) {
      sqlite3_bind_text(s, 1, pattern, -1, SQLITE_STATIC);
      if (sqlite3_step(s) == SQLITE_ROW) n = sqlite3_column_int64(s, 0);
    }
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return n;
}

TEST_F(SmallFile, FilesOfTheVersionBeforeChangeStampsAreUpgradedAndTheirKeysRebuiltOnce) {
  create_with(kSomeRows);
  file.close();
  make_stampless("SMALL.DAT", "records");
  make_stampless("SMALL.K01", "entries");
  make_stampless("SMALL.K02", "entries");
  // The note file is kept aside because the upgrade concerns the data file and the keys; its bytes
  // must be the same after the rebuild.
  const std::string memo = read_file("SMALL.MEM");

  file.open();
  EXPECT_EQ(error_code(), 46) << error_text();
  file.rebuild_keys();
  ASSERT_EQ(error_code(), 0) << error_text();
  expect_keys_match(file, &rec, stored);
  for (const auto& [rid, bytes] : notes) {
    file.read_by_pointer(static_cast<RecordPointer>(rid));
    EXPECT_EQ(note_bytes(), bytes);
  }
  file.close();
  EXPECT_EQ(read_file("SMALL.MEM"), memo);
  // Three triggers, one each for rows added, changed and removed, must be back after the upgrade.
  // The stamp table itself does not match the pattern.
  EXPECT_EQ(schema_objects_named("SMALL.DAT", "records_stamp_%"), 3);
  EXPECT_EQ(schema_objects_named("SMALL.K01", "entries_stamp_%"), 3);

  // The second open has to succeed without a rebuild, which shows that the upgrade was written to
  // the files. The change made with SQL after it is then noticed through the new triggers.
  file.open();
  EXPECT_EQ(error_code(), 0) << error_text();
  file.close();
  // From now on a change by the sqlite3 tool is seen.
  sql_on("SMALL.DAT", "UPDATE records SET QTY = 99 WHERE rid = 1");
  file.open();
  EXPECT_EQ(error_code(), 46);
}

TEST_F(SmallFile, ARebuildThatMeetsTwoRecordsWithOneUniqueKeyIsRefusedAndChangesNothing) {
  create_with(kSomeRows);
  file.close();
  // The table itself accepts the second 20, because uniqueness is a rule of the BYQTY key. The
  // clash therefore comes to light when the rebuild tries to make the entries of records 2 and 4.
  sql_on("SMALL.DAT", "UPDATE records SET QTY = 20 WHERE rid = 4");  // record 2's quantity
  const auto before = snapshot();

  file.open();
  EXPECT_EQ(error_code(), 46);
  file.rebuild_keys();
  EXPECT_EQ(error_code(), 40);
  EXPECT_EQ(error_text(), "CREATES DUPLICATE KEY");
  EXPECT_FALSE(file.is_open());
  // The refused rebuild did not open the file, but the lock taken by the open may still be held.
  // Closing gives it up, so that the SQL below can mend the record.
  file.close();
  EXPECT_EQ(changes(before, snapshot()), "");

  // Once the tool has mended the record, the rebuild works.
  sql_on("SMALL.DAT", "UPDATE records SET QTY = 40 WHERE rid = 4");
  // Called right after the close, without an open before it. The quantity is back at 40, so the
  // expected records need no change.
  file.rebuild_keys();
  ASSERT_EQ(error_code(), 0) << error_text();
  expect_keys_match(file, &rec, stored);
}

TEST_F(SmallFile, RebuildWorksOnAFileThatWasNeverOpened) {
  create_with(kSomeRows);
  file.close();
  fs::remove("SMALL.K01");
  fs::remove("SMALL.K02");
  // No open has asked for this rebuild, so the call has to take the lock and open the files by
  // itself. It leaves the file open for the check that follows.
  file.rebuild_keys();
  ASSERT_EQ(error_code(), 0) << error_text();
  expect_keys_match(file, &rec, stored);
}

// Another program changes a record after the rebuild has sorted the entries and before it
// writes them: the entries written are those of the records as they are then.
void change_record_two_outside(const char* step) {
  // The store calls the hook with the name of each step it reaches; this one acts at a single step
  // and lets the others pass. The SQL has to succeed at that moment, so the rebuild must not be
  // holding a lock that shuts out another writer.
  if (std::string(step) == "key entries sorted")
    sql_on("SMALL.DAT", "UPDATE records SET NAME = 'ECHO', QTY = 25 WHERE rid = 2");
}

TEST_F(SmallFile, ARecordChangedWhileTheRebuildSortsGetsTheEntriesOfItsNewValues) {
  create_with(kSomeRows);
  file.close();
  fs::remove("SMALL.K01");
  set_store_step_hook(change_record_two_outside);
  file.rebuild_keys();
  // The hook is global and would change record 2 again during a later rebuild, so it is removed
  // before the first check that can end the test.
  set_store_step_hook(nullptr);
  ASSERT_EQ(error_code(), 0) << error_text();
  // Both the name and the quantity were changed, so both key files would show entries left from
  // the values first sorted. Price 200 is the old one, which the outside change left alone.
  put({"ECHO", 25, 200, ""});
  stored[2] = record_bytes();
  expect_keys_match(file, &rec, stored);
  file.close();
  file.open();
  EXPECT_EQ(error_code(), 0) << error_text();
}

struct Denied {
  const char* name;
  const char* path;  // made read-only
  mode_t mode;
};
void PrintTo(const Denied& c, std::ostream* os) {
  *os << c.name;
}

class AccessDenied : public SmallFile, public ::testing::WithParamInterface<Denied> {};

TEST_P(AccessDenied, OpenReportsIt) {
  create_with(kSomeRows);
  file.close();
  // Root passes every permission check, so the child drops its rights. It is made the owner of the
  // files and the directory, so that a refusal comes from the mode bits under test and not from
  // somebody else's files.
  if (geteuid() == 0) {
    // root may write anything: the open runs as an ordinary user who owns the files.
    for (const auto& entry : fs::directory_iterator("."))
      ASSERT_EQ(chown(entry.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(".", 65534, 65534), 0);
  }
  // Done after the change of owner and before the snapshot. For the directory, mode 0555 still
  // lets its files be opened, but no new one can be made there, such as the journal SQLite needs
  // for a write.
  ASSERT_EQ(chmod(GetParam().path, GetParam().mode), 0);
  const auto before = snapshot();
  const int error = in_child(
      [&] {
        SmallRecord r;
        SmallNote n;
        IndexedFile other(kSmall, &r, &n);
        other.open();
        // Text and number travel home in one exit code: 5 comes back as 5 only if the text was
        // right too. A wrong text gives 105, and an open that succeeded gives 100, so neither
        // passes for the expected answer.
        return error_text() == "ACCESS DENIED" ? error_code() : 100 + error_code();
      },
      true);
  EXPECT_EQ(error, 5);
  EXPECT_EQ(changes(before, snapshot()), "");
}

INSTANTIATE_TEST_SUITE_P(Store, AccessDenied,
                         ::testing::Values(Denied{"DataFileReadOnly", "SMALL.DAT", 0444},
                                           Denied{"KeyFileReadOnly", "SMALL.K02", 0444},
                                           Denied{"MemoFileReadOnly", "SMALL.MEM", 0444},
                                           Denied{"DirectoryReadOnly", ".", 0555}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SmallFile, ASecondCopyOfTheProgramIsRefusedWhileTheFileIsOpen) {
  create_with(kSomeRows);
  EXPECT_EQ(open_in_another_process(), 32);
  file.close();
  // The child opens the file and ends without closing it. The open that follows in this process
  // shows that nothing of the child's lock is left.
  EXPECT_EQ(open_in_another_process(), 0);
  file.open();
  EXPECT_EQ(error_code(), 0);
}

// ---- duplicates -----------------------------------------------------------------------------

struct DuplicateCase {
  const char* name;
  bool change;  // change record 1 to the quantity of record 2, else add a record with it
};
void PrintTo(const DuplicateCase& c, std::ostream* os) {
  *os << c.name;
}

class Duplicate : public SmallFile, public ::testing::WithParamInterface<DuplicateCase> {};

TEST_P(Duplicate, OnTheUniqueKeyIsRefusedAndNothingIsWritten) {
  create_with(kSomeRows);
  // Quantity 20 belongs to record 2, so both ways break the unique key. The change also alters the
  // name: if the name key were written before the quantity is refused, the comparison of the files
  // would show it.
  if (GetParam().change) {
    file.read_by_pointer(1);
    ASSERT_EQ(error_code(), 0);
    ASSERT_TRUE(rec.qty.set_scaled(20));
    rec.name = "CHANGED";
  } else {
    put({"NEW", 20, 1, "NEW NOTE"});
  }
  // For an add this is still the pointer of the last row, for a change it is 1. A refused write
  // must leave it so, as a program may go on from the record it had.
  const RecordPointer pointer = file.pointer();
  const auto before = snapshot();
  GetParam().change ? file.change() : file.add();
  EXPECT_EQ(error_code(), 40);
  EXPECT_EQ(error_text(), "CREATES DUPLICATE KEY");
  EXPECT_EQ(changes(before, snapshot()), "");
  EXPECT_EQ(file.pointer(), pointer);
  EXPECT_EQ(file.record_count(), 4);
  expect_keys_match(file, &rec, stored);
}

INSTANTIATE_TEST_SUITE_P(Store, Duplicate,
                         ::testing::Values(DuplicateCase{"Add", false},
                                           DuplicateCase{"Change", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the position model ---------------------------------------------------------------------

// The records of the position cases, by label. In BYNAME order: A, D1, D3, F (D1 and D3 have
// equal key values); in record order D1, A, D3, F. D5 had the same key value and was deleted.
enum Label { A, D1, D3, F, D5, None };

enum class Op { Start, End, AtValue, AtValuePointer, RecordOrder, Next, Prev, Skip, Eof, Bof };

// A step is data, so a case reads as a short list of moves. What arg means depends on op; a label,
// a distance and a truth value all travel in the same int.
struct Step {
  Op op;
  int arg = 0;  // Next/Prev: the label expected; Skip: n; Eof/Bof: expected; AtValuePointer: label
  const char* name = "";  // AtValue*: the name put into the buffer
  int64_t price = 0;      // AtValue*: the price put into the buffer
};

// These small makers keep the tables readable. next and prev name the record that must come back,
// with None for a read that must fail with 33.
Step next(Label l) {
  return {Op::Next, l};
}
Step prev(Label l) {
  return {Op::Prev, l};
}
Step skip(int n) {
  return {Op::Skip, n};
}
Step eof(bool b) {
  return {Op::Eof, b};
}
Step bof(bool b) {
  return {Op::Bof, b};
}
// Without a pointer the place is in front of the first record with that key value; the overload
// with a label puts it at one record among equals, by key value and then pointer.
Step at(const char* name, int64_t price) {
  return {Op::AtValue, 0, name, price};
}
Step at(const char* name, int64_t price, Label pointer) {
  return {Op::AtValuePointer, pointer, name, price};
}
const Step kStart{Op::Start}, kEnd{Op::End}, kRecordOrder{Op::RecordOrder};

struct PositionCase {
  const char* name;
  std::vector<Step> steps;
};
void PrintTo(const PositionCase& c, std::ostream* os) {
  *os << c.name;
}

// A position is a record last read or a gap between two. After next(F) a failed next stays on F,
// so prev gives D3; after kEnd or a skip past the end the place is behind F, so prev gives F.
// skip(-1) after a read moves to the gap before that record: next returns it again and prev the
// one before it. The pointer of D5 leads behind D3, since 5 is greater than 3.
const std::vector<PositionCase> kPositionCases = {
    {"StartThenNext", {kStart, bof(true), eof(false), next(A)}},
    {"StartThenPrevious", {kStart, prev(None), next(A)}},
    {"EndThenPrevious", {kEnd, eof(true), bof(false), prev(F)}},
    {"EndThenNext", {kEnd, next(None), prev(F)}},
    {"AtAnExistingValue", {at("DELTA", 100), next(D1), at("DELTA", 100), prev(A)}},
    {"AtAValueBetweenRecords", {at("CHARLIE", 0), next(D1), at("CHARLIE", 0), prev(A)}},
    {"AtAValuePastTheLast", {at("ZULU", 0), eof(true), bof(false), next(None), prev(F)}},
    {"AtAValueBeforeTheFirst", {at("AAA", 0), bof(true), eof(false), prev(None), next(A)}},
    {"AtAValueWithAPointerBothWaysReturnThatRecord",
     {at("DELTA", 100, D3), next(D3), next(F), at("DELTA", 100, D3), prev(D3), prev(D1)}},
    {"AtAValueWithTheFirstOfEqualKeys",
     {at("DELTA", 100, D1), next(D1), at("DELTA", 100, D1), prev(D1)}},
    {"AtAValueWithADeletedPointerIsWhereItWouldBe",
     {at("DELTA", 100, D5), next(F), at("DELTA", 100, D5), prev(D3)}},
    {"AtAValueWithThePointerOfAnotherRecord",
     {at("DELTA", 100, A), next(D3), at("DELTA", 100, A), prev(D1)}},
    {"NextToTheEnd",
     {kStart, next(A), next(D1), eof(false), next(D3), next(F), eof(true), bof(false), next(None),
      next(None), prev(D3)}},
    {"PreviousToTheStart",
     {kEnd, prev(F), prev(D3), prev(D1), bof(false), prev(A), bof(true), eof(false), prev(None),
      next(D1)}},
    {"TurningAround", {kStart, next(A), next(D1), prev(A), next(D1), next(D3)}},
    {"SkipBackAfterNextRereadsTheRecord",
     {kStart, next(A), next(D1), skip(-1), next(D1), next(D3)}},
    {"SkipBackAfterNextThenPrevious", {kStart, next(A), next(D1), skip(-1), prev(A)}},
    {"SkipBackAfterPreviousThenNext", {kEnd, prev(F), prev(D3), skip(-1), next(D3)}},
    {"SkipBackAfterPreviousThenPrevious", {kEnd, prev(F), prev(D3), skip(-1), prev(D1)}},
    {"SkipForwardAfterReadThenPrevious", {kStart, next(A), next(D1), skip(1), prev(D1)}},
    {"SkipForwardAfterReadThenNext", {kStart, next(A), next(D1), skip(1), next(D3)}},
    {"SkipTwoBack", {kStart, next(A), next(D1), next(D3), skip(-2), next(D1)}},
    {"SkipFromTheStart", {kStart, skip(2), next(D3), kStart, skip(2), prev(D1)}},
    {"SkipFromTheEnd", {kEnd, skip(-2), prev(D1), kEnd, skip(-2), next(D3)}},
    {"SkipFromAValue", {at("CHARLIE", 0), skip(1), next(D3), at("CHARLIE", 0), skip(-1), next(A)}},
    {"SkipPastTheEnd", {kStart, skip(10), eof(true), next(None), prev(F)}},
    {"SkipPastTheStart", {kEnd, skip(-10), bof(true), prev(None), next(A)}},
    {"LookAheadDoesNotMove",
     {kStart, eof(false), bof(true), next(A), eof(false), bof(true), next(D1), bof(false),
      next(D3)}},
    {"LookAheadAtTheLastRecord", {kEnd, prev(F), eof(true), bof(false), prev(D3)}},
    {"RecordOrder",
     {kRecordOrder, bof(true), next(D1), next(A), next(D3), next(F), eof(true), next(None),
      prev(D3)}},
    {"RecordOrderSkipBack",
     {kRecordOrder, next(D1), next(A), skip(-1), next(A), skip(-1), prev(D1)}},
};

class Position : public SmallFile, public ::testing::WithParamInterface<PositionCase> {
 protected:
  // The base class makes the directory first, then the five rows get the pointers 1 to 5. Each
  // case starts with a step that sets a position, so the place left by the removal does not
  // matter.
  void SetUp() override {
    SmallFile::SetUp();
    create_with({{"DELTA", 10, 100, "NOTE OF D1"},
                 {"ALPHA", 20, 200, ""},
                 {"DELTA", 30, 100, "NOTE OF D3"},
                 {"FOXTROT", 40, 50, "NOTE OF F"},
                 {"DELTA", 50, 100, "NOTE OF D5"}});
    // Added and then removed, so that 5 is a pointer that was once in use with the key value of D1
    // and D3. The cases with a deleted pointer ask for exactly this place.
    remove(5);
  }
  static RecordPointer rid_of(int label) {
    // Listed in the order of Label, so the two must change together: A was added second and has
    // pointer 2, D1 was first and has 1. None has no entry here and must not be looked up.
    static const RecordPointer rids[] = {2, 1, 3, 4, 5};
    return rids[label];
  }
};

TEST_P(Position, StepsReturnTheExpectedRecords) {
  int i = 0;
  for (const Step& step : GetParam().steps) {
    SCOPED_TRACE("step " + std::to_string(i++));
    switch (step.op) {
      case Op::Start:
        file.set_start(kByName);
        break;
      case Op::End:
        file.set_end(kByName);
        break;
      case Op::RecordOrder:
        file.set_record_order();
        break;
      case Op::AtValue:
      case Op::AtValuePointer:
        // The key value is taken from the record buffer, so it is filled as a program would do it.
        // Cleared first, it holds nothing of the record read in the step before.
        file.clear();
        rec.name = step.name;
        ASSERT_TRUE(rec.price.set_scaled(step.price));
        if (step.op == Op::AtValue)
          file.set_at_value(kByName);
        else
          file.set_at_value(kByName, rid_of(step.arg));
        break;
      case Op::Skip:
        file.skip(step.arg);
        break;
      case Op::Eof:
        // The answers of eof() and bof() look ahead from the present place. The cases put reads
        // after them to show that asking does not move it.
        EXPECT_EQ(file.eof(), step.arg != 0) << "eof";
        break;
      case Op::Bof:
        EXPECT_EQ(file.bof(), step.arg != 0) << "bof";
        break;
      case Op::Next:
      case Op::Prev: {
        // Something recognisable in the buffers, to see that a failed read leaves them alone.
        std::memset(static_cast<void*>(&rec), 0x5A, sizeof rec);
        std::memset(static_cast<void*>(&note), 0x5B, sizeof note);
        const std::string rec_before = record_bytes(), note_before = note_bytes();
        const RecordPointer pointer_before = file.pointer();
        step.op == Op::Next ? file.read_next() : file.read_previous();
        // At the end of the order nothing may change: buffers, pointer and position all stay. The
        // position shows in the steps after the failed read.
        if (step.arg == None) {
          EXPECT_EQ(error_code(), 33);
          EXPECT_EQ(error_text(), "RECORD NOT AVAILABLE");
          EXPECT_EQ(record_bytes(), rec_before);
          EXPECT_EQ(note_bytes(), note_before);
          EXPECT_EQ(file.pointer(), pointer_before);
        } else {
          const RecordPointer expected = rid_of(step.arg);
          ASSERT_EQ(error_code(), 0) << error_text();
          EXPECT_EQ(file.pointer(), expected);
          EXPECT_EQ(record_bytes(), stored[expected]);
          EXPECT_EQ(note_bytes(), notes[expected]);
        }
        break;
      }
    }
    // Reads set their own expectation above. The other moves must report success even when they go
    // past an end: skip(10) over four records is no error, just the end of the order.
    if (step.op != Op::Next && step.op != Op::Prev) {
      EXPECT_EQ(error_code(), 0) << error_text();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Store, Position, ::testing::ValuesIn(kPositionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// expected is the pointer of the record that the first read after the write must return, forward
// or back according to the flag.
struct AfterWriteCase {
  const char* name;
  std::function<void(SmallFile&)> write;
  bool forward;
  RecordPointer expected;
};
void PrintTo(const AfterWriteCase& c, std::ostream* os) {
  *os << c.name;
}

// kSomeRows in BYNAME order: ALPHA (2), DELTA (1), DELTA (3), FOXTROT (4).
const std::vector<AfterWriteCase> kAfterWriteCases = {
    {"AddThenNext",
     [](SmallFile& t) {
       // CHARLIE falls between ALPHA (2) and the first DELTA (1), so the read after the add gives
       // 1 going on and, in the next case, 2 going back.
       t.add({"CHARLIE", 99, 0, ""});
     },
     true, 1},
    {"AddThenPrevious",
     [](SmallFile& t) {
       t.add({"CHARLIE", 99, 0, ""});
     },
     false, 2},
    {"ChangeThenNext",
     [](SmallFile& t) {
       // Record 3 moves from behind record 1 to the gap after ALPHA. Reading goes on from the new
       // place and gives 1; from the old place it would have been FOXTROT, pointer 4.
       t.file.read_by_pointer(3);
       t.rec.name = "BRAVO";
       t.file.change();
     },
     true, 1},
    {"ChangeThenPrevious",
     [](SmallFile& t) {
       // The same move read backwards: the record before BRAVO is ALPHA, pointer 2. From the place
       // it had as DELTA the answer would have been 1.
       t.file.read_by_pointer(3);
       t.rec.name = "BRAVO";
       t.file.change();
     },
     false, 2},
    {"RemoveThenNext", [](SmallFile& t) { t.remove(1); }, true, 3},
    {"RemoveThenPrevious", [](SmallFile& t) { t.remove(1); }, false, 2},
};

class AfterWrite : public SmallFile, public ::testing::WithParamInterface<AfterWriteCase> {};

TEST_P(AfterWrite, ReadingGoesOnFromTheRecordWritten) {
  create_with(kSomeRows);
  // This chooses the order in which reading goes on; the write then moves the place within it. A
  // removed record keeps its place as a gap, so after removing 1 the neighbours are 3 and 2.
  file.set_start(kByName);
  GetParam().write(*this);
  ASSERT_EQ(error_code(), 0) << error_text();
  GetParam().forward ? file.read_next() : file.read_previous();
  ASSERT_EQ(error_code(), 0);
  EXPECT_EQ(file.pointer(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Store, AfterWrite, ::testing::ValuesIn(kAfterWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SmallFile, AnEmptyFileHasNothingBeforeOrAfterAnyPosition) {
  create_with({});
  // Every way to set a position is tried, including a pointer that does not exist in the file. In
  // an empty file they all amount to the same place, at the start and at the end at once.
  const std::vector<std::pair<const char*, std::function<void()>>> positions = {
      {"start", [&] { file.set_start(kByName); }},
      {"end", [&] { file.set_end(kByQty); }},
      {"value", [&] { file.set_at_value(kByName); }},
      {"value and pointer", [&] { file.set_at_value(kByQty, 1); }},
      {"record order", [&] { file.set_record_order(); }},
  };
  for (const auto& [name, set] : positions) {
    SCOPED_TRACE(name);
    set();
    EXPECT_TRUE(file.eof());
    EXPECT_TRUE(file.bof());
    file.read_next();
    EXPECT_EQ(error_code(), 33);
    file.read_previous();
    EXPECT_EQ(error_code(), 33);
  }
}

TEST_F(SmallFile, ReadByKeyAndByPointer) {
  create_with(kSomeRows);  // pointers 1..4: DELTA, ALPHA, DELTA, FOXTROT
  // Pointer 2 is now one that was used and deleted, which the misses below compare with 99, which
  // was never given out.
  remove(2);

  // The first of equal keys in key order; reading on goes from there.
  put({"DELTA", 0, 100, ""});
  // The quantity 0 in the buffer matches no record and does not matter, as BYNAME consists of name
  // and price. Records 1 and 3 both match, and the lower pointer wins.
  file.read_by_key(kByName);
  ASSERT_EQ(error_code(), 0);
  EXPECT_EQ(file.pointer(), 1u);
  EXPECT_EQ(record_bytes(), stored[1]);
  EXPECT_EQ(note_bytes(), notes[1]);
  file.read_next();
  EXPECT_EQ(file.pointer(), 3u);

  // Nothing with that key, a deleted or never used pointer: 35, buffer and pointer unchanged.
  const std::vector<std::pair<const char*, std::function<void()>>> misses = {
      {"key",
       [&] {
         // One hundredth more than the price of the DELTA records. A read by key wants an exact
         // match and does not settle for the next higher one.
         put({"DELTA", 0, 101, ""});
         file.read_by_key(kByName);
       }},
      {"deleted pointer", [&] { file.read_by_pointer(2); }},
      {"unused pointer", [&] { file.read_by_pointer(99); }},
  };
  for (const auto& [name, miss] : misses) {
    SCOPED_TRACE(name);
    // Each miss starts from record 4, so the pointer checked afterwards has a known value that the
    // miss must have left alone.
    file.read_by_pointer(4);
    miss();
    EXPECT_EQ(error_code(), 35);
    EXPECT_EQ(error_text(), "RECORD NOT FOUND");
    EXPECT_EQ(file.pointer(), 4u);
  }

  // Pointer 0 detaches: no current record, the buffer as it was.
  file.read_by_pointer(4);
  const std::string before = record_bytes();
  // Detaching is a success and not a miss, and it keeps the buffer. Change and remove then have no
  // record to work on and answer 33, where a miss among the reads gives 35.
  file.read_by_pointer(0);
  EXPECT_EQ(error_code(), 0);
  EXPECT_EQ(file.pointer(), 0u);
  EXPECT_EQ(record_bytes(), before);
  file.change();
  EXPECT_EQ(error_code(), 33);
  file.remove();
  EXPECT_EQ(error_code(), 33);
  EXPECT_EQ(file.record_count(), 3);
}

// ---- key order ------------------------------------------------------------------------------

TEST_F(SmallFile, KeysOrderNumbersByValueAndTextsByUnsignedBytes) {
  // Added in an order unlike the sorted one.
  const std::vector<int64_t> quantities = {5, -99999, 99999, 0, -1, 100, -100, 1, 99, -5};
  // Hundredths, matched by place with the quantities and names: row i gets pointer i + 1. Zero,
  // small values around it and the largest of either sign are there, so a key that sorted by
  // packed bytes or by size without sign would fail.
  const std::vector<int64_t> prices = {0, 9999999, -1, -9999999, 1, 100, -100, 12345, -12345, 99};
  const std::vector<std::string> names = {"\xE1", "a", "A",  "\xFF", "\x01",
                                          "  A",  "B", "AB", "\x80", "\x7F"};
  file.create();
  for (size_t i = 0; i < quantities.size(); ++i) add({names[i], quantities[i], prices[i], ""});

  struct Order {
    const char* name;
    int key;
    std::function<bool(const SmallRecord&, const SmallRecord&)> less;
  };
  // The expected order comes from sorting the values themselves, without the key file. All
  // quantities and all names differ, so there are no ties that std::sort could leave in either
  // order.
  const std::vector<Order> orders = {
      {"numbers", kByQty, [](auto& a, auto& b) { return a.qty.value() < b.qty.value(); }},
      {"texts", kByName, [](auto& a, auto& b) { return a.name < b.name; }},
  };
  for (const Order& order : orders) {
    SCOPED_TRACE(order.name);
    std::vector<SmallRecord> expected;
    for (const auto& [rid, bytes] : stored) {
      SmallRecord r;
      std::memcpy(&r, bytes.data(), sizeof r);
      expected.push_back(r);
    }
    // Filled in pointer order and sorted here, so expected holds whole records. The pass below
    // compares every byte and not just the field of the key.
    std::sort(expected.begin(), expected.end(), order.less);
    file.set_start(order.key);
    for (const SmallRecord& r : expected) {
      file.read_next();
      ASSERT_EQ(error_code(), 0);
      EXPECT_EQ(record_bytes(), bytes_of(&r, sizeof r));
    }
    EXPECT_TRUE(file.eof());
  }

  // Money amounts of equal names, in the second place of a key.
  SmallFile::remove(1);  // keep the quantities unique while the names become equal
  // bytes is a reference into the model, so each renamed record is stored back at once. With the
  // names all alike, the price alone decides the order of BYNAME.
  for (auto& [rid, bytes] : stored) {
    file.read_by_pointer(static_cast<RecordPointer>(rid));
    rec.name = "SAME";
    file.change();
    ASSERT_EQ(error_code(), 0);
    bytes = record_bytes();
  }
  // Record 1 is gone, and its price is the first in the list, so sorting starts at the second.
  // Nine amounts remain, from -9999999 up to 9999999.
  std::vector<int64_t> sorted(prices.begin() + 1, prices.end());
  std::sort(sorted.begin(), sorted.end());
  // Set after the last change, because each change moved the position to the record it wrote.
  file.set_start(kByName);
  for (int64_t price : sorted) {
    file.read_next();
    EXPECT_EQ(rec.price.scaled(), price);
  }
  expect_keys_match(file, &rec, stored);
}

// A printout's pass of a few fields sorts the records itself: it must come in the very order of
// the key file (key bytes, then record pointer, for bytes no text order would give), fill only
// the fields asked for, and leave the position where a read by the key file goes on from.
TEST_F(SmallFile, APassOfAFewFieldsComesInTheKeysOrderAndLoadsOnlyItsFields) {
  // Three records are named A: 5 and 7 at price 100 tie and must come by pointer, while 9 at -100
  // comes before both. The names with zero, low and high bytes would change places in an order
  // made for text.
  create_with({{"\xE1", 5, 100, "N1"},
               {"a", -99999, 9999999, ""},
               {"\x01", 3, -1, "N3"},
               {"  A", 99999, -9999999, ""},
               {"A", 0, 100, "N5"},
               {"\xFF", -1, 0, ""},
               {"A", 7, 100, ""},
               {"\x00\x00"s, 8, 5, ""},
               {"A", 9, -100, "N9"},
               {"AB", 11, 100, ""}});
  for (int key : {kByName, kByQty}) {
    SCOPED_TRACE(key);
    // An empty list means every field. The second time round it undoes the choice made for the
    // first key, so that the expected records are read whole.
    file.load_only({});
    std::vector<std::pair<RecordPointer, std::string>> expected;  // by the key file
    file.set_start(key);
    while (!file.eof()) {
      file.read_next();
      ASSERT_EQ(error_code(), 0);
      expected.emplace_back(file.pointer(), record_bytes());
    }
    ASSERT_EQ(expected.size(), stored.size());

    // The field is named by its address in the record buffer, which is how the store knows that
    // the price alone is wanted.
    file.load_only({&rec.price});
    // Values no record has, so a field that was loaded although not asked for shows. The price is
    // set to 0 and must be overwritten by every read.
    put({"UNTOUCHED", 42, 0, "KEPT NOTE"});
    const std::string kept_note = note_bytes();
    file.set_start(key);
    for (const auto& [pointer, bytes] : expected) {
      ASSERT_FALSE(file.eof());
      file.read_next();
      ASSERT_EQ(error_code(), 0) << error_text();
      EXPECT_EQ(file.pointer(), pointer);
      SmallRecord want;
      std::memcpy(&want, bytes.data(), sizeof want);
      EXPECT_EQ(rec.price.scaled(), want.price.scaled());
      EXPECT_EQ(rec.name.view(), "UNTOUCHED ");
      EXPECT_EQ(rec.qty.scaled(), 42);
      EXPECT_EQ(note_bytes(), kept_note);
    }
    EXPECT_TRUE(file.eof());
    // Back from the last record by the key file: the one before it, whole.
    file.read_previous();
    ASSERT_EQ(error_code(), 0);
    EXPECT_EQ(file.pointer(), expected[expected.size() - 2].first);
    EXPECT_EQ(record_bytes(), expected[expected.size() - 2].second);
    // A pass that does not start at the start of the order reads whole records.
    std::memcpy(&rec, expected[3].second.data(), sizeof rec);
    // This position is set by value and pointer, not at the start of the order. The buffer is then
    // wiped, so the full record checked below can only have come from the read.
    file.set_at_value(key, expected[3].first);
    rec = SmallRecord{};
    file.read_next();
    EXPECT_EQ(file.pointer(), expected[3].first);
    EXPECT_EQ(record_bytes(), expected[3].second);
  }
  file.load_only({});
  file.set_start(kByName);
  file.read_next();
  EXPECT_EQ(record_bytes(), stored[file.pointer()]) << "every field again";
  EXPECT_EQ(note_bytes(), notes[file.pointer()]);
}

TEST_F(SmallFile, APassOverAStretchOfAKeyReadsTheRecordsWhoseKeyBeginsWithTheBuffersValues) {
  // DELTA stands three times with different prices, added in an order that is not the one by
  // price. DELT and DELTAS check that a field is matched over its full padded width and not as the
  // beginning of a longer name.
  create_with({{"DELTA", 10, 300, "ONE"},
               {"ALPHA", 20, 200, ""},
               {"DELTA", 30, 100, "THREE"},
               {"DELTAS", 40, 100, ""},
               {"DELT", 50, 100, ""},
               {"FOXTROT", 60, 50, ""},
               {"DELTA", 70, -5, ""}});
  // What a pass hands on: each record's pointer, quantity and note.
  const auto pass = [&](const char* name, std::optional<int64_t> price, size_t fields,
                        size_t stop_after = 100) {
    // The values to match are taken from the record buffer. Without a price the caller asks for
    // one field, so the zero left in the price plays no part.
    rec = SmallRecord{};
    rec.name = name;
    if (price) {
      EXPECT_TRUE(rec.price.set_scaled(*price));
    }
    std::vector<std::string> seen;
    // fields says how many fields of the key, from its first, must match: 1 takes the name, 2 the
    // name and price. The callback runs with the record and note in the buffers and ends the pass
    // by returning false; with stop_after 1 that is at the first record.
    file.scan_prefix(kByName, fields, [&] {
      seen.push_back(std::to_string(file.pointer()) + " " + std::to_string(rec.qty.value()) + " " +
                     std::string(note.trimmed()));
      return seen.size() < stop_after;
    });
    EXPECT_EQ(error_code(), 0) << error_text();
    return seen;
  };
  using Seen = std::vector<std::string>;
  enum class Open { Writing, ReadingOnly, WithoutTheKeyFile };
  for (const Open how : {Open::Writing, Open::ReadingOnly, Open::WithoutTheKeyFile}) {
    SCOPED_TRACE(static_cast<int>(how));
    file.close();
    // A normal open would ask for a rebuild now. The read-only open succeeds without the file, and
    // the pass then has to find its records another way, which shows in their order.
    if (how == Open::WithoutTheKeyFile) fs::remove("SMALL.K01");
    if (how == Open::Writing)
      file.open();
    else
      file.open_read_only();
    ASSERT_EQ(error_code(), 0) << error_text();
    // In the key's order (name, price); without the key file, in record order. DELT and DELTAS
    // are other names, whatever bytes they share.
    const Seen in_order = how == Open::WithoutTheKeyFile ? Seen{"1 10 ONE", "3 30 THREE", "7 70 "}
                                                         : Seen{"7 70 ", "3 30 THREE", "1 10 ONE"};
    // By price the order is -5, 100, 300, which are the pointers 7, 3, 1; in record order it is 1,
    // 3, 7. The same three records must come either way.
    EXPECT_EQ(pass("DELTA", std::nullopt, 1), in_order);
    EXPECT_EQ(pass("DELTA", 100, 2), Seen{"3 30 THREE"});
    EXPECT_EQ(pass("DELTA", 100, 1, 1).size(), 1u);  // the pass stops when told
    // A stretch without records is no error: the callback is not called and the error number stays
    // 0.
    EXPECT_EQ(pass("BRAVO", std::nullopt, 1), Seen{});
    // BYNAME has two fields, so a count of 0 or 3 makes no sense for it and is answered as a
    // record not found.
    for (const size_t fields : {size_t{0}, size_t{3}}) {
      file.scan_prefix(kByName, fields, [] { return true; });
      EXPECT_EQ(error_code(), StoreError::kRecordNotFound) << fields;
    }
  }
}

TEST_F(SmallFile, ClearedBuffersSortBeforeAndAfterEveryRecord) {
  create_with({{"\x00\x00"s, -99999, -9999999, ""},
               {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 99999, 9999999, ""},
               {"MIDDLE", 0, 0, ""}});
  for (int key : {kByName, kByQty}) {
    SCOPED_TRACE(key);
    // The quantity of the first row is exactly the lowest value, so its key ties with the cleared
    // buffer. Without a pointer the place is before all equals, and bof() must still be true.
    file.clear(Clear::Lowest);
    file.set_at_value(key);
    EXPECT_TRUE(file.bof());
    // Set anew, so that the read is checked from a fresh position and not from what bof() may have
    // left.
    file.set_at_value(key);
    file.read_next();
    ASSERT_EQ(error_code(), 0);
    const RecordPointer first = file.pointer();
    file.set_start(key);
    file.read_next();
    EXPECT_EQ(file.pointer(), first);

    file.clear(Clear::Highest);
    // The second row holds exactly the highest values, so by value alone the place would be in
    // front of it. The pointer, above any used here, puts the place behind it, which makes eof()
    // true and the read backwards return that row.
    file.set_at_value(key, 0xFFFFFFFF);
    EXPECT_TRUE(file.eof());
    file.set_at_value(key, 0xFFFFFFFF);
    file.read_previous();
    ASSERT_EQ(error_code(), 0);
    const RecordPointer last = file.pointer();
    file.set_end(key);
    file.read_previous();
    EXPECT_EQ(file.pointer(), last);
  }
}

TEST_F(SmallFile, ClearSetsEveryFieldAndBlankAlsoTheNote) {
  file.create();
  struct Case {
    Clear how;
    char text;
    int64_t qty, price;
    bool note_blank;
  };
  for (const Case& c :
       {Case{Clear::Blank, ' ', 0, 0, true}, Case{Clear::Lowest, '\x00', -99999, -9999999, false},
        Case{Clear::Highest, '\xFF', 99999, 9999999, false}}) {
    SCOPED_TRACE(static_cast<int>(c.how));
    // Every field gets another value first, so a clear that skipped one would leave 123, 456 or
    // the note standing.
    put({"SOMETHING", 123, 456, "A NOTE"});
    file.clear(c.how);
    EXPECT_EQ(error_code(), 0);
    EXPECT_EQ(rec.name.view(), std::string(10, c.text));
    EXPECT_EQ(rec.qty.value(), c.qty);
    EXPECT_EQ(rec.price.scaled(), c.price);
    // Going by the two other cases, a lowest or highest clear must keep the note: it is part of no
    // key, and these clears serve to set a position.
    EXPECT_EQ(note.blank(), c.note_blank);
  }
}

// ---- keys follow every write ----------------------------------------------------------------

TEST_F(InTempDir, EveryKeyFollowsAddsChangesAndDeletes) {
  CardRecord card;
  CardNote card_note;
  IndexedFile cards(kCards, &card, &card_note);
  cards.create();
  ASSERT_EQ(error_code(), 0) << error_text();

  // A fixed seed gives the same sequence of records on every run, so a failure can be repeated.
  std::mt19937 random(1234);
  const auto pick = [&](std::initializer_list<const char*> from) {
    return *(from.begin() + random() % from.size());
  };
  // Both ends are included: for 1950 to 1955 the remainder is taken by 6, giving 0 to 5, and added
  // to 1950.
  const auto some = [&](int64_t low, int64_t high) {
    return low + static_cast<int64_t>(random() % static_cast<uint64_t>(high - low + 1));
  };
  const auto fill = [&](int64_t number) {
    card = CardRecord{};
    EXPECT_TRUE(card.recordnumber.set_scaled(number));
    card.category = pick({"B", "F", "H", "\x9B"});
    // Thousands from -3000 to 3000 are added to a year, so values run from -1050 to 4955. Negative
    // numbers thus occur in the keys that start with or contain this field.
    EXPECT_TRUE(card.issueyear.set_scaled(some(-3, 3) * 1000 + some(1950, 1955)));
    // The text with \x8E is written as two literals because a hex escape takes in all hex digits
    // that follow it, and B and E would be read as part of the number.
    card.issuecompany = pick({"TOPPS", "FLEER", "DONRUSS",
                              "\x8E"
                              "BERG"});
    card.cardnumber = std::to_string(some(1, 30));
    card.lastname = pick({"AARON", "MAYS", "MANTLE", "\x99ZIL", "RUTH"});
    card.firstname = pick({"HANK", "WILLIE", "", "MICKEY"});
    card.cardteam = pick({"BRAVES", "GIANTS", "YANKEES"});
    card.cardgrade = pick({"MT", "EX", "VG"});
    EXPECT_TRUE(card.yearbought.set_scaled(some(1980, 1990)));
    EXPECT_TRUE(card.cost.set_scaled(some(-9999999, 9999999)));
    card.location = pick({"BOX 1", "BOX 2", "ALBUM"});
    EXPECT_TRUE(card.value.set_scaled(some(-500, 500)));
    card_note = pick({"", "CREASE", "SIGNED \xB2"});
  };

  std::map<int64_t, std::string> model, model_notes;
  // Counts up through all rounds and is not reset, since RIN is unique and a number used twice
  // would be refused.
  int64_t next_number = 1;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 60; ++i) {
      fill(next_number++);
      cards.add();
      ASSERT_EQ(error_code(), 0) << error_text();
      model[cards.pointer()] = bytes_of(&card, sizeof card);
      model_notes[cards.pointer()] = bytes_of(&card_note, sizeof card_note);
    }
    for (int i = 0; i < 15; ++i) {
      auto it = model.begin();
      std::advance(it, random() % model.size());
      cards.read_by_pointer(static_cast<RecordPointer>(it->first));
      ASSERT_EQ(error_code(), 0);
      // Saved before fill() overwrites the buffer. The record keeps its number, so the change
      // cannot clash with another record in the unique key, while the entries in the other keys
      // may all move.
      const int64_t number = card.recordnumber.value();
      fill(number);  // same record number, everything else anew
      cards.change();
      ASSERT_EQ(error_code(), 0) << error_text();
      it->second = bytes_of(&card, sizeof card);
      model_notes[it->first] = bytes_of(&card_note, sizeof card_note);
    }
    for (int i = 0; i < 10; ++i) {
      auto it = model.begin();
      std::advance(it, random() % model.size());
      cards.read_by_pointer(static_cast<RecordPointer>(it->first));
      cards.remove();
      ASSERT_EQ(error_code(), 0) << error_text();
      EXPECT_EQ(cards.pointer(), 0u);
      // The notes are erased first because the iterator is still needed for the pointer; erasing
      // from model makes it invalid.
      model_notes.erase(it->first);
      model.erase(it);
    }
    SCOPED_TRACE("round " + std::to_string(round));
    // Checked after each round and not just at the end, so a failure points to the round whose
    // writes caused it. Each round adds 60 records and removes 10, leaving 50, 100 and 150.
    expect_keys_match(cards, &card, model);
  }

  cards.close();
  cards.open();
  ASSERT_EQ(error_code(), 0) << error_text();
  EXPECT_EQ(cards.record_count(), static_cast<int64_t>(model.size()));
  // In record order the pointers rise, which is also the order of the map, so model and file can
  // be walked side by side.
  cards.set_record_order();
  for (const auto& [rid, bytes] : model) {
    cards.read_next();
    ASSERT_EQ(error_code(), 0);
    EXPECT_EQ(cards.pointer(), rid);
    EXPECT_EQ(bytes_of(&card, sizeof card), bytes);
    EXPECT_EQ(bytes_of(&card_note, sizeof card_note), model_notes[rid]);
  }
  EXPECT_TRUE(cards.eof());

  // A rebuild gives the same keys back.
  ASSERT_GT(model.size(), 128u);  // more entries than one batch of the rebuild
  cards.close();
  // The file of the sixth key, NAME. One missing key file is enough for the open to ask for a
  // rebuild, and all eight keys are checked after it.
  fs::remove("CARDS.K06");
  cards.open();
  EXPECT_EQ(error_code(), 46);
  cards.rebuild_keys();
  ASSERT_EQ(error_code(), 0) << error_text();
  expect_keys_match(cards, &card, model);
}

// ---- a failing disk -------------------------------------------------------------------------

TEST_F(SmallFile, AWriteThatFailsLeavesEveryFileAsItWas) {
  file.create();
  for (int i = 0; i < 400; ++i) add({"NAME " + std::to_string(i), i, i * 3, i % 2 ? "A NOTE" : ""});

  // No file may grow beyond the largest one: sooner or later an add needs a new page.
  uintmax_t largest = 0;
  // The limit set below holds for each file by itself. Taking the largest size lets the set stay
  // as it is, and the first write that would extend that file fails.
  for (const char* name : kSmallFiles) largest = std::max(largest, fs::file_size(name));
  // A write beyond the limit raises SIGXFSZ, which ends the process by default. Ignored, it turns
  // into a failed write that the store can report.
  const auto previous_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit;
  getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit limit = old_limit;
  // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
  // again without being root.
  limit.rlim_cur = largest;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);

  int failed_at = -1;
  std::map<std::string, std::string> before;
  for (int i = 400; i < 2000 && failed_at < 0; ++i) {
    // Taken anew before every add, because it cannot be known which one will fail. When the loop
    // ends, before holds the files as they were just ahead of the failed add.
    before = snapshot();
    put({"NAME " + std::to_string(i), i, i * 3, "NOTE"});
    file.add();
    if (error_code() != 0) failed_at = i;
  }
  // The limit and the signal handler are restored before any check that could end the test, or the
  // tests after it would run with them.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, previous_handler);

  ASSERT_GE(failed_at, 0);
  EXPECT_EQ(error_code(), 90);
  EXPECT_EQ(error_text(), "DISK WRITE ERROR");
  EXPECT_EQ(changes(before, snapshot()), "");
  // The quantities started at 0, so the number of the failed record equals the count of those
  // written: if 412 fails, 0 to 411 are in the file.
  EXPECT_EQ(file.record_count(), failed_at);

  // The same add works once the disk has room, and the files are whole.
  file.add();
  // The buffers still held the row that failed, so the add could simply be repeated. Reopening
  // without 46 then shows that the data file and the keys agree.
  ASSERT_EQ(error_code(), 0) << error_text();
  file.close();
  file.open();
  ASSERT_EQ(error_code(), 0) << error_text();
  EXPECT_EQ(file.record_count(), failed_at + 1);
}

TEST_F(SmallFile, AStatementThatFailsInsideAWriteUndoesTheWholeWrite) {
  create_with(kSomeRows);
  // Notes of records that do not exist yet, slipped into the note file with the sqlite3 tool:
  // the next add with a note cannot store its note after its record and keys are written. The
  // files disagree, as damaged ones do: the add is refused as on an invalid file.
  sql_on("SMALL.MEM",
         "WITH RECURSIVE n(i) AS (SELECT 5 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
         "INSERT INTO notes(rid, note) SELECT i, 'STRAY' FROM n");
  // Taken after the stray notes went in, so they count as part of the state to keep. The next
  // record would get pointer 5, which already has a note in the note file.
  const auto before = snapshot();
  put({"NEW", 99, 1, "A NOTE"});
  file.add();
  EXPECT_EQ(error_code(), 36);
  EXPECT_EQ(error_text(), "INVALID DATA FILE");
  EXPECT_EQ(changes(before, snapshot()), "");
  // The record and its key entries had been written by the time the note failed. The count of 4
  // and the unchanged files show that they were taken back as well.
  EXPECT_EQ(file.record_count(), 4);
  file.read_by_pointer(1);
  EXPECT_EQ(error_code(), 0);
  EXPECT_EQ(record_bytes(), stored[1]);
}

// ---- the read transaction held while the program only reads --------------------------------

// Opens a file of the directory read-only as the sqlite3 tool would and counts the rows of a
// table; -1 (and the reason in `why`) when it cannot.
int64_t rows_seen_by_another_reader(const std::string& file, const std::string& table,
                                    std::string* why = nullptr) {
  sqlite3* db = nullptr;
  int64_t rows = -1;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  // Each call is made only if the one before it succeeded, so rc ends as the first failure or as
  // SQLITE_ROW. All of them pass through the same clean-up at the end.
  if (rc == SQLITE_OK)
    rc = sqlite3_prepare_v2(db, ("SELECT count(*) FROM " + table).c_str(), -1, &s, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) rows = sqlite3_column_int64(s, 0);
  // Fetched before the close, since the message belongs to the connection.
  if (rows < 0 && why) *why = sqlite3_errmsg(db);
  sqlite3_finalize(s);
  sqlite3_close(db);
  return rows;
}

TEST_F(SmallFile, ReadsAfterAWriteSeeTheWrite) {
  create_with(kSomeRows);  // pointers 1..4: DELTA, ALPHA, DELTA, FOXTROT
  // Reading: the look-ahead of eof() keeps a statement stepped ahead as well.
  file.set_start(kByName);
  file.read_next();
  ASSERT_EQ(file.pointer(), 2u);
  // The answer is yes, there is more, and to know this the store has to look at the next record.
  // The write that follows must not be hindered by that open look.
  EXPECT_FALSE(file.eof());

  const RecordPointer added = add({"BRAVO", 50, 300, "ADDED"});
  file.read_by_pointer(added);
  ASSERT_EQ(error_code(), 0);
  EXPECT_EQ(record_bytes(), stored[added]);
  EXPECT_EQ(note_bytes(), notes[added]);
  EXPECT_EQ(file.record_count(), 5);

  file.read_by_pointer(4);
  note = "CHANGED NOTE";
  ASSERT_TRUE(rec.qty.set_scaled(41));
  file.change();
  ASSERT_EQ(error_code(), 0);
  stored[4] = record_bytes();
  notes[4] = note_bytes();
  // BYQTY uses the quantity alone, so the blank name does not matter. Finding 41 shows that the
  // changed entry is in the key, and the note that the note file followed too.
  put({"", 41, 0, ""});
  file.read_by_key(kByQty);
  ASSERT_EQ(error_code(), 0);
  EXPECT_EQ(file.pointer(), 4u);
  EXPECT_EQ(note_bytes(), notes[4]);

  // The quantities are now 10, 20, 30, 41 and 50, so the last of the order is the record just
  // added.
  file.set_end(kByQty);
  file.read_previous();  // QTY 50: BRAVO
  EXPECT_EQ(file.pointer(), added);
  remove(1);
  file.read_by_pointer(1);
  EXPECT_EQ(error_code(), 35);

  // Every order, both ways, holds what the writes left.
  for (int key : {kByName, kByQty}) {
    SCOPED_TRACE(key);
    expect_keys_match(file, &rec, stored);
    file.set_end(key);
    size_t seen = 0;
    // Going back until bof() visits each record once; expect_keys_match has covered the forward
    // direction. Counting them makes sure that the pass did not end early.
    while (!file.bof()) {
      file.read_previous();
      ASSERT_EQ(error_code(), 0);
      EXPECT_EQ(record_bytes(), stored[file.pointer()]);
      EXPECT_EQ(note_bytes(), notes[file.pointer()]);
      ++seen;
    }
    EXPECT_EQ(seen, stored.size());
  }
  file.set_record_order();
  for (const auto& [rid, bytes] : stored) {
    file.read_next();
    EXPECT_EQ(file.pointer(), rid);
    EXPECT_EQ(record_bytes(), bytes);
    EXPECT_EQ(note_bytes(), notes[rid]);
  }
  EXPECT_TRUE(file.eof());
}

TEST_F(SmallFile, AnotherReaderReadsTheFilesWhileTheProgramReadsThem) {
  create_with(kSomeRows);
  file.set_start(kByName);
  file.read_next();
  EXPECT_FALSE(file.eof());
  // The buffer holds the record just read, ALPHA with quantity 20, so the place is in front of
  // that same record in the other key and the read returns it again.
  file.set_at_value(kByQty);
  file.read_next();
  ASSERT_EQ(error_code(), 0);

  // The sqlite3 tool, read-only, while the program is in the middle of its reads.
  for (const auto& [name, table] : {std::pair{"SMALL.DAT", "records"},
                                    {"SMALL.K01", "entries"},
                                    {"SMALL.K02", "entries"},
                                    {"SMALL.MEM", "notes"}}) {
    std::string why;
    // Every record has an entry in both key files, which makes 4, but ALPHA has no note and so no
    // row among the notes, which makes 3.
    EXPECT_EQ(rows_seen_by_another_reader(name, table, &why), table == "notes"s ? 3 : 4)
        << name << ": " << why;
  }

  // While that reader is in the middle of its own pass, the program reads on.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2("SMALL.DAT", &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT rid FROM records ORDER BY rid", -1, &s, nullptr),
            SQLITE_OK);
  // Stepped once and left unfinished, the statement keeps SQLite's read lock on the data file
  // through the whole pass of the store.
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  file.set_start(kByName);
  int read = 0;
  while (!file.eof()) {
    file.read_next();
    ASSERT_EQ(error_code(), 0);
    ++read;
  }
  EXPECT_EQ(read, 4);
  // The outside reader has to finish before the add below, as its read lock would stand in the way
  // of the store's write.
  sqlite3_finalize(s);
  sqlite3_close(db);

  // The program's own write needs no one else's lock, and the tool sees it at once.
  add({"GOLF", 70, 700, "SEVENTH"});
  EXPECT_EQ(rows_seen_by_another_reader("SMALL.DAT", "records"), 5);
  EXPECT_EQ(rows_seen_by_another_reader("SMALL.MEM", "notes"), 4);
}

TEST_F(SmallFile, AfterAWriteOrCloseTheProgramHoldsNoLockOnItsFiles) {
  create_with(kSomeRows);
  file.set_start(kByName);
  file.read_next();
  EXPECT_FALSE(file.eof());
  // The write ends the reading that went on before it. If the store kept a lock on the note file
  // afterwards, the SQL that follows would fail.
  add({"GOLF", 70, 700, ""});
  // A change made with the sqlite3 tool between the program's write and its next read is seen.
  sql_on("SMALL.MEM", "UPDATE notes SET note = 'BY THE TOOL' WHERE rid = 1");
  file.read_by_pointer(1);
  ASSERT_EQ(error_code(), 0);
  // The tool wrote 11 characters; the store pads them with blanks to the 20 of the field.
  EXPECT_EQ(note.view(), "BY THE TOOL         ");
  file.set_start(kByName);
  while (!file.eof()) file.read_next();
  file.close();
  // The full pass just before had the store reading all its files again, so this SQL also shows
  // that close() gives those reads up.
  sql_on("SMALL.DAT", "UPDATE records SET NAME = 'ECHO' WHERE rid = 3");
  // The tool changed a key field: the keys no longer agree and are rebuilt.
  file.open();
  EXPECT_EQ(error_code(), 46);
  file.rebuild_keys();
  ASSERT_EQ(error_code(), 0) << error_text();
  file.read_by_pointer(3);
  EXPECT_EQ(rec.name.view(), "ECHO      ");
}

TEST_F(SmallFile, AProgramKilledWhileReadingLeavesTheFilesAsTheyWere) {
  create_with(kSomeRows);
  file.close();
  const auto before = snapshot();
  // The exit codes 1 and 2 tell a failed open from a failed read, and 3 would mean the signal had
  // no effect. None of them is -1, so that value proves the child was killed in the middle of its
  // reads.
  const int killed = in_child([] {
    SmallRecord r;
    SmallNote n;
    IndexedFile other(kSmall, &r, &n);
    other.open();
    if (error_code() != 0) return 1;
    other.set_start(kByName);
    other.read_next();
    if (other.eof() || error_code() != 0) return 2;
    other.read_by_pointer(3);
    raise(SIGKILL);
    return 3;
  });
  EXPECT_EQ(killed, -1);
  EXPECT_EQ(changes(before, snapshot()), "");
  // No lock of the dead process is left, and the open needs no rebuild, since reading alone had
  // changed nothing in the files.
  file.open();
  ASSERT_EQ(error_code(), 0) << error_text();
  expect_keys_match(file, &rec, stored);
}

TEST_F(SmallFile, TextsWithLongPrintableRunsAndOtherBytesComeBackWhole) {
  // Runs of 7, 8, 9 and 10 printable bytes come before, after or without a byte that needs
  // translating, so a conversion that handles several bytes at a time is tried on either side of
  // its boundaries. Zero bytes and notes that begin with blanks are there too.
  const std::vector<SmallRow> rows = {
      {"ABCDEFGH\x8E\x99", 1, 1, "ABCDEFGHIJKLMNOPQRS\xFB"},
      {"ABCDEFGHIJ", 2, 2,
       "ABCDEFGH\x01"
       "BCDEFGHIJKL"},
      {"ABCDEFG\x7F", 3, 3, "12345678 12345678 1\x7F"},
      {"\x80"
       "BCDEFGHIJ",
       4, 4, "        \xB0         X"},
      {"ABCDEFGHI\xFF", 5, 5, "ABCDEFGHIJKLMNOP\x00QRS"s},
      {"~ !\"#$%&'(", 6, 6, "}~ !\"#$%&'()*+,-./0 "},
  };
  create_with(rows);
  file.close();
  file.open();
  ASSERT_EQ(error_code(), 0) << error_text();
  for (const auto& [rid, bytes] : stored) {
    file.clear();
    file.read_by_pointer(static_cast<RecordPointer>(rid));
    ASSERT_EQ(error_code(), 0);
    EXPECT_EQ(record_bytes(), bytes) << rid;
    EXPECT_EQ(note_bytes(), notes[rid]) << rid;
  }
  // The quantities equal the pointers, so this key gives the records in the order of the map. The
  // same bytes are checked once more, this time read in a pass instead of one by one.
  file.set_start(kByQty);
  for (const auto& [rid, bytes] : stored) {
    file.read_next();
    ASSERT_EQ(file.pointer(), rid);
    EXPECT_EQ(record_bytes(), bytes) << rid;
    EXPECT_EQ(note_bytes(), notes[rid]) << rid;
  }
}

// A file of many records (made with the sqlite3 tool, its keys rebuilt), a note on every third.
class LargeFile : public SmallFile {
 protected:
  static constexpr int kRecords = 3000;
  void SetUp() override {
    SmallFile::SetUp();
    // The empty set is created by the store, so the tables and triggers are its own. The rows then
    // go in by SQL, which is quicker than 3000 single adds but leaves the keys behind.
    create_with({});
    file.close();
    // There are 700 names for 3000 records, and the price repeats every 50, which divides 700.
    // Records of one name therefore have one price as well: 1, 701, 1401, 2101 and 2801 are all
    // N0219 at 1.25. Each key value occurs four or five times and the pointer decides among them.
    sql_on("SMALL.DAT",
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
               std::to_string(kRecords) +
               ") INSERT INTO records(NAME, QTY, PRICE) "
               "SELECT printf('N%04d', (i * 7919) % 700), i, (i % 50) * 1.25 FROM n");
    sql_on("SMALL.MEM",
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
               std::to_string(kRecords) +
               ") INSERT INTO notes(rid, note) SELECT i, printf('NOTE OF %d', i) FROM n "
               "WHERE i % 3 = 0");
    file.open();
    // The rows were added behind the back of the keys, so the open has to ask for a rebuild;
    // anything else would mean that the setup did not work.
    ASSERT_EQ(error_code(), 46);
    file.rebuild_keys();
    ASSERT_EQ(error_code(), 0) << error_text();
    refresh_model();
  }
  // What each record and note is, read one by one by pointer.
  void refresh_model() {
    stored.clear();
    notes.clear();
    // Covers the pointers 1 to kRecords, so a record added later must be put into the model by the
    // test. The reads move the position and fill the buffers, and a test in the middle of a pass
    // has to find its place again afterwards.
    for (int rid = 1; rid <= kRecords; ++rid) {
      file.read_by_pointer(static_cast<RecordPointer>(rid));
      if (error_code() == 35) continue;
      ASSERT_EQ(error_code(), 0);
      stored[rid] = record_bytes();
      notes[rid] = note_bytes();
    }
  }
  // The pointers in the order of key k, as its key file lists them.
  std::vector<int64_t> order_of(int k) const {
    std::vector<int64_t> rids;
    for (const auto& [key, rid] : entries_of(k == kByName ? "SMALL.K01" : "SMALL.K02"))
      rids.push_back(rid);
    return rids;
  }
  // Reads `count` records on in one direction and checks each against the model and the order;
  // `last` is the place in that order of the record read last (-1 at the start, the number of
  // records at the end).
  void expect_reads(int k, bool forward, int64_t* last, int64_t count) {
    // Read from the key file at each call, so it reflects writes made before it. The caller must
    // then give a place that is right for the new order.
    const std::vector<int64_t> rids = order_of(k);
    for (int64_t i = 0; i < count; ++i) {
      // The place moves by one before it is used: from -1 the first forward read is expected at 0,
      // from kRecords the first backward read at kRecords - 1.
      forward ? file.read_next() : file.read_previous();
      ASSERT_EQ(error_code(), 0) << "read " << i;
      *last += forward ? 1 : -1;
      ASSERT_EQ(file.pointer(), rids[static_cast<size_t>(*last)]) << "read " << i;
      ASSERT_EQ(record_bytes(), stored[file.pointer()]) << file.pointer();
      ASSERT_EQ(note_bytes(), notes[file.pointer()]) << file.pointer();
    }
  }
};

TEST_F(LargeFile, LongPassesInKeyOrderGiveEveryRecordWithItsNote) {
  for (int k : {kByName, kByQty}) {
    SCOPED_TRACE(k);
    file.set_start(k);
    int64_t last = -1;
    expect_reads(k, true, &last, kRecords);
    EXPECT_TRUE(file.eof());
    file.set_end(k);
    // One past the last place, which stands for the end of the order, as -1 does for its start.
    last = kRecords;
    expect_reads(k, false, &last, kRecords);
    EXPECT_TRUE(file.bof());
  }
  // Back and forth in the middle of a long pass, and eof() on the way.
  file.set_start(kByName);
  int64_t last = -1;
  expect_reads(kByName, true, &last, 1500);
  expect_reads(kByName, false, &last, 700);
  EXPECT_FALSE(file.eof());
  EXPECT_FALSE(file.bof());
  // 1500 reads lead to place 1499 and 700 back to 799, so 3000 - 1 - 799 = 2200 reads remain. last
  // carries the place from one call to the next.
  expect_reads(kByName, true, &last, kRecords - 1 - last);
  EXPECT_TRUE(file.eof());
}

TEST_F(LargeFile, ALongPassSeesTheNotesOfWritesMadeDuringIt) {
  file.set_start(kByName);
  int64_t last = -1;
  expect_reads(kByName, true, &last, 1400);
  // The program's own write: a note given, a note taken away, a record added with a note.
  const RecordPointer here = file.pointer();
  // The order before the writes. It picks the records 1500, 1600 and 2500, all ahead of the place
  // reached, 1399, so their notes are altered before the pass gets to them.
  const std::vector<int64_t> rids = order_of(kByName);
  file.read_by_pointer(static_cast<RecordPointer>(rids[1500]));
  note = "GIVEN LATER";
  file.change();
  ASSERT_EQ(error_code(), 0);
  file.read_by_pointer(static_cast<RecordPointer>(rids[1600]));
  note = "";
  file.change();
  ASSERT_EQ(error_code(), 0);
  // Four records already have this name, all at price 0, so the new one ties with them and comes
  // fifth through its pointer, 3001. Every record behind it moves on by one place, the current one
  // included.
  put({"N0000", 99999, 0, "A NEW ONE"});
  file.add();
  ASSERT_EQ(error_code(), 0);
  // The sqlite3 tool between the writes and the next read.
  sql_on("SMALL.MEM", "INSERT OR REPLACE INTO notes(rid, note) VALUES (" +
                          std::to_string(rids[2500]) + ", 'BY THE TOOL')");
  refresh_model();
  // refresh_model() stops at kRecords, so the added record is read and put into the model here.
  file.read_by_pointer(kRecords + 1);
  ASSERT_EQ(error_code(), 0);
  stored[kRecords + 1] = record_bytes();
  notes[kRecords + 1] = note_bytes();
  EXPECT_EQ(note.view(), "A NEW ONE           ");

  // Reading the record puts its key values into the buffer; together with its pointer they set the
  // place in front of that very record. The read after that returns it, and the pass goes on from
  // there.
  file.read_by_pointer(here);
  file.set_at_value(kByName, here);
  file.read_next();
  ASSERT_EQ(file.pointer(), here);
  const std::vector<int64_t> now = order_of(kByName);
  // The place is looked up again in the new order: 1400 instead of 1399. With 3001 entries that
  // leaves 1600 reads.
  last = std::find(now.begin(), now.end(), here) - now.begin();
  expect_reads(kByName, true, &last, static_cast<int64_t>(now.size()) - 1 - last);
  EXPECT_TRUE(file.eof());
  EXPECT_EQ(notes[rids[2500]].substr(0, 11), "BY THE TOOL");
  EXPECT_EQ(notes[rids[1500]].substr(0, 11), "GIVEN LATER");
}

// ---- the error table --------------------------------------------------------------------------

TEST(StoreErrors, ACallerSetsAnErrorByItsNumberAndGetsTheTablesText) {
  // Pairs the name of each error with its text. The numbers stand in a list of their own below, in
  // the same order, so an error added to one needs its place in the other.
  const std::pair<StoreError::Number, const char*> table[] = {
      {StoreError::kFileNotFound, "FILE NOT FOUND"},
      {StoreError::kAccessDenied, "ACCESS DENIED"},
      {StoreError::kReadError, "DISK READ ERROR"},
      {StoreError::kFileInUse, "FILE IS IN USE"},
      {StoreError::kNotAvailable, "RECORD NOT AVAILABLE"},
      {StoreError::kRecordNotFound, "RECORD NOT FOUND"},
      {StoreError::kInvalidDataFile, "INVALID DATA FILE"},
      {StoreError::kFileNotOpen, "FILE NOT OPEN"},
      {StoreError::kDuplicateKey, "CREATES DUPLICATE KEY"},
      {StoreError::kRebuildKeys, "KEY FILE MUST BE REBUILT"},
      {StoreError::kInvalidMemo, "INVALID MEMO FILE"},
      {StoreError::kMemoNotFound, "MEMO FILE NOT FOUND"},
      {StoreError::kFileExists, "FILE ALREADY EXISTS"},
      {StoreError::kWriteError, "DISK WRITE ERROR"},
  };
  // Written out as plain numbers so that a changed value in the enumeration is noticed. Programs
  // compare error_code() with these numbers, as the tests above do.
  const int numbers[] = {2, 5, 30, 32, 33, 35, 36, 37, 40, 46, 57, 73, 80, 90};
  for (size_t i = 0; i < std::size(table); ++i) {
    const auto& [number, text] = table[i];
    EXPECT_EQ(int{number}, numbers[i]) << text;
    // Setting an error by its number alone must bring its text along; both are then read back the
    // way they are after a failed file operation.
    set_store_error(number);
    EXPECT_EQ(error_code(), numbers[i]);
    EXPECT_EQ(error_text(), text);
    EXPECT_EQ(std::string(store_error_text(number)), text);
  }
  // Setting kOk clears the text too, so nothing of the last error of the loop is left. A number
  // outside the table still has a text and does not fail.
  set_store_error(StoreError::kOk);
  EXPECT_EQ(error_code(), 0);
  EXPECT_EQ(error_text(), "");
  EXPECT_EQ(std::string(store_error_text(12345)), "UNKNOWN ERROR");
}

}  // namespace
}  // namespace platform
