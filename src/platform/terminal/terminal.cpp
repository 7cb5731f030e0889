// The terminal backend itself: it takes the terminal over, draws the grid through curses, reads
// and decodes the keys, and gives the terminal back. Its signals are in terminal_signals.cpp, what
// it asks of the terminal type and the locale in terminal_capabilities.cpp, and what it computes
// without a terminal in drawing.cpp.
#include "platform/terminal/terminal.h"

// Wide-character curses, and functions rather than macros (curses' clear(), erase(), move()
// macros would capture member calls of the same names).
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <ncurses.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <optional>
#include <string_view>

#include "platform/terminal/key_decode.h"
#include "platform/terminal/terminal_capabilities.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/ui/keys.h"
#include "platform/ui/program_end.h"

namespace platform {

namespace {

using namespace terminal;

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

using SteadyClock = std::chrono::steady_clock;

// How often peek_key() looks at the terminal at most: a printout still sees Ctrl-Esc within this
// time, without a system call after each of its lines.
constexpr auto kLookInterval = std::chrono::milliseconds(4);

class TerminalBackend;
TerminalBackend* g_open = nullptr;

class TerminalBackend final : public Backend {
 public:
  TerminalBackend(int input_fd, int output_fd) : in_(input_fd), out_(output_fd) {}
  ~TerminalBackend() override {
    restore();
    if (g_open == this) g_open = nullptr;
  }

  bool open(std::string& error);
  void restore();

  void show(const Grid& grid, const CursorState& cursor) override;
  int read_key() override;
  int peek_key() override;
  bool wait_for_key(int hundredths) override;
  void beep() override {
    if (active_) ::beep();
  }
  int64_t clock() override;
  Date today() override;
  void show_whole(const Grid& grid, const CursorState& cursor) override;

 private:
  // The steps of open().
  bool save_modes(std::string& error);
  bool catch_signals(std::string& error);
  bool start_curses(std::string& error);
  void set_curses_modes();
  void take_every_byte();
  void learn_terminal();
  static std::string reset_sequence(bool console);
  void take_screen(bool console);

  bool fill(std::optional<SteadyClock::time_point> deadline);
  void decode_pending();
  bool read_input();
  void take_signals();
  [[noreturn]] void end(int signo);
  [[noreturn]] void leave(int exit_code);
  void resize();
  void draw(bool whole);
  cchar_t curses_cell(const Cell& cell);
  short pair_for(int fg, int bg);
  void set_cursor_visible(bool visible);

  int in_;
  int out_;
  bool active_ = false;
  SCREEN* screen_ = nullptr;
  FILE* in_file_ = nullptr;
  FILE* out_file_ = nullptr;
  struct termios saved_termios_ {};
  bool protocols_on_ = false;
  Glyphs glyphs_ = Glyphs::kUnicode;
  int colors_ = 0;
  short pairs_[16][8] = {};  // allocated colour pair per (fg, bg); 0 = none yet
  // What each PC attribute is in curses, found at its first use.
  struct Styled {
    bool known = false;
    attr_t attrs = A_NORMAL;
    short pair = 0;
  };
  Styled styles_[256];
  short next_pair_ = 1;
  int cursor_shown_ = -1;  // what curs_set last got

  Grid grid_{};  // the grid the program last showed
  CursorState cursor_{};
  Grid drawn_{};  // what the terminal holds
  bool drawn_valid_ = false;
  CursorState drawn_cursor_{0, 0, false};  // where the last update left the cursor
  bool too_small_ = false;
  bool screen_shown_ = false;  // the program's screen has been drawn at least once

  KeyDecoder decoder_;
  std::string pending_;  // bytes not yet decoded
  // When fill() last found no byte waiting with a key begun in pending_; reset by every read.
  std::optional<SteadyClock::time_point> quiet_since_;
  bool quiet_ = false;  // and nothing came for kEscTimeout after that
  // When fill() last looked at the terminal (poll() returned).
  std::optional<SteadyClock::time_point> looked_;
  std::deque<int> ready_;  // decoded keys not yet read
  time_t today_at_ = -1;   // when today_ was worked out
  Date today_{};
};

bool TerminalBackend::open(std::string& error) {
  if (!usable_terminal_type(out_, error)) return false;
  glyphs_ = choose_character_type();
  if (!save_modes(error) || !catch_signals(error) || !start_curses(error)) return false;
  set_curses_modes();
  take_every_byte();
  learn_terminal();
  const bool console = linux_console();
  arm_crash_restore(in_, out_, saved_termios_, reset_sequence(console));
  take_screen(console);
  return true;
}

bool TerminalBackend::save_modes(std::string& error) {
  if (tcgetattr(in_, &saved_termios_) == 0) return true;
  error = std::string("cannot read the terminal modes: ") + std::strerror(errno);
  return false;
}

bool TerminalBackend::catch_signals(std::string& error) {
  if (!open_wake_pipe()) {
    error = std::string("cannot create a pipe: ") + std::strerror(errno);
    return false;
  }
  // Before newterm, so that curses leaves SIGINT, SIGTERM and SIGWINCH to us.
  install_handlers();
  return true;
}

// A curses screen on the terminal; when curses does not know it, the signals are given back.
bool TerminalBackend::start_curses(std::string& error) {
  in_file_ = in_ == STDIN_FILENO ? stdin : fdopen(dup(in_), "r");
  out_file_ = out_ == STDOUT_FILENO ? stdout : fdopen(dup(out_), "w");
  if (in_file_ != nullptr && out_file_ != nullptr) {
    screen_ = newterm(nullptr, out_file_, in_file_);
  }
  if (screen_ != nullptr) {
    set_term(screen_);
    return true;
  }
  error = unknown_terminal_type();
  uninstall_handlers();
  close_wake_pipe();
  if (in_file_ != nullptr && in_file_ != stdin) fclose(in_file_);
  if (out_file_ != nullptr && out_file_ != stdout) fclose(out_file_);
  in_file_ = out_file_ = nullptr;
  return false;
}

void TerminalBackend::set_curses_modes() {
  raw();
  noecho();
  nonl();
  typeahead(-1);  // we read the input ourselves; curses must not stop drawing for it
  intrflush(stdscr, FALSE);
  // The keypad stays in numeric mode (no smkx): in application mode a vt100's keypad digits
  // are the very bytes of its F5 to F10. The decoder reads both forms of the cursor keys.
  keypad(stdscr, FALSE);
  meta(stdscr, TRUE);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
}

// Every byte as typed: CR stays CR (Enter) and LF stays LF (Ctrl-J), Ctrl-Q and Ctrl-S are
// keys rather than flow control, Ctrl-C is a byte rather than a signal.
void TerminalBackend::take_every_byte() {
  struct termios t {};
  if (tcgetattr(in_, &t) != 0) return;
  t.c_iflag &= ~(ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | BRKINT | PARMRK | INPCK);
  t.c_lflag &= ~(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  t.c_cflag = (t.c_cflag & ~CSIZE) | CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  tcsetattr(in_, TCSANOW, &t);
  def_prog_mode();
}

// The terminal's colours and the sequences its keys send.
void TerminalBackend::learn_terminal() {
  if (has_colors()) {
    start_color();
    colors_ = COLORS;
  }
  for (const TerminfoKey& k : terminfo_keys()) {
    const std::string s = capability(k.capability);
    if (!s.empty()) decoder_.add_sequence(s, k.key);
  }
}

// What gives the terminal back after a crash. Keyboard protocols are asked for everywhere but
// the Linux console.
std::string TerminalBackend::reset_sequence(bool console) {
  std::string reset;
  if (!console) reset += kKeyboardProtocolsOff;
  reset += capability("sgr0");
  reset += capability("cnorm");
  reset += capability("rmcup");
  return reset;
}

void TerminalBackend::take_screen(bool console) {
  // Until a screen has once been through endwin() and back, ncurses takes it for one that a
  // low-level terminfo program drives and sends each cursor movement at once: a write() for
  // every jump of an update. Passed through endwin() before anything is drawn (the first
  // refresh brings the program's terminal modes back), it keeps an update in its buffer and
  // sends it with one write() at the end.
  endwin();
  set_cursor_visible(false);
  werase(stdscr);
  wrefresh(stdscr);  // enters the alternate screen; the protocols belong to that screen
  if (!console) {
    write_all(out_, kKeyboardProtocolsOn);
    protocols_on_ = true;
  }
  active_ = true;
  g_open = this;
  too_small_ = LINES < kScreenRows || COLS < kScreenCols;
  if (too_small_) {
    // Once, at start: ask the terminal to grow (VTE and others do; xterm ignores it by
    // default). The Linux console's size is the video mode's.
    if (!console) write_all(out_, grow_request(COLS, LINES));
    draw(true);
  }
}

void TerminalBackend::restore() {
  if (!active_) return;
  active_ = false;
  disarm_crash_restore();
  if (protocols_on_) write_all(out_, kKeyboardProtocolsOff);
  protocols_on_ = false;
  curs_set(1);
  endwin();
  tcsetattr(in_, TCSADRAIN, &saved_termios_);
  delscreen(screen_);
  screen_ = nullptr;
  if (in_file_ != stdin) fclose(in_file_);
  if (out_file_ != stdout) fclose(out_file_);
  in_file_ = out_file_ = nullptr;
  uninstall_handlers();
  close_wake_pipe();
}

void TerminalBackend::set_cursor_visible(bool visible) {
  const int want = visible ? 1 : 0;
  if (cursor_shown_ != want) curs_set(want);
  cursor_shown_ = want;
}

short TerminalBackend::pair_for(int fg, int bg) {
  short& pair = pairs_[fg & 15][bg & 7];
  if (pair == 0 && next_pair_ < COLOR_PAIRS) {
    if (init_pair(next_pair_, static_cast<short>(fg), static_cast<short>(bg)) == OK) {
      pair = next_pair_++;
    }
  }
  return pair;  // 0 (the terminal's default colours) only when the pairs are all taken
}

// The curses character of a cell.
cchar_t TerminalBackend::curses_cell(const Cell& cell) {
  Styled& styled = styles_[cell.attr];
  if (!styled.known) {
    const CellStyle style = cell_style(cell.attr, colors_);
    styled.attrs = A_NORMAL;
    if (style.bold) styled.attrs |= A_BOLD;
    if (style.blink) styled.attrs |= A_BLINK;
    if (style.reverse) styled.attrs |= A_REVERSE;
    if (style.underline) styled.attrs |= A_UNDERLINE;
    styled.pair = style.fg >= 0 ? pair_for(style.fg, style.bg) : 0;
    styled.known = true;
  }
  const wchar_t text[2] = {static_cast<wchar_t>(cell_glyph(cell.ch, glyphs_)), L'\0'};
  cchar_t cc;
  setcchar(&cc, text, styled.attrs, styled.pair, nullptr);
  return cc;
}

void TerminalBackend::draw(bool whole) {
  if (too_small_) {
    werase(stdscr);
    const std::string message = too_small_message(COLS, LINES);
    mvwaddnstr(stdscr, 0, 0, message.c_str(), std::max(COLS, 1));
    if (LINES > 1) {
      const std::string way_out = too_small_way_out(screen_shown_);
      mvwaddnstr(stdscr, 1, 0, way_out.c_str(), std::max(COLS, 1));
    }
    set_cursor_visible(false);
    wrefresh(stdscr);
    drawn_valid_ = false;
    return;
  }
  if (!drawn_valid_) whole = true;
  // Each run of cells that changed since the last update goes to curses as one piece, and
  // curses sends the update once, when something changed.
  bool changed = whole;
  cchar_t run[kScreenCols];
  for (int r = 0; r < kScreenRows; ++r) {
    const auto& now = grid_[r];
    const auto& before = drawn_[r];
    for (int c = 0; c < kScreenCols;) {
      if (!whole && now[c] == before[c]) {
        ++c;
        continue;
      }
      const int first = c;
      while (c < kScreenCols && (whole || now[c] != before[c])) {
        run[c - first] = curses_cell(now[c]);
        ++c;
      }
      mvwadd_wchnstr(stdscr, r, first, run, c - first);
      changed = true;
    }
  }
  drawn_ = grid_;
  drawn_valid_ = true;
  screen_shown_ = true;
  const bool visible = cursor_.visible && cursor_.row >= 1 && cursor_.row <= kScreenRows &&
                       cursor_.col >= 1 && cursor_.col <= kScreenCols;
  const CursorState placed{visible ? cursor_.row : 0, visible ? cursor_.col : 0, visible};
  if (!changed && placed == drawn_cursor_) return;
  drawn_cursor_ = placed;
  if (visible) wmove(stdscr, cursor_.row - 1, cursor_.col - 1);
  set_cursor_visible(visible);
  wrefresh(stdscr);
}

void TerminalBackend::resize() {
  struct winsize ws {};
  if (ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    resizeterm(ws.ws_row, ws.ws_col);
  }
  too_small_ = LINES < kScreenRows || COLS < kScreenCols;
  werase(stdscr);
  clearok(curscr, TRUE);  // the terminal may have reflowed what it showed
  drawn_valid_ = false;
  draw(true);
}

void TerminalBackend::end(int signo) {
  leave(128 + signo);
}

void TerminalBackend::leave(int exit_code) {
  restore();
  end_program(exit_code);
}

// The stop and resize signals caught since the last look: the flags are set before the wake
// pipe is written, so they are looked at first and the pipe is read only when poll() finds it
// ready (drain_wake_pipe), after which they are looked at again.
void TerminalBackend::take_signals() {
  if (const int signo = stop_signal(); signo != 0) end(signo);
  if (take_resize()) resize();
}

void TerminalBackend::show(const Grid& grid, const CursorState& cursor) {
  if (!active_) return;
  grid_ = grid;
  cursor_ = cursor;
  if (take_resize()) {
    resize();  // draws the new grid whole
    return;
  }
  draw(false);
}

// Decodes every whole key in pending_; once the terminal has been quiet (quiet_), the rest too.
// Ctrl-C ends the program as SIGINT would, in whatever form it came: the terminal's own signal
// keys are off so that Ctrl-Q and the others reach the program. While the terminal is too small
// keys are dropped; before the program's screen was ever shown, Esc and q leave it.
void TerminalBackend::decode_pending() {
  const MoreBytes more = quiet_ ? MoreBytes::kNoMore : MoreBytes::kMayFollow;
  while (!pending_.empty()) {
    const DecodeResult r = decoder_.decode(pending_, more);
    if (r.needs_more()) break;
    pending_.erase(0, r.consumed);
    if (r.key == kCtrlC) end(SIGINT);
    if (!too_small_) {
      ready_.push_back(r.key);
    } else if (!screen_shown_ && (r.key == kEsc || r.key == 'q' || r.key == 'Q')) {
      leave(0);
    }
  }
  if (too_small_) ready_.clear();
}

// Reads what the terminal has sent; false when nothing was there.
bool TerminalBackend::read_input() {
  char buf[512];
  const ssize_t got = read(in_, buf, sizeof buf);
  if (got > 0) {
    pending_.append(buf, static_cast<size_t>(got));
    quiet_since_.reset();
    quiet_ = false;
    return true;
  }
  if (got == 0 || (errno != EINTR && errno != EAGAIN)) end(SIGHUP);  // the terminal has gone
  return false;
}

// Reads and decodes until a key is ready or `deadline` passes (no deadline: until a key).
// A key that has begun is never cut: its bytes are taken as they stand (a lone ESC is Esc) only
// once no byte is waiting and none has come for kEscTimeout after that was found, however long
// the program took between reads.
bool TerminalBackend::fill(std::optional<SteadyClock::time_point> deadline) {
  for (;;) {
    take_signals();
    decode_pending();
    if (!ready_.empty()) return true;

    struct pollfd fds[2] = {{in_, POLLIN, 0}, {wake_fd(), POLLIN, 0}};
    const auto now = SteadyClock::now();
    auto until = [&](SteadyClock::time_point t) {
      const auto ms = std::chrono::ceil<std::chrono::milliseconds>(t - now).count();
      return static_cast<int>(std::clamp<int64_t>(ms, 0, 24 * 3600 * 1000));
    };
    int timeout_ms = -1;
    if (!pending_.empty()) {
      if (!quiet_since_) {
        // Bytes already waiting belong to the key begun; look before starting the clock.
        struct pollfd look = {in_, POLLIN, 0};
        if (poll(&look, 1, 0) > 0 && (look.revents & (POLLIN | POLLHUP | POLLERR))) {
          read_input();
          continue;
        }
        quiet_since_ = SteadyClock::now();
      }
      timeout_ms = until(*quiet_since_ + kEscTimeout);
    } else if (deadline) {
      timeout_ms = until(*deadline);  // 0 once it has passed: one look at what is waiting
    }
    const int n = poll(fds, 2, timeout_ms);
    looked_ = SteadyClock::now();
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      end(SIGHUP);
    }
    if (n > 0 && (fds[1].revents & POLLIN)) {
      drain_wake_pipe();
      continue;  // the signal's flag first
    }
    if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      read_input();
      continue;
    }
    if (n == 0 && !pending_.empty() && SteadyClock::now() >= *quiet_since_ + kEscTimeout) {
      quiet_ = true;
      continue;
    }
    if (n == 0 && pending_.empty() && deadline && SteadyClock::now() >= *deadline) return false;
  }
}

void TerminalBackend::show_whole(const Grid& grid, const CursorState& cursor) {
  show(grid, cursor);
  // Keys are dropped meanwhile (Esc and q leave, before the first screen); a resize draws.
  while (active_ && too_small_) fill(SteadyClock::now() + std::chrono::milliseconds(100));
}

int TerminalBackend::read_key() {
  if (!active_) return kEsc;
  fill(std::nullopt);
  const int key = ready_.front();
  ready_.pop_front();
  return key;
}

// A printout peeks after every line it prints: within kLookInterval of the last look at the
// terminal, with no key read and none begun and no signal caught, nothing has come that the
// program must see now.
int TerminalBackend::peek_key() {
  if (!active_) return kNoKey;
  const auto now = SteadyClock::now();
  if (ready_.empty() && pending_.empty() && stop_signal() == 0 && !resize_caught() && looked_ &&
      now - *looked_ < kLookInterval)
    return kNoKey;
  return fill(now) ? ready_.front() : kNoKey;
}

bool TerminalBackend::wait_for_key(int hundredths) {
  if (!active_) return false;
  return fill(SteadyClock::now() + std::chrono::milliseconds(10 * std::max(hundredths, 0)));
}

int64_t TerminalBackend::clock() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm local {};
  localtime_r(&ts.tv_sec, &local);
  const int64_t seconds = (local.tm_hour * 60 + local.tm_min) * 60 + std::min(local.tm_sec, 59);
  return seconds * 100 + ts.tv_nsec / 10'000'000;
}

// A printout asks after every card it reads; the date is worked out once a second.
Date TerminalBackend::today() {
  const time_t now = time(nullptr);
  if (now != today_at_) {
    struct tm local {};
    localtime_r(&now, &local);
    today_ = Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
    today_at_ = now;
  }
  return today_;
}

}  // namespace

std::unique_ptr<Backend> make_terminal_backend(int input_fd, int output_fd, std::string& error) {
  if (g_open != nullptr) {
    error = "the terminal is already open";
    return nullptr;
  }
  if (!isatty(input_fd) || !isatty(output_fd)) {
    error = "standard input and output must both be a terminal";
    return nullptr;
  }
  auto terminal = std::make_unique<TerminalBackend>(input_fd, output_fd);
  if (!terminal->open(error)) return nullptr;
  return terminal;
}

std::unique_ptr<Backend> make_terminal_backend() {
  std::string error;
  auto terminal = make_terminal_backend(STDIN_FILENO, STDOUT_FILENO, error);
  if (!terminal) std::fprintf(stderr, "hobbydex: %s\n", error.c_str());
  return terminal;
}

void restore_terminal() {
  if (g_open != nullptr) g_open->restore();
}

}  // namespace platform
