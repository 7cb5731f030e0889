// The printer device: where the bytes go for each setting of HOBBYDEX_PRINTER, and that a
// device which fails never ends the program.
#include "platform/print/printer.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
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

TEST_F(PrinterTest, UnsetItIsTheSpoolerAndWithoutOneTheFileInTheCurrentDirectory) {
  for (const char* unset : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
    if (unset == nullptr)
      unsetenv("HOBBYDEX_PRINTER");
    else
      setenv("HOBBYDEX_PRINTER", unset, 1);  // empty counts as unset
    EXPECT_EQ(printer_device(true).kind, PrinterDevice::Kind::Spooler);
    const PrinterDevice none = printer_device(false);
    EXPECT_EQ(none.kind, PrinterDevice::Kind::File);
    EXPECT_EQ(none.path, "HOBBYDEX.PRN");
  }
  // A spooler named by CUPS_SERVER counts as installed, reachable or not.
  const std::optional<std::string> server = saved("CUPS_SERVER");
  setenv("CUPS_SERVER", (dir_ / "no-such.sock").c_str(), 1);
  EXPECT_TRUE(spooler_installed());
  unsetenv("HOBBYDEX_PRINTER");
  EXPECT_EQ(printer_device().kind, PrinterDevice::Kind::Spooler);
  // It does not answer: the printout fails with the reason, and nothing is written anywhere.
  Printer p;
  EXPECT_FALSE(p.open());
  EXPECT_FALSE(p.write("\rX"));
  EXPECT_FALSE(p.close());
  EXPECT_EQ(p.error(), "it does not answer at " + (dir_ / "no-such.sock").string());
  EXPECT_EQ(p.device().name(), "the print spooler");
  EXPECT_FALSE(fs::exists(dir_ / "HOBBYDEX.PRN"));
  restore("CUPS_SERVER", server);
}

// The spooler's library is loaded at the first printout to the spooler, not at the start nor
// for a printout elsewhere; a machine without it is one without a spooler: HOBBYDEX.PRN.
TEST_F(PrinterTest, TheSpoolerLibraryIsLoadedOnlyForTheSpoolerAndWithoutItThePrintoutIsAFile) {
  const auto loaded = [] {
    void* handle = dlopen("libcups.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
  };
  EXPECT_FALSE(loaded());
  set_printer((dir_ / "list.prn").string());
  EXPECT_TRUE(print({"\r"}).closed);
  EXPECT_FALSE(loaded());

  const std::optional<std::string> server = saved("CUPS_SERVER");
  setenv("CUPS_SERVER", (dir_ / "no-such.sock").c_str(), 1);  // a spooler is installed
  unsetenv("HOBBYDEX_PRINTER");
  set_spooler_library("libhobbydex-no-such-library.so.2");
  const PrinterDevice none = printer_device();
  EXPECT_EQ(none.kind, PrinterDevice::Kind::File);
  EXPECT_EQ(none.path, "HOBBYDEX.PRN");
  EXPECT_TRUE(none.fallback);
  const Run r = print({"\rLIST\r\n"});
  EXPECT_TRUE(r.opened && r.written && r.closed);
  EXPECT_EQ(read_file(dir_ / "HOBBYDEX.PRN"), "\rLIST\r\n");
  EXPECT_FALSE(loaded());

  set_spooler_library("libcups.so.2");
  EXPECT_EQ(printer_device().kind, PrinterDevice::Kind::Spooler);
  EXPECT_TRUE(loaded());
  restore("CUPS_SERVER", server);
}

TEST_F(PrinterTest, ACommandIsSplitIntoWordsWithShellQuotingButNeverExpanded) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
    bool ok;
  };
  const Case cases[] = {
      {"lp -o raw", {"lp", "-o", "raw"}, true},
      {"  tee\t  a>b  ", {"tee", "a>b"}, true},
      {"sh -c \"cat > f\"", {"sh", "-c", "cat > f"}, true},
      {"sh -c 'cat \"$HOME\" > f'", {"sh", "-c", "cat \"$HOME\" > f"}, true},
      {"a\\ b c\\\"d", {"a b", "c\"d"}, true},
      {"\"x\\\"y\\\\z\\n\"", {"x\"y\\z\\n"}, true},
      {"''  \"\"", {"", ""}, true},
      {"'$HOME' ~ * `date`", {"$HOME", "~", "*", "`date`"}, true},
      {"pre'mid'\"dle\"post", {"premiddlepost"}, true},
      {"sh -c 'open", {}, false},
      {"say \"open", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> words;
    EXPECT_EQ(split_command(c.text, &words), c.ok);
    if (c.ok) {
      EXPECT_EQ(words, c.words);
    }
  }
  // Run as it stands: the quoted command line reaches sh as one argument.
  set_printer("|sh -c \"cat > 'the paper'\"");
  EXPECT_TRUE(print({"\rQUOTED"}).closed);
  EXPECT_EQ(read_file(dir_ / "the paper"), "\rQUOTED");
  set_printer("|sh -c 'cat > f");
  Printer p;
  EXPECT_FALSE(p.open());
  EXPECT_EQ(p.error(), "no command given, or a quote is not closed");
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

// A device that takes nothing, a FIFO nobody reads, a command that never ends: each fails the
// printout at the stall limit with its reason, and no command is left running.
TEST_F(PrinterTest, NoDeviceHoldsThePrinterPastTheStallLimit) {
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  write_script(dir_ / "forever", "echo $$ > \"$1\"; exec sleep 100000");
  const std::string pidfile = (dir_ / "pid").string();
  struct Case {
    const char* name;
    std::string setting;
    std::string part;  // written once
    bool opens;
    std::string error;
    bool running;
  };
  const Case cases[] = {
      {"FIFO without a reader", (dir_ / "fifo").string(), "\r", false,
       "nothing reads from it (no reader)", false},
      {"command that takes the bytes and never ends",
       "|" + (dir_ / "forever").string() + " " + pidfile, "\r", true,
       "it took the printout but is still running", true},
      {"command that reads nothing and never ends",
       "|" + (dir_ / "forever").string() + " " + pidfile, std::string(1 << 20, 'x'), true,
       "it took no byte for 1 s (stalled)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(pidfile);
    set_printer(c.setting);
    Printer p;
    p.set_stall_limit(std::chrono::milliseconds(300));
    int waits = 0;
    p.set_wait_hook([&] { ++waits; });
    EXPECT_EQ(p.open(), c.opens);
    static_cast<void>(p.write(c.part));
    EXPECT_FALSE(p.close());
    EXPECT_EQ(p.error(), c.error);
    EXPECT_EQ(p.still_running(), c.running);
    EXPECT_GT(waits, 0);  // the hook was called while it waited
    if (c.running) {
      // Trying again waits for the same command again, and giving up kills it.
      EXPECT_FALSE(p.close());
      EXPECT_TRUE(p.still_running());
      p.abandon();
      EXPECT_FALSE(p.still_running());
    }
    if (c.opens) {
      // The command was killed and reaped: its pid no longer names a process.
      const std::string pid = read_file(pidfile);
      ASSERT_FALSE(pid.empty());
      EXPECT_NE(kill(std::stoi(pid), 0), 0);
    }
  }
}

// A throw of the wait hook (how a signal ends the program) ends the printout at once, and the
// printer kills and reaps its command while the exception passes.
TEST_F(PrinterTest, AThrowingWaitHookEndsThePrintoutAndKillsTheCommand) {
  write_script(dir_ / "forever", "echo $$ > \"$1\"; exec sleep 100000");
  set_printer("|" + (dir_ / "forever").string() + " " + (dir_ / "pid").string());
  struct Stop {};
  int waits = 0;
  EXPECT_THROW(
      {
        Printer p;
        p.set_wait_hook([&] {
          if (++waits == 3) throw Stop{};
        });
        ASSERT_TRUE(p.open());
        ASSERT_TRUE(p.write("\r"));
        p.close();
      },
      Stop);
  EXPECT_EQ(waits, 3);
  const std::string pid = read_file(dir_ / "pid");
  ASSERT_FALSE(pid.empty());
  EXPECT_NE(kill(std::stoi(pid), 0), 0);
}

// The command's own error text and exit status are the reason; it starts with the default
// action of the signals the program ignores or blocks.
TEST_F(PrinterTest, ACommandThatFailsTellsItsStatusAndLastErrorLine) {
  write_script(dir_ / "refuse",
               "cat > /dev/null; echo first line >&2; echo 'lp: Error - no default destination "
               "available.' >&2; exit 1");
  set_printer("|" + (dir_ / "refuse").string());
  Printer p;
  ASSERT_TRUE(p.open());
  ASSERT_TRUE(p.write("\r"));
  EXPECT_FALSE(p.close());
  EXPECT_EQ(p.error(), "it ended with status 1: lp: Error - no default destination available.");

  // The program ignores SIGXFSZ and SIGPIPE and may block signals; the command sees neither.
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  // The shell execs grep, which reads its own masks: a shell that stayed would be read while it
  // waits for grep with signals blocked. grep reads the printout too (-: its standard input,
  // -h: no file names), so that it never ends before the printout has been written to it.
  set_printer("|sh -c \"exec grep -h -E '^Sig(Ign|Blk)' /proc/self/status - > signals\"");
  EXPECT_TRUE(print({"\r"}).closed);
  const std::string masks = read_file(dir_ / "signals");
  ASSERT_EQ(masks.substr(0, 8), "SigBlk:\t");
  EXPECT_EQ(std::stoull(masks.substr(8, 16), nullptr, 16), 0u);
  ASSERT_EQ(masks.substr(25, 8), "SigIgn:\t");
  const unsigned long long ignored = std::stoull(masks.substr(33, 16), nullptr, 16);
  for (int sig : {SIGXFSZ, SIGPIPE, SIGINT, SIGTERM, SIGHUP}) {
    EXPECT_EQ(ignored & (1ull << (sig - 1)), 0u) << "signal " << sig;
  }
  signal(SIGXFSZ, SIG_DFL);
  signal(SIGPIPE, SIG_DFL);
}

// With SIGXFSZ ignored, a file at the size limit is an ordinary write error.
TEST_F(PrinterTest, AFileAtTheSizeLimitIsAWriteError) {
  signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  set_printer((dir_ / "big.prn").string());
  Printer p;
  ASSERT_TRUE(p.open());
  bool written = true;
  for (int i = 0; i < 10 && written; ++i) written = p.write(std::string(100 * 1024, 'x'));
  EXPECT_FALSE(written);
  EXPECT_FALSE(p.close());
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(p.error(), "cannot write: File too large");
  EXPECT_EQ(fs::file_size(dir_ / "big.prn"), 1000u);
}

}  // namespace
}  // namespace platform
