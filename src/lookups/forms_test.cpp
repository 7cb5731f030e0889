// The four lookup record forms, run headless: adding, changing, deleting, the field options.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include "data/files.h"
#include "data/globals.h"
#include "lookups/lookups.h"
#include "platform/ui/keys.h"
#include "testing/scenario.h"

namespace {

using namespace platform;
using testing_support::Scenario;

// One lookup form and how to reach its record.
struct LookupForm {
  const char* name;
  void (*procedure)();
  IndexedFile& file;
  int key;
  // Window place, the message field (window row, column) and the first entry field.
  int win_row, win_col, msg_row, msg_col, field_row, field_col;
  // What the user types for an add (each text is followed by Enter), and what is stored.
  std::vector<std::string> typed;
  std::vector<std::string> stored;
  // Reads the buffer's fields as texts.
  std::vector<std::string> (*fields)();
  // Puts values into the buffer.
  void (*set)(const std::vector<std::string>&);
};

std::vector<LookupForm> forms() {
  return {
      {"TEAMNAME",
       TEAMNAME,
       TEAMS,
       TMS::TEAMKEY,
       16,
       3,
       2,
       6,
       4,
       6,
       {"  red sox"},
       {"RED SOX"},
       [] { return std::vector<std::string>{std::string(TMS::TEAMS.view())}; },
       [](const std::vector<std::string>& v) { TMS::TEAMS = v[0]; }},
      {"COMPANYNAME",
       COMPANYNAME,
       CARDCOMP,
       COS::COMPANIES,
       16,
       3,
       2,
       6,
       4,
       14,
       {"topps"},
       {"TOPPS"},
       [] { return std::vector<std::string>{std::string(COS::CARDCOMPANY.view())}; },
       [](const std::vector<std::string>& v) { COS::CARDCOMPANY = v[0]; }},
      {"CATEGORYNAME",
       CATEGORYNAME,
       CATEGORY,
       CAT::SPORTCAT,
       14,
       3,
       2,
       5,
       5,
       11,
       {"baseball", "b"},
       {"BASEBALL", "B"},
       [] {
         return std::vector<std::string>{std::string(CAT::CATEGORIES.view()),
                                         std::string(CAT::CATCODE.view())};
       },
       [](const std::vector<std::string>& v) {
         CAT::CATEGORIES = v[0];
         CAT::CATCODE = v[1];
       }},
      {"GRADENAME",
       GRADENAME,
       GRADES,
       GRA::CODES,
       15,
       3,
       2,
       5,
       5,
       11,
       {" near mint", "nm"},
       {"NEAR MINT", "NM"},
       [] {
         return std::vector<std::string>{std::string(GRA::GRADING.view()),
                                         std::string(GRA::GRADECODE.view())};
       },
       [](const std::vector<std::string>& v) {
         GRA::GRADING = v[0];
         GRA::GRADECODE = v[1];
       }},
  };
}

// Every record of a file in key order, as texts.
std::vector<std::vector<std::string>> records(const LookupForm& f) {
  std::vector<std::vector<std::string>> out;
  f.file.set_start(f.key);
  for (;;) {
    f.file.read_next();
    if (error_code() != 0) break;
    auto fields = f.fields();
    for (auto& t : fields) t.erase(t.find_last_not_of(' ') + 1);
    out.push_back(fields);
  }
  return out;
}

void add_record(const LookupForm& f, const std::vector<std::string>& values) {
  f.file.clear();
  f.set(values);
  f.file.add();
  ASSERT_EQ(error_code(), 0) << error_text();
}

// Reads the record of these values by its key, as the browser does before it calls the form.
void read_record(const LookupForm& f, const std::vector<std::string>& values) {
  f.file.clear();
  f.set(values);
  f.file.read_by_key(f.key);
}

TEST(LookupForms, AddStoresUpperCaseLeftJustifiedAndReturnsDone) {
  for (const auto& f : forms()) {
    SCOPED_TRACE(f.name);
    Scenario s;
    s.open_files();
    f.file.clear();
    f.file.read_by_pointer(0);
    REQUEST = 1;
    s.run(f.procedure);
    // The request's text, centred in the message field in yellow on blue.
    EXPECT_EQ(s.text(f.win_row + f.msg_row - 1, f.win_col + f.msg_col - 1, 30),
              "     Record will be Added     ");
    EXPECT_EQ(s.attr(f.win_row + f.msg_row - 1, f.win_col + f.msg_col - 1), 0x1E);
    // The cursor is in the first data field, which shows reversed.
    EXPECT_EQ(s.attr(f.win_row + f.field_row - 1, f.win_col + f.field_col - 1), 0x07);
    for (const auto& t : f.typed) {
      s.type(t);
      s.key(kEnter);
    }
    EXPECT_TRUE(s.finished()) << s.dump();
    EXPECT_EQ(REQUEST, 0);
    EXPECT_EQ(records(f), std::vector<std::vector<std::string>>{f.stored});
    // Stored padded with blanks to the full width, and found by its key.
    read_record(f, f.stored);
    EXPECT_EQ(error_code(), 0);
  }
}

TEST(LookupForms, ChangeRewritesTheRecordItWasReadFrom) {
  for (const auto& f : forms()) {
    SCOPED_TRACE(f.name);
    Scenario s;
    s.open_files();
    add_record(f, {"AAA", "A"});
    add_record(f, {"ZZZ", "Z"});
    read_record(f, {"ZZZ", "Z"});
    ASSERT_EQ(error_code(), 0);
    REQUEST = 2;
    s.run(f.procedure);
    EXPECT_NE(s.dump().find("Record will be Changed"), std::string::npos);
    s.type("QQQ");  // overwrites from the first position
    s.key(kEnter);
    if (f.typed.size() == 2) s.key(kEnter);
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(REQUEST, 0);
    const auto all = records(f);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0][0], "AAA");
    EXPECT_EQ(all[1][0], "QQQ");
  }
}

TEST(LookupForms, DeletePromptOnlyEnterConfirms) {
  for (const auto& f : forms()) {
    SCOPED_TRACE(f.name);
    Scenario s;
    s.open_files();
    add_record(f, {"KEEP", "K"});
    read_record(f, {"KEEP", "K"});
    REQUEST = 3;
    s.run(f.procedure);
    EXPECT_NE(s.dump().find("Press Enter to Delete"), std::string::npos);
    // The values are on view, the cursor never enters them.
    EXPECT_EQ(s.text(f.win_row + f.field_row - 1, f.win_col + f.field_col - 1, 4), "KEEP");
    EXPECT_EQ(s.attr(f.win_row + f.field_row - 1, f.win_col + f.field_col - 1), 0x70);
    s.keys({'x', kF10, kUp, kTab});
    EXPECT_FALSE(s.finished());
    EXPECT_EQ(s.backend().beeps(), 3);
    EXPECT_EQ(records(f).size(), 1u);
    s.key(kEnter);
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(REQUEST, 0);
    EXPECT_TRUE(records(f).empty());
  }
}

TEST(LookupForms, EscAtTheDeletePromptKeepsTheRecord) {
  const auto f = forms()[0];
  Scenario s;
  s.open_files();
  add_record(f, {"KEEP"});
  TMS::TEAMS = "KEEP";
  TEAMS.read_by_key(TMS::TEAMKEY);
  REQUEST = 3;
  s.run(TEAMNAME);
  s.key(kEsc);
  EXPECT_TRUE(s.finished());
  EXPECT_EQ(REQUEST, 3);
  EXPECT_EQ(records(f).size(), 1u);
}

TEST(LookupForms, RequiredFieldsRefuseEnterAndStopACompletionPass) {
  Scenario s;
  s.open_files();
  CAT::RECORD = {};
  CATEGORY.read_by_pointer(0);
  REQUEST = 1;
  s.run(CATEGORYNAME);
  s.key(kEnter);  // the empty name may not be left
  EXPECT_FALSE(s.finished());
  EXPECT_EQ(s.backend().cursor().row, 14 + 5 - 1);
  EXPECT_EQ(s.backend().cursor().col, 3 + 11 - 1);
  s.type("hockey");
  s.key(kF10);  // the pass stops in the empty code field
  EXPECT_FALSE(s.finished());
  EXPECT_EQ(s.backend().cursor().col, 3 + 34 - 1);
  EXPECT_EQ(s.attr(18, 36), 0x07);
  s.type("h");
  s.key(kEnter);
  EXPECT_TRUE(s.finished());
  EXPECT_EQ(REQUEST, 0);
  EXPECT_EQ(CATEGORY.record_count(), 1);
}

TEST(LookupForms, EscFirstRestoresAChangedFieldThenLeavesWithoutWriting) {
  Scenario s;
  s.open_files();
  TMS::TEAMS = "RED SOX";
  TEAMS.add();
  TEAMS.read_by_key(TMS::TEAMKEY);
  REQUEST = 2;
  s.run(TEAMNAME);
  s.type("XY");
  EXPECT_EQ(s.text(19, 8, 7), "XYD SOX");
  s.key(kEsc);
  EXPECT_FALSE(s.finished());
  EXPECT_EQ(s.text(19, 8, 7), "RED SOX");
  s.key(kEsc);
  EXPECT_TRUE(s.finished());
  EXPECT_EQ(REQUEST, 2);
  TMS::TEAMS = "RED SOX";
  TEAMS.read_by_key(TMS::TEAMKEY);
  EXPECT_EQ(error_code(), 0);
}

TEST(LookupForms, CtrlEscAfterEditsWritesNothing) {
  Scenario s;
  s.open_files();
  GRA::RECORD = {};
  GRADES.read_by_pointer(0);
  REQUEST = 1;
  s.run(GRADENAME);
  s.type("MINT");
  s.key(kEnter);
  s.type("M");
  s.key(kCtrlEsc);
  EXPECT_TRUE(s.finished());
  EXPECT_EQ(REQUEST, 1);
  EXPECT_EQ(GRADES.record_count(), 0);
}

TEST(LookupForms, WindowsAsDrawn) {
  Scenario s;
  s.open_files();
  REQUEST = 1;
  s.run(TEAMNAME);
  EXPECT_EQ(s.text(16, 3, 40), "╔══════════════════════════════════════╗");
  EXPECT_EQ(s.text(18, 3, 40), "║        Enter SPORTS TEAM Name        ║");
  EXPECT_EQ(s.text(21, 3, 40), "║    ENTER = SAVE   │    ESC = EXIT    ║");
  EXPECT_EQ(s.attr(16, 3), 0x39);
  EXPECT_EQ(s.attr(18, 12), 0x71);
  EXPECT_EQ(s.attr(21, 8), 0x1E);
  EXPECT_EQ(s.attr(21, 23), 0x1B);  // the divider's stroke in the legend row
  EXPECT_EQ(s.attr(20, 10), 0x1B);
  EXPECT_EQ(s.attr(17, 4), 0x1F);
  EXPECT_EQ(s.attr(23, 5), 0x08);                // shadow below
  EXPECT_EQ(s.attr(17, 43), 0x08);               // shadow right
  EXPECT_EQ(s.cell(16, 43), (Cell{' ', 0x07}));  // the screen underneath
  s.key(kCtrlEsc);

  s.run(CATEGORYNAME);
  EXPECT_EQ(s.text(14, 3, 38), "┌────────────────────────────────────┐");
  EXPECT_EQ(s.text(17, 3, 38), "│   Enter Sport CATEGORY    &  CODE  │");
  EXPECT_EQ(s.text(21, 3, 38), "│ F-10 = SAVE  │  CTRL & ESC = ABORT │");
  EXPECT_EQ(s.attr(15, 4), 0x1E);  // the message row band
  EXPECT_EQ(s.attr(19, 10), 0x71);
  EXPECT_EQ(s.attr(23, 41), 0x08);
  s.key(kCtrlEsc);

  s.run(GRADENAME);
  EXPECT_EQ(s.text(18, 3, 38), "│   Enter GRADING           CODE     │");
  EXPECT_EQ(s.attr(16, 4), 0x1F);
  EXPECT_EQ(s.attr(21, 5), 0x1E);
  // Every cell of the frame (window rows 1-8, columns 1-38 at screen row 15, column 3) is in
  // the frame colour, the message row's right edge included; only the key legend's band
  // reaches over the right edge of its row.
  for (int r = 15; r <= 22; ++r)
    for (int c = 3; c <= 40; ++c)
      if (r == 15 || r == 22 || c == 3 || c == 40) {
        EXPECT_EQ(s.attr(r, c), r == 21 && c == 40 ? 0x1E : 0x39)
            << "row " << r << ", column " << c;
      }
  s.key(kCtrlEsc);
}

// While it lives, no file may grow: every write the store tries fails as on a full disk.
class FullDisk {
 public:
  FullDisk() {
    previous_ = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit none = old_;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &none);
  }
  ~FullDisk() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, previous_);
  }

 private:
  rlimit old_{};
  sighandler_t previous_;
};

TEST(LookupForms, AFailedWriteShowsTheStopBoxAndKeepsTheFormOpenWithNothingWritten) {
  Scenario s;
  s.open_files();
  TMS::TEAMS = "";
  TEAMS.read_by_pointer(0);
  REQUEST = 1;
  {
    FullDisk full;
    s.run(TEAMNAME);
    s.type("red sox");
    s.key(kEnter);
    EXPECT_NE(s.dump().find("'Error: DISK WRITE ERROR Adding t'"), std::string::npos) << s.dump();
    EXPECT_NE(s.dump().find("Press Esc to quit program, Enter to continue"), std::string::npos);
    s.key(kEnter);
  }
  EXPECT_FALSE(s.finished());
  EXPECT_EQ(REQUEST, 1);
  EXPECT_EQ(s.text(17, 8, 30), "       DISK WRITE ERROR       ");
  EXPECT_EQ(s.backend().cursor().row, 19);  // back in the team name, which kept its text
  EXPECT_EQ(s.text(19, 8, 7), "RED SOX");
  EXPECT_EQ(TEAMS.record_count(), 0);
  // With the disk writable again the same form saves.
  s.key(kEnter);
  EXPECT_TRUE(s.finished());
  EXPECT_EQ(REQUEST, 0);
  EXPECT_EQ(TEAMS.record_count(), 1);
}

TEST(LookupForms, AFailedDeleteReturnsToTheDeletePrompt) {
  Scenario s;
  s.open_files();
  TMS::TEAMS = "CUBS";
  TEAMS.add();
  TEAMS.read_by_key(TMS::TEAMKEY);
  REQUEST = 3;
  {
    FullDisk full;
    s.run(TEAMNAME);
    s.key(kEnter);
    EXPECT_NE(s.dump().find("'Error: DISK WRITE ERROR Deleting"), std::string::npos) << s.dump();
    s.key(kEnter);
  }
  EXPECT_FALSE(s.finished());
  EXPECT_EQ(REQUEST, 3);
  EXPECT_EQ(TEAMS.record_count(), 1);
  s.key(kEnter);  // at the delete prompt again: Enter deletes now
  EXPECT_TRUE(s.finished());
  EXPECT_EQ(TEAMS.record_count(), 0);
}

TEST(LookupForms, EscInTheStopBoxOfAFailedWriteEndsTheProgram) {
  Scenario s;
  s.open_files();
  TMS::TEAMS = "";
  TEAMS.read_by_pointer(0);
  REQUEST = 1;
  FullDisk full;
  s.run(TEAMNAME);
  s.type("x");
  s.key(kEnter);
  s.key(kEsc);
  EXPECT_TRUE(s.finished());
  EXPECT_EQ(s.exit_code(), 1);
}

}  // namespace
