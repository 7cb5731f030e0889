// The printer device: where the bytes go for each setting of HOBBYDEX_PRINTER, and that a
// device which fails never ends the program.
#include "platform/printer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Every byte value once, CR, LF and form feed included: the device must pass them unchanged.
std::string all_bytes() {
  std::string s;
  for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  return s;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_script(const fs::path& p, const std::string& body) {
  std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
  fs::permissions(p, fs::perms::owner_all);
}

// A fresh directory as the current directory, and HOBBYDEX_PRINTER and PATH put back after.
class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "hobbydex-printer-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    previous_dir_ = fs::current_path();
    fs::current_path(dir_);
    saved_printer_ = saved("HOBBYDEX_PRINTER");
    saved_path_ = saved("PATH");
  }
  void TearDown() override {
    restore("HOBBYDEX_PRINTER", saved_printer_);
    restore("PATH", saved_path_);
    fs::current_path(previous_dir_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  static std::optional<std::string> saved(const char* name) {
    const char* v = getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  }
  static void restore(const char* name, const std::optional<std::string>& v) {
    if (v)
      setenv(name, v->c_str(), 1);
    else
      unsetenv(name);
  }
  void set_printer(const std::string& value) { setenv("HOBBYDEX_PRINTER", value.c_str(), 1); }

  // Opens the device, sends the parts, closes it; the results of the three steps.
  struct Run {
    bool opened, written, closed;
  };
  static Run print(std::initializer_list<std::string> parts) {
    Printer p;
    Run r{p.open(), true, false};
    for (const std::string& part : parts) r.written = p.write(part) && r.written;
    r.closed = p.close();
    return r;
  }

  fs::path dir_;
  fs::path previous_dir_;
  std::optional<std::string> saved_printer_, saved_path_;
};

TEST_F(PrinterTest, AFileIsAppendedToWithEveryByteUnchanged) {
  const fs::path out = dir_ / "printer.out";
  std::ofstream(out, std::ios::binary) << "EARLIER\r\n";
  set_printer(out.string());

  const Run first = print({"\rFIRST", all_bytes()});
  const Run second = print({"\r\n\n\rSECOND"});

  EXPECT_TRUE(first.opened && first.written && first.closed);
  EXPECT_TRUE(second.opened && second.written && second.closed);
  EXPECT_EQ(read_file(out), "EARLIER\r\n\rFIRST" + all_bytes() + "\r\n\n\rSECOND");
}

TEST_F(PrinterTest, AMissingFileIsCreated) {
  set_printer((dir_ / "new.prn").string());
  EXPECT_TRUE(print({"\r"}).closed);
  EXPECT_EQ(read_file(dir_ / "new.prn"), "\r");
}

TEST_F(PrinterTest, ACommandGetsTheBytesOnItsInputWithoutAShell) {
  // Without a shell, "a>b" and "$HOME" are plain file names for tee, and runs of blanks only
  // separate the words.
  set_printer("|tee   a>b  $HOME");
  const Run r = print({"\rONE\r\n", all_bytes()});
  // close() waited for the command, so its files are complete now.
  EXPECT_TRUE(r.opened && r.written && r.closed);
  EXPECT_EQ(read_file(dir_ / "a>b"), "\rONE\r\n" + all_bytes());
  EXPECT_EQ(read_file(dir_ / "$HOME"), "\rONE\r\n" + all_bytes());
  EXPECT_FALSE(fs::exists(dir_ / "b"));
}

TEST_F(PrinterTest, EachOpeningRunsTheCommandAgain) {
  write_script(dir_ / "spool", "/bin/cat >> \"$1\"");
  set_printer("|" + (dir_ / "spool").string() + " " + (dir_ / "paper").string());
  EXPECT_TRUE(print({"\r"}).closed);
  EXPECT_TRUE(print({"\rPRINTOUT\r\n"}).closed);
  EXPECT_EQ(read_file(dir_ / "paper"), "\r\rPRINTOUT\r\n");
}

TEST_F(PrinterTest, UnsetItIsTheSpoolerInRawModeWhenLpIsOnThePath) {
  unsetenv("HOBBYDEX_PRINTER");
  const fs::path bin = dir_ / "bin";
  fs::create_directory(bin);
  write_script(bin / "lp", "echo \"$@\" > \"" + (dir_ / "lp.args").string() + "\"\n/bin/cat > \"" +
                               (dir_ / "lp.job").string() + "\"");
  setenv("PATH", bin.c_str(), 1);

  EXPECT_TRUE(print({"\rJOB\r\n\n"}).closed);
  EXPECT_EQ(read_file(dir_ / "lp.args"), "-o raw\n");
  EXPECT_EQ(read_file(dir_ / "lp.job"), "\rJOB\r\n\n");
  EXPECT_FALSE(fs::exists(dir_ / "HOBBYDEX.PRN"));
}

TEST_F(PrinterTest, UnsetWithoutLpItIsTheFileInTheCurrentDirectory) {
  setenv("HOBBYDEX_PRINTER", "", 1);  // empty counts as unset
  const fs::path bin = dir_ / "bin";
  fs::create_directory(bin);
  setenv("PATH", bin.c_str(), 1);
  EXPECT_TRUE(print({"\rA"}).closed);
  EXPECT_TRUE(print({"\rB"}).closed);
  EXPECT_EQ(read_file(dir_ / "HOBBYDEX.PRN"), "\rA\rB");
}

TEST_F(PrinterTest, ADeviceThatFailsDropsTheBytesAndNeverEndsTheProgram) {
  fs::create_directory(dir_ / "a directory");
  struct Case {
    const char* name;
    std::string setting;
    bool opens;
  };
  const Case cases[] = {
      {"file in a missing directory", (dir_ / "missing" / "out").string(), false},
      {"a directory", (dir_ / "a directory").string(), false},
      {"command not found", "|/no/such/printer -x", false},
      {"bar without a command", "|  ", false},
      // Ends at once without reading: the writes meet a closed pipe (SIGPIPE by default).
      {"command that stops reading", "|/bin/true", true},
      {"command that fails", "|/bin/false", true},
  };
  const std::string big(1 << 20, 'x');  // more than a pipe holds
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_printer(c.setting);
    const Run r = print({"\r", big, big});
    EXPECT_EQ(r.opened, c.opens);
    EXPECT_FALSE(r.written);
    EXPECT_FALSE(r.closed);
  }
  // The process is still here, and a good device works again afterwards.
  set_printer((dir_ / "after").string());
  EXPECT_TRUE(print({"\rOK"}).closed);
  EXPECT_EQ(read_file(dir_ / "after"), "\rOK");
}

// Bytes of every value in a pattern that does not repeat at any chunk size: a byte lost,
// doubled or moved at a chunk's edge shows.
std::string pattern(size_t n, unsigned seed) {
  std::string s(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

// A long printout in the pieces a report sends (bands of many sizes), with single writes
// larger than the printer holds at once among them.
std::vector<std::string> long_printout() {
  std::vector<std::string> parts;
  for (unsigned i = 0; i < 4000; ++i) parts.push_back(pattern(1 + (i * 37) % 300, i));
  parts.insert(parts.begin() + 1000, pattern(200 * 1024, 7));  // larger than a chunk
  parts.insert(parts.begin() + 2000, pattern(64 * 1024, 8));   // exactly a chunk
  parts.insert(parts.begin() + 2001, std::string());           // nothing at all
  parts.insert(parts.begin() + 3000, pattern(64 * 1024 - 1, 9));
  parts.push_back(pattern(3 * 1024 * 1024, 10));  // more than a pipe and a chunk hold
  return parts;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string all;
  for (const std::string& p : parts) all += p;
  return all;
}

TEST_F(PrinterTest, ALongPrintoutReachesAFileAndACommandWholeAndInOrder) {
  const std::vector<std::string> parts = long_printout();
  const std::string expected = joined(parts);
  ASSERT_GT(expected.size(), 3u * 1024 * 1024);

  set_printer((dir_ / "file.prn").string());
  {
    Printer p;
    ASSERT_TRUE(p.open());
    for (const std::string& part : parts) ASSERT_TRUE(p.write(part));
    EXPECT_TRUE(p.close());
  }
  EXPECT_EQ(read_file(dir_ / "file.prn"), expected);

  set_printer("|tee " + (dir_ / "command.prn").string());
  {
    Printer p;
    ASSERT_TRUE(p.open());
    for (const std::string& part : parts) ASSERT_TRUE(p.write(part));
    EXPECT_TRUE(p.close());
  }
  EXPECT_EQ(read_file(dir_ / "command.prn"), expected);
}

TEST_F(PrinterTest, AShortPrintoutIsCompleteOnceClosedAndAlsoWhenThePrinterIsDestroyed) {
  const fs::path out = dir_ / "out";
  set_printer(out.string());
  {
    Printer p;
    ASSERT_TRUE(p.open());
    ASSERT_TRUE(p.write("\rONE"));
    ASSERT_TRUE(p.write("\r\n"));
    EXPECT_TRUE(p.close());
    EXPECT_EQ(read_file(out), "\rONE\r\n");
    // A second opening of the same printer, ended by its destructor.
    ASSERT_TRUE(p.open());
    ASSERT_TRUE(p.write("\rTWO"));
  }
  EXPECT_EQ(read_file(out), "\rONE\r\n\rTWO");
  {
    // Opening again while open first closes the earlier printout.
    Printer p;
    ASSERT_TRUE(p.open());
    ASSERT_TRUE(p.write("\rTHREE"));
    ASSERT_TRUE(p.open());
    EXPECT_EQ(read_file(out), "\rONE\r\n\rTWO\rTHREE");
    EXPECT_TRUE(p.close());
  }
}

TEST_F(PrinterTest, ACommandThatStopsReadingHalfwayGetsTheStartAndThePrinterDropsTheRest) {
  write_script(dir_ / "short", "head -c 1000 > \"$1\"");
  set_printer("|" + (dir_ / "short").string() + " " + (dir_ / "paper").string());
  const std::vector<std::string> parts = long_printout();
  Printer p;
  ASSERT_TRUE(p.open());
  // Once a write is refused, every later one is refused too.
  size_t refused = 0;
  for (const std::string& part : parts) {
    const bool ok = p.write(part);
    if (refused > 0 || !ok) {
      EXPECT_FALSE(ok);
      ++refused;
    }
  }
  EXPECT_GT(refused, 0u);
  EXPECT_TRUE(p.failed());
  EXPECT_FALSE(p.write("x"));
  EXPECT_FALSE(p.close());
  EXPECT_EQ(read_file(dir_ / "paper"), joined(parts).substr(0, 1000));
}

TEST_F(PrinterTest, WritesWithoutOpeningGoNowhere) {
  set_printer((dir_ / "out").string());
  Printer p;
  EXPECT_FALSE(p.write("\r"));
  EXPECT_FALSE(fs::exists(dir_ / "out"));
}

}  // namespace
}  // namespace platform
