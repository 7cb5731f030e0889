// Writes of the program after another program (the sqlite3 tool) changed the data file while
// the program ran: a no-duplicates key is kept by the records themselves, and the next open
// rebuilds the keys that no longer know every record.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/store/store.h"
#include "platform/store/test_directory.h"
#include "platform/ui/types.h"

namespace platform {
namespace {

using store_test::sql_by_another_program;

struct Item {
  String<10> name;
  Decimal<5, 0> number;  // no duplicates
};
using ItemNote = String<20>;

const FileSpec kItems{
    "ITEMS",
    sizeof(Item),
    {{"NAME", 0, 10, FieldKind::Text}, {"NUMBER", 10, 3, FieldKind::Decimal, 5, 0}},
    {{"BYNAME", {0}, true}, {"BYNUMBER", {1}, false}},
    sizeof(ItemNote)};
constexpr int kByName = 0;
constexpr int kNumberField = 1;

class OutsideChange : public store_test::InFreshDirectory {
 public:
  void SetUp() override {
    InFreshDirectory::SetUp();
    file.create();
    ASSERT_EQ(error_code(), 0) << error_text();
    for (int n = 1; n <= 3; ++n) add("ITEM " + std::to_string(n), n);
  }
  void TearDown() override {
    file.close();
    InFreshDirectory::TearDown();
  }
  void put(const std::string& name, int64_t number) {
    rec = Item{};
    rec.name = name;
    ASSERT_TRUE(rec.number.set_scaled(number));
    note = "";
  }
  void add(const std::string& name, int64_t number) {
    put(name, number);
    file.add();
  }
  std::vector<std::string> names_in_name_order() {
    std::vector<std::string> names;
    file.set_start(kByName);
    while (!file.eof()) {
      file.read_next();
      if (error_code() != 0) break;
      names.emplace_back(rec.name.trimmed());
    }
    return names;
  }

  Item rec;
  ItemNote note;
  IndexedFile file{kItems, &rec, &note};
};

struct LaterWrite {
  const char* what;
  std::function<void(OutsideChange&)> write;
  friend void PrintTo(const LaterWrite& w, std::ostream* os) { *os << w.what; }
};

class AfterAnOutsideUpdate : public OutsideChange,
                             public ::testing::WithParamInterface<LaterWrite> {};

// The sqlite3 tool renames a record; the program's next write (of another record) must not tell
// the data file that its keys agree with it again: the next open rebuilds them, and the name list
// then shows the new name.
TEST_P(AfterAnOutsideUpdate, TheNextOpenRebuildsTheKeys) {
  sql_by_another_program("ITEMS.DAT", "UPDATE records SET NAME = 'ZULU' WHERE NUMBER = 2");
  EXPECT_TRUE(file.changed_elsewhere());
  GetParam().write(*this);
  ASSERT_EQ(error_code(), 0) << error_text();
  file.close();
  file.open();
  EXPECT_EQ(error_code(), StoreError::kRebuildKeys);
  file.rebuild_keys();
  ASSERT_EQ(error_code(), 0) << error_text();
  EXPECT_FALSE(file.changed_elsewhere());
  const std::vector<std::string> names = names_in_name_order();
  EXPECT_EQ(names.back(), "ZULU");
  file.close();
  file.open();  // and once rebuilt, the keys agree for good
  EXPECT_EQ(error_code(), 0) << error_text();
}

INSTANTIATE_TEST_SUITE_P(Writes, AfterAnOutsideUpdate,
                         ::testing::Values(LaterWrite{"add",
                                                      [](OutsideChange& t) { t.add("NEW", 9); }},
                                           LaterWrite{"change",
                                                      [](OutsideChange& t) {
                                                        t.file.read_by_pointer(1);
                                                        t.rec.name = "CHANGED";
                                                        t.file.change();
                                                      }},
                                           LaterWrite{"remove",
                                                      [](OutsideChange& t) {
                                                        t.file.read_by_pointer(3);
                                                        t.file.remove();
                                                      }},
                                           LaterWrite{"add_all",
                                                      [](OutsideChange& t) {
                                                        int left = 2;
                                                        t.file.add_all([&] {
                                                          t.put("BULK", 20 + left);
                                                          return left-- > 0;
                                                        });
                                                      }}),
                         [](const auto& info) { return std::string(info.param.what); });

// The sqlite3 tool adds a record numbered 21, which the key of numbers does not hold: the
// program's writes refuse a second 21 as the key would, and the highest number is found in the
// records.
TEST_F(OutsideChange, AnOutsideRowKeepsItsNoDuplicatesValue) {
  sql_by_another_program("ITEMS.DAT", "INSERT INTO records(NAME, NUMBER) VALUES ('OUTSIDE', 21)");
  EXPECT_TRUE(file.changed_elsewhere());
  EXPECT_EQ(file.largest(kNumberField), 21);
  EXPECT_EQ(error_code(), 0);

  add("SECOND 21", 21);
  EXPECT_EQ(error_code(), StoreError::kDuplicateKey);
  file.read_by_pointer(1);
  ASSERT_EQ(error_code(), 0);
  ASSERT_TRUE(rec.number.set_scaled(21));
  file.change();
  EXPECT_EQ(error_code(), StoreError::kDuplicateKey);
  int left = 2;
  file.add_all([&] {
    put("BULK", 20 + left);  // 22, then 21
    return left-- > 0;
  });
  EXPECT_EQ(error_code(), StoreError::kDuplicateKey);
  EXPECT_EQ(file.tally(), 4);

  add("TWENTY-TWO", 22);  // a free number is taken
  EXPECT_EQ(error_code(), 0) << error_text();
  file.close();
  file.open();
  EXPECT_EQ(error_code(), StoreError::kRebuildKeys);
  file.rebuild_keys();
  EXPECT_EQ(error_code(), 0) << error_text();
  EXPECT_EQ(file.record_count(), 5);
}

}  // namespace
}  // namespace platform
