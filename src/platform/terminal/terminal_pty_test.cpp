// The real terminal backend on a pseudo-terminal: the bytes a terminal sends in, the keys the
// program reads, and what the backend writes to the terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/terminal/terminal.h"
#include "platform/ui/keys.h"
#include "platform/ui/program_end.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// A pseudo-terminal of a given size and terminal type, with everything the backend writes to
// it collected.
class Pty {
 public:
  // TERM is set for the whole process and stays set after this object is gone. The drain thread is
  // started last, in the body: it uses master_, stop_, mutex_ and output_, and by then all four
  // are initialised, although three of them are declared after drain_.
  Pty(const char* term, int cols, int rows) {
    setenv("TERM", term, 1);
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master_, 0);
    EXPECT_EQ(grantpt(master_), 0);
    EXPECT_EQ(unlockpt(master_), 0);
    slave_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
    EXPECT_GE(slave_, 0);
    resize(cols, rows);
    drain_ = std::thread([this] {
      while (!stop_) {
        struct pollfd p = {master_, POLLIN, 0};
        // The 10 ms limit brings the thread back to stop_ while the terminal is quiet; with an
        // endless wait the join in the destructor could hang.
        if (poll(&p, 1, 10) <= 0) continue;
        char buf[4096];
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) break;
        std::lock_guard lock(mutex_);
        output_.append(buf, static_cast<size_t>(n));
      }
    });
  }
  // The backend goes first, while the drain still reads, so what it writes on closing is still
  // collected. The thread must be joined before the descriptors are closed, because it polls and
  // reads master_ until then.
  ~Pty() {
    backend.reset();
    stop_ = true;
    drain_.join();
    close(slave_);
    close(master_);
  }

  // Changes the size without a signal: the slave is opened with O_NOCTTY and is not the
  // controlling terminal of this process, so a test that wants the change noticed raises SIGWINCH
  // itself.
  void resize(int cols, int rows) {
    struct winsize ws {};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &ws);
  }

  bool open() {
    std::string error;
    backend = make_terminal_backend(slave_, slave_, error);
    EXPECT_NE(backend, nullptr) << error;
    return backend != nullptr;
  }

  // The terminal sends `bytes` in one write.
  void send(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Returns a copy of everything collected since construction, not just since the last call, so a
  // search for a missing sequence covers the whole session.
  std::string output() {
    std::this_thread::sleep_for(50ms);  // what the backend wrote has reached the drain
    std::lock_guard lock(mutex_);
    return output_;
  }

  // The exit code the program ends with on the next key read; -1 when it does not end.
  int exit_code_of_next_key() {
    // A key that does not end the program is consumed and dropped here, so a second call looks at
    // the key after it.
    try {
      backend->read_key();
    } catch (const ProgramEnd& end) {
      return end.exit_code;
    }
    return -1;
  }

  int slave() const { return slave_; }

  std::unique_ptr<Backend> backend;

 private:
  int master_ = -1, slave_ = -1;
  std::thread drain_;
  std::atomic<bool> stop_ = false;
  std::mutex mutex_;
  std::string output_;
};

struct Sent {
  const char* bytes;
  int key;
};

// The keys of a burst, each as a terminal sends it.
const Sent kBurstKeys[] = {
    {"\033[B", kDown},
    {"\033[A", kUp},
    {"\033OD", kLeft},
    {"\033[C", kRight},
    {"\033OP", kF1},
    {"\033[15~", kF5},
    {"\033[21~", kF10},
    {"\033[5;5~", kCtrlPgUp},
    {"\033[6;5~", kCtrlPgDn},
    {"\033[1;5H", kCtrlPgUp},
    {"\033[13;5u", kCtrlEnter},
    {"\033[27;5u", kCtrlEsc},
    {"\033[27;5;13~", kCtrlEnter},
    {"\033[27;5;27~", kCtrlEsc},
    {"\303\251", 0x82},
    {"\303\274", 0x81},
    {"x", 'x'},
    {"\033[3~", kDel},
    {"\033[2~", kIns},
    {"\033[9;2u", kShiftTab},
};

TEST(TerminalPty, BurstOfKeysIsReadAsSentBySlowReader) {
  Pty pty("xterm-256color", 80, 25);
  ASSERT_TRUE(pty.open());
  // Keys in a mixed order until well over 512 bytes, a letter or two in front so that a
  // sequence spans each 512-byte read.
  std::string burst;
  std::vector<int> expected;
  // Tries up to three leading letters until neither 512 nor 1024 is the end of a key. One round of
  // the table is 96 bytes. With no letter, 512 is 5 rounds plus 32, where the "x" key ends; one
  // letter makes it 31, again an end. Two letters make it 30, just before the H of "\033[1;5H",
  // and 1024 then falls two bytes into an F5.
  for (size_t lead = 0; lead < 4; ++lead) {
    burst = std::string(lead, 'x');
    expected.assign(lead, 'x');
    std::vector<size_t> ends;
    for (size_t i = 0; burst.size() < 1100; ++i) {
      // 7 and 20 have no common factor, so a step of 7 visits all 20 entries before one repeats:
      // 0, 7, 14, 1, 8 and so on.
      const Sent& k = kBurstKeys[(i * 7) % std::size(kBurstKeys)];
      burst += k.bytes;
      expected.push_back(k.key);
      ends.push_back(burst.size());
    }
    auto spanned = [&](size_t cut) {
      return std::find(ends.begin(), ends.end(), cut) == ends.end();
    };
    if (spanned(512) && spanned(1024)) break;
  }
  pty.send(burst);
  std::vector<int> got;
  for (size_t i = 0; i < expected.size(); ++i) {
    std::this_thread::sleep_for(30ms);  // the program is slower than kEscTimeout
    got.push_back(pty.backend->read_key());
  }
  EXPECT_EQ(got, expected);
  EXPECT_FALSE(pty.backend->wait_for_key(10)) << "more keys than were sent";
}

// write() calls this process has made so far (Linux: /proc/self/io).
long long writes_so_far() {
  std::FILE* f = std::fopen("/proc/self/io", "r");
  if (!f) return -1;
  char line[128];
  long long n = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "syscw:", 6) == 0) n = std::atoll(line + 6);
  std::fclose(f);
  return n;
}

// A screen whose rows 5 to 16 are a page of a list: each row its own text, a bar on one.
Grid list_page(char first) {
  Grid g{};
  for (int r = 4; r < 16; ++r)
    for (int c = 2; c < 60; ++c)
      g[r][c] = Cell{static_cast<uint8_t>(c % 7 == 0 ? ' ' : first + (r + c) % 20),
                     static_cast<uint8_t>(r == 9 ? 0x70 : 0x1F)};
  return g;
}

TEST(TerminalPty, AnUpdateOfAPageIsAtMostTwoWritesAndAnUnchangedOneNone) {
  if (writes_so_far() < 0) GTEST_SKIP() << "no /proc/self/io";
  for (const char* term : {"xterm-256color", "tmux-256color", "vt100", "linux"}) {
    SCOPED_TRACE(term);
    Pty pty(term, 80, 25);
    ASSERT_TRUE(pty.open());
    // The first page is painted before counting starts, so the limit applies to the change from
    // one shown page to another.
    pty.backend->show(list_page('A'), CursorState{});
    for (const CursorState cursor : {CursorState{}, CursorState{3, 10, true}}) {
      const Grid next = list_page(cursor.visible ? 'a' : 'K');
      long long at = writes_so_far();
      pty.backend->show(next, cursor);
      EXPECT_LE(writes_so_far() - at, 2) << "the new page";
      // The count is taken afresh, so that a failure message printed by the check above is not
      // charged to the second show().
      at = writes_so_far();
      pty.backend->show(next, cursor);
      EXPECT_EQ(writes_so_far() - at, 0) << "nothing changed";
    }
  }
}

// The first loop peeks with nothing sent and must get kNoKey each time. After the send, the 2 s
// bound only keeps a failing test from looping forever; the limit under test is 200 ms. The
// closing read_key() returns the same key, which shows that peeking leaves it in place.
TEST(TerminalPty, APrintoutPeekingAfterEveryLineSeesCtrlEscAtOnce) {
  Pty pty("xterm-256color", 80, 25);
  ASSERT_TRUE(pty.open());
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(pty.backend->peek_key(), kNoKey);
  pty.send("\033[27;5u");
  const auto sent = std::chrono::steady_clock::now();
  int key = kNoKey;
  while (key == kNoKey && std::chrono::steady_clock::now() - sent < 2s)
    key = pty.backend->peek_key();
  EXPECT_EQ(key, kCtrlEsc);
  EXPECT_LT(std::chrono::steady_clock::now() - sent, 200ms);
  EXPECT_EQ(pty.backend->read_key(), kCtrlEsc);
}

// The order of the sends checks for leftovers: ESC and x in one write are a single key, and the
// lone ESC after it would be read as 'x' first if the letter had stayed behind. The last send
// starts with ESC too, yet is one Down.
TEST(TerminalPty, LoneEscIsEsc) {
  Pty pty("xterm-256color", 80, 25);
  ASSERT_TRUE(pty.open());
  pty.send("\033");
  EXPECT_EQ(pty.backend->read_key(), kEsc);
  pty.send("\033x");
  EXPECT_EQ(pty.backend->read_key(), kOtherKey) << "Alt-x";
  pty.send("\033");
  EXPECT_EQ(pty.backend->read_key(), kEsc);
  pty.send("\033[B");
  EXPECT_EQ(pty.backend->read_key(), kDown);
}

TEST(TerminalPty, CtrlCInEveryFormEndsTheProgram) {
  // The forms are the plain control byte, two escape sequences carrying 99, the code of 'c', with
  // modifier 5 for Ctrl, and one of these queued behind a Down. Each must end with 128 + 2 = 130.
  for (const char* form : {"\003", "\033[99;5u", "\033[27;5;99~", "\033[B\033[99;5u"}) {
    Pty pty("xterm-256color", 80, 25);
    ASSERT_TRUE(pty.open());
    pty.send(form);
    int code = pty.exit_code_of_next_key();
    if (code == -1) code = pty.exit_code_of_next_key();  // after the Down before it
    EXPECT_EQ(code, 128 + SIGINT) << form + 1;
  }
}

// The backend is made directly, not through open(), because open() would report the expected null
// as a failure. The reason must be a single line.
TEST(TerminalPty, TerminalWithoutCursorAddressingIsRefusedUntouched) {
  for (const char* term : {"dumb"}) {
    Pty pty(term, 80, 25);
    std::string error;
    EXPECT_EQ(make_terminal_backend(pty.slave(), pty.slave(), error), nullptr) << term;
    EXPECT_NE(error.find("cannot move the cursor"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(pty.output(), "") << term;
  }
}

TEST(TerminalPty, KeypadStaysNumericAndVt100FunctionKeysAreRead) {
  Pty pty("vt100", 80, 25);
  ASSERT_TRUE(pty.open());
  // vt100 F5 to F10, and the keypad's digits as a numeric keypad sends them.
  pty.send("\033Ot\033Ou\033Ov\033Ol\033Ow\033Ox1987\033OA\033[B");
  const std::vector<int> expected = {kF5, kF6, kF7, kF8, kF9, kF10, '1', '9', '8', '7', kUp, kDown};
  std::vector<int> got;
  for (size_t i = 0; i < expected.size(); ++i) got.push_back(pty.backend->read_key());
  EXPECT_EQ(got, expected);
  // The backend is closed before the output is searched, so the bytes it writes on leaving are
  // covered as well.
  pty.backend.reset();
  EXPECT_EQ(pty.output().find("\033="), std::string::npos)
      << "the keypad was put in application mode";
}

// At 24 rows the screen is one short of 25, and the request names rows first, then columns. The
// 120 x 20 terminal is asked for 25 rows but keeps its 120 columns.
TEST(TerminalPty, TooSmallAtStartAsksToGrowAndEscOrQLeaves) {
  for (const std::string key : {"\033", "q"}) {
    Pty pty("xterm-256color", 80, 24);
    ASSERT_TRUE(pty.open());
    pty.send(key);
    EXPECT_EQ(pty.exit_code_of_next_key(), 0) << key;
    const std::string out = pty.output();
    EXPECT_NE(out.find("\033[8;25;80t"), std::string::npos);
    EXPECT_NE(out.find("Esc or q leaves HOBBYDEX."), std::string::npos);
  }
  Pty wide("xterm-256color", 120, 20);
  ASSERT_TRUE(wide.open());
  EXPECT_NE(wide.output().find("\033[8;25;120t"), std::string::npos) << "never shrinks";
}

TEST(TerminalPty, LinuxConsoleIsNeverAskedToGrow) {
  Pty pty("linux", 80, 24);
  ASSERT_TRUE(pty.open());
  EXPECT_EQ(pty.output().find("\033[8;"), std::string::npos);
}

TEST(TerminalPty, MadeSmallAfterTheScreenWasShownOnlyCtrlCEnds) {
  Pty pty("xterm-256color", 80, 25);
  ASSERT_TRUE(pty.open());
  pty.backend->show(Grid{}, CursorState{});
  pty.resize(70, 20);
  // raise() returns only after the handler has run in this thread, so the resize is already
  // flagged when the wait below begins.
  raise(SIGWINCH);
  pty.send("\033q");
  EXPECT_FALSE(pty.backend->wait_for_key(20)) << "a key reached the program";
  EXPECT_NE(pty.output().find("Ctrl-C ends HOBBYDEX."), std::string::npos);
  pty.send("\003");
  EXPECT_EQ(pty.exit_code_of_next_key(), 128 + SIGINT);
}

}  // namespace
}  // namespace platform
