#include "platform/terminal/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::terminal {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT};

// Set by the handlers, read by the wait for a key. The wake pipe makes a poll() that is
// already waiting return at once.
volatile sig_atomic_t g_stop_signal = 0;
volatile sig_atomic_t g_resized = 0;
int g_wake_pipe[2] = {-1, -1};

// What the crash handler needs to give the terminal back with async-signal-safe calls only.
volatile sig_atomic_t g_taken_over = 0;
int g_crash_fd_in = -1;
int g_crash_fd_out = -1;
struct termios g_crash_termios;
char g_crash_reset[512];
size_t g_crash_reset_length = 0;

struct sigaction g_old_actions[NSIG];
bool g_installed[NSIG] = {};

void wake() {
  const int saved = errno;
  if (g_wake_pipe[1] >= 0) {
    [[maybe_unused]] ssize_t n = write(g_wake_pipe[1], "!", 1);
  }
  errno = saved;
}

extern "C" void on_stop_signal(int signo) {
  g_stop_signal = signo;
  wake();
}

extern "C" void on_resize_signal(int) {
  g_resized = 1;
  wake();
}

extern "C" void on_crash_signal(int signo) {
  if (g_taken_over) {
    g_taken_over = 0;
    [[maybe_unused]] ssize_t n = write(g_crash_fd_out, g_crash_reset, g_crash_reset_length);
    tcsetattr(g_crash_fd_in, TCSANOW, &g_crash_termios);
  }
  // Hand the signal to whoever had it before (the default action, or a sanitizer's report).
  struct sigaction old = g_old_actions[signo];
  if (old.sa_handler == SIG_IGN) old.sa_handler = SIG_DFL;
  sigaction(signo, &old, nullptr);
  raise(signo);  // delivered when this handler returns; a fault simply happens again
}

void install(int signo, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;  // no SA_RESTART: a blocked poll() or read() returns EINTR
  if (sigaction(signo, &sa, &g_old_actions[signo]) == 0) g_installed[signo] = true;
}

// The flags for the crash handlers: SA_ONSTACK once an alternate stack is there (set up here
// when there is none), so that a stack overflow can still be handled.
int crash_flags() {
  static char alternate_stack[64 * 1024];
  stack_t current{};
  if (sigaltstack(nullptr, &current) != 0) return 0;
  if (!(current.ss_flags & SS_DISABLE)) return SA_ONSTACK;
  stack_t ss{};
  ss.ss_sp = alternate_stack;
  ss.ss_size = sizeof alternate_stack;
  return sigaltstack(&ss, nullptr) == 0 ? SA_ONSTACK : 0;
}

}  // namespace

bool open_wake_pipe() {
  if (pipe2(g_wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_wake_pipe[0] = g_wake_pipe[1] = -1;
    return false;
  }
  g_stop_signal = 0;
  g_resized = 0;
  return true;
}

void close_wake_pipe() {
  for (int& fd : g_wake_pipe) {
    const int old = fd;
    fd = -1;
    close(old);
  }
}

int wake_fd() {
  return g_wake_pipe[0];
}

void drain_wake_pipe() {
  char buf[64];
  while (read(g_wake_pipe[0], buf, sizeof buf) > 0) {
  }
}

void install_handlers() {
  const int flags = crash_flags();
  for (int s : kStopSignals) install(s, on_stop_signal, 0);
  install(SIGWINCH, on_resize_signal, 0);
  for (int s : kCrashSignals) install(s, on_crash_signal, flags);
}

void uninstall_handlers() {
  for (int s = 1; s < NSIG; ++s) {
    if (g_installed[s]) sigaction(s, &g_old_actions[s], nullptr);
    g_installed[s] = false;
  }
}

int stop_signal() {
  return g_stop_signal;
}

bool resize_caught() {
  return g_resized != 0;
}

bool take_resize() {
  if (!g_resized) return false;
  g_resized = 0;
  return true;
}

void arm_crash_restore(int input_fd, int output_fd, const struct termios& modes,
                       std::string_view reset) {
  if (reset.size() < sizeof g_crash_reset) {
    std::memcpy(g_crash_reset, reset.data(), reset.size());
    g_crash_reset_length = reset.size();
  }
  g_crash_fd_in = input_fd;
  g_crash_fd_out = output_fd;
  g_crash_termios = modes;
  g_taken_over = 1;
}

void disarm_crash_restore() {
  g_taken_over = 0;
}

}  // namespace platform::terminal
