// The command line's own words: help, version, and the usage errors with their exit status.
#include <string>
#include <vector>

#include "run.h"

namespace {

using cli::CommandTest;

TEST_F(CommandTest, HelpAndVersionGoToStandardOutputWithStatusZero) {
  for (const char* help : {"--help", "-h"}) {
    const cli::Result r = hobbydex({help});
    EXPECT_EQ(r.status, 0) << help;
    EXPECT_EQ(r.err, "") << help;
    EXPECT_EQ(r.out.rfind("usage: hobbydex [DIR]", 0), 0u) << r.out;
    for (const char* line :
         {"hobbydex export [--format=csv|spreadsheet|json] [--output=FILE] [--directory=DIR]",
          "hobbydex import [--format=csv|spreadsheet|json] [--add-lookups] [--decimal-comma] "
          "[--directory=DIR] FILE",
          "hobbydex backup [--output=DEST] [--directory=DIR]",
          "hobbydex check [--repair] [--directory=DIR]"})
      EXPECT_NE(r.out.find(line), std::string::npos) << line;
  }
  for (const char* version : {"--version", "-V"}) {
    const cli::Result r = hobbydex({version});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("hobbydex 1.0\nSQLite 3.", 0), 0u) << r.out;
  }
  EXPECT_TRUE(names_in(base_).empty()) << "nothing is created";
}

struct UsageCase {
  std::vector<std::string> args;
  int status;
  std::string message;  // the first line on standard error
};

TEST_F(CommandTest, WrongWordsAreToldOnStandardErrorWithTheirStatus) {
  cli::write_file(base_ / "plain-file", "x");
  const UsageCase cases[] = {
      {{"--bogus"}, 2, "hobbydex: unknown option '--bogus'"},
      {{"-x"}, 2, "hobbydex: unknown option '-x'"},
      {{"one", "two"}, 2, "hobbydex: too many arguments"},
      {{"no-such-directory"}, 1, "hobbydex: no-such-directory: No such file or directory"},
      {{"plain-file"}, 1, "hobbydex: plain-file: not a directory"},
  };
  for (const UsageCase& c : cases) {
    const cli::Result r = hobbydex(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0];
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.message);
    EXPECT_EQ(r.out, "");
    if (c.status == 2) {
      EXPECT_NE(r.err.find("\nusage: hobbydex"), std::string::npos) << r.err;
    }
  }
  EXPECT_EQ(names_in(base_), std::vector<std::string>{"plain-file"}) << "no collection is made";
}

}  // namespace
