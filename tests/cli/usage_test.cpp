// The command line's own words: help, version, and the usage errors with their exit status.
#include <sstream>
#include <string>
#include <vector>

#include "run.h"

namespace {

using cli::CommandTest;

// The lines of a help text after its usage lines wider than an 80-column terminal.
std::vector<std::string> wide_lines(const std::string& text) {
  std::vector<std::string> wide;
  // Starts at the first blank line, which ends the usage lines; those may be wider. The text must
  // have a blank line, as substr throws when find returns npos. Widths are counted in bytes, and a
  // line of exactly 80 passes.
  std::istringstream in(text.substr(text.find("\n\n")));
  for (std::string line; std::getline(in, line);)
    if (line.size() > 80) wide.push_back(line);
  return wide;
}

// The newline in front ties the match to the start of a line, so the very first line of the text
// is never matched.
bool has_line_starting(const std::string& text, const std::string& start) {
  return text.find("\n" + start) != std::string::npos;
}

TEST_F(CommandTest, HelpAndVersionGoToStandardOutputWithStatusZero) {
  for (const char* help : {"--help", "-h"}) {
    const cli::Result r = hobbydex({help});
    EXPECT_EQ(r.status, 0) << help;
    EXPECT_EQ(r.err, "") << help;
    // rfind with position 0 can only match at the very start, so a result of 0 means the text
    // begins with these words.
    EXPECT_EQ(r.out.rfind("usage: hobbydex [DIR]", 0), 0u) << r.out;
    for (const char* line :
         {"hobbydex export [--format=csv|spreadsheet|json] [--output=FILE] [--directory=DIR]",
          "hobbydex import [--format=csv|spreadsheet|json] [--add-lookups] [--decimal-comma] "
          "[--directory=DIR] FILE",
          "hobbydex backup [--output=DEST] [--directory=DIR]",
          "hobbydex check [--repair] [--directory=DIR]"})
      EXPECT_NE(r.out.find(line), std::string::npos) << line;
  }
  const cli::Result r = hobbydex({"--help"});
  EXPECT_EQ(hobbydex({"help"}).out, r.out) << "hobbydex help is --help";
  EXPECT_EQ(r.out.find("usage on standard output"), std::string::npos) << r.out;
  // A line in words for the run and each subcommand, the environment, where to read more.
  for (const char* start :
       {"  hobbydex [DIR]  the program on the collection in DIR", "  export          writes",
        "  import          adds", "  backup          copies", "  check           checks",
        "  find            lists", "  HOBBYDEX_PRINTER  where printouts go",
        "  HOBBYDEX_BACKUPS  how many daily backups"})
    EXPECT_TRUE(has_line_starting(r.out, start)) << start << "\n" << r.out;
  EXPECT_NE(r.out.find("See man hobbydex."), std::string::npos) << r.out;
  // The message after << is evaluated only when the check fails, so [0] is never taken from an
  // empty list.
  EXPECT_TRUE(wide_lines(r.out).empty()) << wide_lines(r.out)[0];
  for (const char* version : {"--version", "-V"}) {
    const cli::Result r = hobbydex({version});
    EXPECT_EQ(r.status, 0);
    // The program's own version is fixed, but of SQLite only the major number, so that another 3.x
    // library does not fail the test.
    EXPECT_EQ(r.out.rfind("hobbydex 1.0\nSQLite 3.", 0), 0u) << r.out;
  }
  EXPECT_TRUE(names_in(base_).empty()) << "nothing is created";
}

// One subcommand and its options, written just as the help prints them, placeholders included.
struct SubcommandHelpCase {
  std::string name;
  std::vector<std::string> options;  // each with a line of its own in words
};

TEST_F(CommandTest, EachSubcommandsHelpSaysWhatItAndEachOptionDo) {
  const SubcommandHelpCase cases[] = {
      {"export", {"--format=csv|spreadsheet|json", "--output=FILE", "--directory=DIR"}},
      {"import",
       {"--format=csv|spreadsheet|json", "--add-lookups", "--decimal-comma", "--directory=DIR",
        "--columns=HEADER=FIELD,...", "--map=FILE", "--set FIELD=VALUE", "--ignore=COLUMN",
        "--truncate", "--dry-run"}},
      {"backup", {"--output=DEST", "--directory=DIR"}},
      {"check", {"--repair", "--directory=DIR"}},
      {"find", {"--sort=ORDER", "--format=text|csv|json", "--directory=DIR", "--"}},
      {"summary",
       {"--by=GROUPING", "--sort=ORDER", "--format=text|csv|json", "--since=YYYY-MM-DD",
        "--directory=DIR", "--"}},
      {"revalue", {"--dry-run", "--directory=DIR"}},
      {"history", {"--record=N", "--format=text|csv|json", "--directory=DIR"}},
  };
  // A directory named like the subcommand: since a bare word can also be the collection's
  // directory, this shows that help is taken as the subcommand even when such a directory exists.
  std::filesystem::create_directory(base_ / "help");
  for (const SubcommandHelpCase& c : cases) {
    const cli::Result r = hobbydex({c.name, "--help"});
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(r.out.rfind("usage: hobbydex " + c.name + " [", 0), 0u) << r.out;
    // A paragraph in words after the usage line, then the options.
    EXPECT_NE(r.out.find("\n\n"), std::string::npos) << r.out;
    EXPECT_GT(r.out.size(), 300u) << r.out;
    // An option is followed by two spaces and its words, or stands alone on its line with the
    // words below. Checking what follows matters most for the bare "--", which would otherwise
    // match the start of any long option.
    for (const std::string& option : c.options)
      EXPECT_TRUE(has_line_starting(r.out, "  " + option + "  ") ||
                  has_line_starting(r.out, "  " + option + "\n"))
          << option << "\n"
          << r.out;
    EXPECT_TRUE(wide_lines(r.out).empty()) << wide_lines(r.out)[0];
    EXPECT_EQ(hobbydex({"help", c.name}).out, r.out) << "hobbydex help " << c.name;
    EXPECT_EQ(hobbydex({c.name, "-h"}).out, r.out) << c.name << " -h";
  }
  // An unknown name after help is a usage error like any other, not a reason to print the general
  // help with status 0.
  const cli::Result r = hobbydex({"help", "bogus"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "hobbydex: no subcommand 'bogus'");
  EXPECT_EQ(names_in(base_), std::vector<std::string>{"help"}) << "nothing is created";
  EXPECT_TRUE(names_in(base_ / "help").empty()) << "help is the subcommand, not the directory";
}

// Status 2 is for words the command line cannot take, 1 for a well-formed command whose directory
// cannot be used.
struct UsageCase {
  std::vector<std::string> args;
  int status;
  std::string message;  // the first line on standard error
};

TEST_F(CommandTest, WrongWordsAreToldOnStandardErrorWithTheirStatus) {
  // Has to exist before the runs, so that its case gets past the check for a missing path and is
  // refused for not being a directory.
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
    // Only the first line is compared, because a usage error goes on with the usage text. Without
    // a newline, find returns npos and substr gives the whole text.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.message);
    EXPECT_EQ(r.out, "");
    // The usage follows only when the words were wrong; for status 1 the message is all that is
    // checked.
    if (c.status == 2) {
      EXPECT_NE(r.err.find("\nusage: hobbydex"), std::string::npos) << r.err;
    }
  }
  // Also shows that no-such-directory was not created by being named.
  EXPECT_EQ(names_in(base_), std::vector<std::string>{"plain-file"}) << "no collection is made";
}

}  // namespace
