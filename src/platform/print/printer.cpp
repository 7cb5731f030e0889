/*
 * Carries one printout from open to close over a spooler job, a descriptor opened on a path, or a
 * pipe into a spawned command. open picks the route from the environment, write gathers small
 * pieces in buffer_, send passes them on, and close flushes what is held and then ends the job or
 * waits for the command. The first failure is recorded by fail and later writes are dropped, but
 * the printer stays open until close or abandon. The descriptors written to are non-blocking, so
 * waiting happens in short steps that call the hook and check the stall limit.
 */
#include "platform/print/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/print/printer_spool.h"

extern char** environ;

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kEnvironment = "HOBBYDEX_PRINTER";
constexpr const char* kFallbackFile = "HOBBYDEX.PRN";
constexpr int kLookMs = 100;  // how often a wait looks at the hook

// True when an executable file of this name is in one of PATH's directories.
bool on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string_view rest = path;
  for (;;) {
    // PATH "/bin::/usr/bin" gives "/bin", "." and "/usr/bin" in turn.
    const size_t colon = rest.find(':');
    // An empty entry is the current directory.
    std::string candidate(colon == 0 || rest.empty() ? std::string_view(".")
                                                     : rest.substr(0, colon));
    candidate += '/';
    candidate += name;
    // The file type is checked too, because access with X_OK also succeeds for a directory that
    // may be searched.
    struct stat st;
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

// Blocks SIGPIPE in the calling thread for as long as it lives; a SIGPIPE that a write raised
// meanwhile is taken off the thread before the old mask comes back, so it is never delivered.
class QuietPipe {
 public:
  QuietPipe() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE already pending before this object existed is not its own, so the destructor
    // leaves that one in place.
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~QuietPipe() {
    sigset_t pending;
    sigpending(&pending);
    if (!was_pending_ && sigismember(&pending, SIGPIPE) == 1) {
      // The zero timeout takes the pending signal without waiting for another.
      const timespec zero{0, 0};
      while (sigtimedwait(&pipe_, nullptr, &zero) == -1 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  QuietPipe(const QuietPipe&) = delete;
  QuietPipe& operator=(const QuietPipe&) = delete;

 private:
  sigset_t pipe_;
  sigset_t old_;
  bool was_pending_ = false;
};

std::string system_error(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// Setting fd to -1 makes a second call do nothing, so the failure and closing paths can both call
// this.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Starts the command in a process group of its own with the read end of a new pipe as its
// standard input and the write end of another as its error output. Returns the write end of
// the input, or -1 with errno set.
int start_command(const std::vector<std::string>& words, pid_t* child, int* err_fd) {
  int in[2];
  int err[2];
  // Close-on-exec keeps the child from inheriting the write end of its own input, which would stop
  // it from ever seeing the end of the printout. The copies made by dup2 below do not carry the
  // flag, so the child's standard streams stay open.
  if (::pipe2(in, O_CLOEXEC) != 0) return -1;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  // Ignored signals stay ignored across an exec, so they are put back to their default action by
  // name.
  for (int sig :
       {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU})
    sigaddset(&defaults, sig);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // Group 0 makes the child's own pid its group id, which lets kill_command reach the processes it
  // started as well.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  std::vector<char*> argv;
  // The pointers lead into words, which must stay unchanged until the spawn returns.
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);

  const int rc = posix_spawnp(child, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(err[1]);
  if (rc != 0) {
    ::close(in[1]);
    ::close(err[0]);
    *child = -1;
    // posix_spawnp returns its error instead of setting errno. It is stored after the closes,
    // which could overwrite it, for open to report.
    errno = rc;
    return -1;
  }
  ::fcntl(in[1], F_SETFL, ::fcntl(in[1], F_GETFL) | O_NONBLOCK);
  ::fcntl(err[0], F_SETFL, ::fcntl(err[0], F_GETFL) | O_NONBLOCK);
  *err_fd = err[0];
  // Both ends kept by the program are non-blocking by now, so a full pipe gives EAGAIN instead of
  // holding the caller.
  return in[1];
}

}  // namespace

// Quoted and plain pieces that touch form one word: -o 'a b'"c" gives "-o" and "a bc". in_word is
// kept apart from the text so that '' still yields an empty word. After a false result, words may
// hold the words finished before the open quote.
bool split_command(std::string_view text, std::vector<std::string>* words) {
  words->clear();
  std::string word;
  bool in_word = false;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      if (in_word) words->push_back(std::move(word));
      word.clear();
      in_word = false;
      ++i;
    } else if (c == '\'') {
      const size_t end = text.find('\'', i + 1);
      if (end == std::string_view::npos) return false;
      word.append(text.substr(i + 1, end - i - 1));
      in_word = true;
      i = end + 1;
    } else if (c == '"') {
      in_word = true;
      for (++i;; ++i) {
        if (i >= text.size()) return false;
        if (text[i] == '"') break;
        // A backslash before another character stays in the word: "a\n" in double quotes keeps
        // both the backslash and the n.
        if (text[i] == '\\' && i + 1 < text.size() && std::strchr("\"\\$`", text[i + 1]) != nullptr)
          ++i;
        word += text[i];
      }
      ++i;
    } else if (c == '\\') {
      if (i + 1 < text.size()) word += text[i + 1];
      in_word = true;
      i += 2;
    } else {
      word += c;
      in_word = true;
      ++i;
    }
  }
  if (in_word) words->push_back(std::move(word));
  return true;
}

// Looks only for signs of a spooler and connects to nothing. The server variable comes first,
// since a spooler on another machine may leave none of the local files.
bool spooler_installed() {
  const char* server = std::getenv("CUPS_SERVER");
  if (server != nullptr && *server != '\0') return true;
  for (const char* place : {"/run/cups/cups.sock", "/var/run/cups/cups.sock",
                            "/etc/cups/client.conf", "/usr/sbin/cupsd"})
    if (::access(place, F_OK) == 0) return true;
  return on_path("cupsd") || on_path("lp");
}

std::string PrinterDevice::name() const {
  switch (kind) {
    case Kind::Spooler:
      return "the print spooler";
    case Kind::File:
      return path;
    case Kind::Command:
      return setting;
  }
  return setting;
}

PrinterDevice printer_device() {
  // The spooler's library is only loaded when the printout would go to the spooler.
  const char* setting = std::getenv(kEnvironment);
  if (setting != nullptr && *setting != '\0') return printer_device(false);
  return printer_device(spooler_installed() && spool::library_available());
}

// "|lp -s" gives a Command with the words "lp" and "-s", while "out.prn" gives a File with that
// path. A setting that is not empty wins over the spooler argument.
PrinterDevice printer_device(bool spooler) {
  PrinterDevice device;
  const char* setting = std::getenv(kEnvironment);
  if (setting != nullptr && *setting != '\0') {
    device.setting = setting;
    if (setting[0] == '|') {
      device.kind = PrinterDevice::Kind::Command;
      // An open quote leaves argv empty, which open reports as a failure, so half a command is
      // never run.
      if (!split_command(setting + 1, &device.argv)) device.argv.clear();
    } else {
      device.path = setting;
    }
    return device;
  }
  if (spooler) {
    device.kind = PrinterDevice::Kind::Spooler;
  } else {
    device.path = kFallbackFile;
    device.setting = kFallbackFile;
    device.fallback = true;
  }
  return device;
}

Printer::Printer() = default;

Printer::~Printer() {
  if (std::uncaught_exceptions() > 0) {
    abandon();
    return;
  }
  hook_ = nullptr;  // nothing may throw from here
  close();
  // close may have left the command running at the stall limit; it is killed and reaped here
  // because no later close can wait for it.
  if (still_running()) abandon();
}

// The hook may throw through the calling method, so descriptors, child and job are held in members
// where abandon can still find them.
void Printer::wait() const {
  if (hook_) hook_();
}

// Keeps the first reason, since later errors are often only its consequence. The false result lets
// callers return the call directly. A child is not reaped here; that is left to close or abandon.
bool Printer::fail(std::string reason) {
  if (!failed_) error_ = std::move(reason);
  failed_ = true;
  buffer_.clear();
  if (spool_) spool::cancel(*spool_);
  close_fd(fd_);  // a command sees the end of its input at once
  return false;
}

bool Printer::open() {
  if (open_) close();
  if (open_) abandon();  // a command still running after the stall limit
  open_ = true;
  failed_ = false;
  error_.clear();
  err_text_.clear();
  buffer_.clear();
  device_ = printer_device();
  switch (device_.kind) {
    case PrinterDevice::Kind::Spooler: {
      // A spooler connection that breaks could raise SIGPIPE, so the signal is held back while the
      // library is at work.
      QuietPipe quiet;
      std::string error;
      spool_ = spool::start(hook_, stall_limit_, &error);
      if (!spool_) return fail(error);
      break;
    }
    case PrinterDevice::Kind::File: {
      // Non-blocking, so that a FIFO nobody reads or a device that is off never holds the
      // program: a FIFO without a reader is tried again until the stall limit.
      const auto deadline = Clock::now() + stall_limit_;
      for (;;) {
        fd_ = ::open(device_.path.c_str(),
                     O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
        if (fd_ >= 0) break;
        const int error = errno;
        if (error == EINTR) {
          wait();
          continue;
        }
        // ENXIO is what a non-blocking open for writing gives on a FIFO without a reader; other
        // errors at this point are final.
        if (error != ENXIO) return fail(system_error("cannot open it", error));
        if (Clock::now() >= deadline) return fail("nothing reads from it (no reader)");
        wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(kLookMs));
      }
      break;
    }
    case PrinterDevice::Kind::Command:
      if (device_.argv.empty()) return fail("no command given, or a quote is not closed");
      fd_ = start_command(device_.argv, &child_, &err_fd_);
      if (fd_ < 0) return fail(system_error("cannot start " + device_.argv[0], errno));
      break;
  }
  buffer_.reserve(kChunk);
  return true;
}

// With 65,000 bytes held, 500 more make 65,500, below the chunk of 65,536, and are copied into the
// buffer; 600 more would reach 65,600, so both parts are sent at once. The caller's bytes need not
// outlive the call.
bool Printer::write(std::string_view bytes) {
  if (!open_ || failed_) return false;
  if (buffer_.size() + bytes.size() < kChunk) {
    buffer_.append(bytes);
    return true;
  }
  return send(bytes);
}

// Sends the held bytes first and then more, without joining them; an empty more is a plain flush.
// The first part is a view of buffer_, which therefore must not change until both parts are gone.
bool Printer::send(std::string_view more) {
  std::string_view parts[2] = {buffer_, more};
  bool ok;
  if (spool_) {
    QuietPipe quiet;
    std::string error;
    ok = true;
    for (std::string_view part : parts)
      if (ok && !part.empty()) ok = spool::send(*spool_, part, &error);
    if (!ok) return fail(error);
  } else {
    ok = send_fd(parts);
    if (!ok) return false;
  }
  buffer_.clear();
  return true;
}

// Reads what the command wrote to its error output, keeping its last line.
void Printer::drain_errors() {
  if (err_fd_ < 0) return;
  char buf[512];
  for (;;) {
    const ssize_t n = ::read(err_fd_, buf, sizeof buf);
    if (n > 0) {
      err_text_.append(buf, static_cast<size_t>(n));
      // Only the tail is kept, so a talkative command cannot make the text grow without limit and
      // its last line survives.
      if (err_text_.size() > 4096) err_text_.erase(0, err_text_.size() - 4096);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // At the end of the stream the descriptor is closed; otherwise poll would report the hang-up
    // at once each time and the waits would spin.
    if (n == 0) close_fd(err_fd_);
    return;
  }
}

// Shortens the two views as bytes are taken and returns true once both are empty.
bool Printer::send_fd(std::string_view parts[2]) {
  QuietPipe quiet;
  auto last_progress = Clock::now();
  for (;;) {
    iovec iov[2];
    int count = 0;
    for (int i = 0; i < 2; ++i)
      if (!parts[i].empty()) iov[count++] = {const_cast<char*>(parts[i].data()), parts[i].size()};
    if (count == 0) return true;
    const ssize_t n = ::writev(fd_, iov, count);
    if (n > 0) {
      size_t done = static_cast<size_t>(n);
      // A partial write may end inside either part: with parts of 10 and 20 bytes and 14 taken,
      // the first becomes empty and the second keeps 16.
      for (int i = 0; i < 2; ++i) {
        const size_t taken = std::min(done, parts[i].size());
        parts[i].remove_prefix(taken);
        done -= taken;
      }
      last_progress = Clock::now();
      continue;
    }
    // A result of zero sets no errno, so it counts as an input/output error rather than being
    // tried again.
    const int error = n < 0 ? errno : EIO;
    if (error == EINTR) {
      wait();
      continue;
    }
    if (error != EAGAIN && error != EWOULDBLOCK) {
      if (error == EPIPE) return fail("it stopped reading the printout");
      return fail(system_error("cannot write", error));
    }
    // The limit runs from the last byte taken, not from the start, so a slow device that keeps
    // taking bytes does not time out. The message rounds up to whole seconds: 1500 ms is told as 2
    // s.
    if (Clock::now() - last_progress >= stall_limit_)
      return fail("it took no byte for " + std::to_string((stall_limit_.count() + 999) / 1000) +
                  " s (stalled)");
    // The error output is watched as well, because a command stuck on a full error pipe would stop
    // reading its input. Without that descriptor only the first entry is polled and the second
    // keeps its zero revents.
    pollfd fds[2] = {{fd_, POLLOUT, 0}, {err_fd_, POLLIN, 0}};
    const int ready = ::poll(fds, err_fd_ >= 0 ? 2 : 1, kLookMs);
    if (ready > 0 && (fds[1].revents & (POLLIN | POLLHUP))) drain_errors();
    wait();
  }
}

// Polls for the child's end instead of blocking in waitpid, so the hook keeps running. Only exit
// status 0 counts as success.
bool Printer::wait_for_command() {
  const auto deadline = Clock::now() + stall_limit_;
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(child_, &status, WNOHANG);
    if (r == child_) {
      // Once reaped, the pid may be given to another process, so it is forgotten before anything
      // could signal it.
      child_ = -1;
      // The command may have written its last words just before it ended; they are still in the
      // pipe.
      drain_errors();
      close_fd(err_fd_);
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
      std::string reason = WIFEXITED(status)
                               ? "it ended with status " + std::to_string(WEXITSTATUS(status))
                               : "it was ended by signal " + std::to_string(WTERMSIG(status));
      // The last line it wrote to its error output tells why.
      while (!err_text_.empty() && (err_text_.back() == '\n' || err_text_.back() == '\r'))
        err_text_.pop_back();
      // With "a\nb" left after the trimming and exit status 1, the reason becomes "it ended with
      // status 1: b".
      const size_t nl = err_text_.find_last_of('\n');
      const std::string last = err_text_.substr(nl == std::string::npos ? 0 : nl + 1);
      if (!last.empty()) reason += ": " + last;
      return fail(reason);
    }
    if (r < 0 && errno != EINTR) {
      child_ = -1;
      return fail(system_error("cannot wait for it", errno));
    }
    if (Clock::now() >= deadline) {
      // Every byte is taken; the command is kept so that trying again waits for it again.
      error_ = "it took the printout but is still running";
      // fail is not called here: failed_ stays false, so a later close can still succeed.
      waiting_ = true;
      return false;
    }
    pollfd fds[1] = {{err_fd_, POLLIN, 0}};
    // The poll serves as the pause and also empties the error pipe; once that is closed, a plain
    // sleep takes its place.
    if (err_fd_ >= 0) {
      if (::poll(fds, 1, kLookMs) > 0) drain_errors();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(kLookMs));
    }
    wait();
  }
}

bool Printer::close() {
  // An earlier close has already sent the bytes and closed the input, so only the wait is left. If
  // it times out again, waiting_ is set once more and the printer stays open.
  if (waiting_) {
    waiting_ = false;
    const bool ok = wait_for_command();
    if (!waiting_) open_ = false;
    return ok;
  }
  // Closing a closed printer gives the result of its last opening again.
  if (!open_) return !failed_;
  // The result can be dropped because a failed send has set failed_, which is checked below.
  if (!failed_ && !buffer_.empty()) static_cast<void>(send({}));
  // The swap gives the reserved chunk back, where clear would keep the memory.
  std::string().swap(buffer_);
  if (spool_) {
    if (!failed_) {
      QuietPipe quiet;
      std::string error;
      if (!spool::finish(*spool_, &error)) fail(error);
    }
    spool_.reset();
  }
  // For a command this ends its input, and it must come before the wait: a program that reads to
  // the end would otherwise never finish.
  if (fd_ >= 0) {
    if (::close(fd_) != 0 && errno != EINTR && !failed_) fail(system_error("cannot write", errno));
    fd_ = -1;
  }
  if (child_ > 0) {
    // A command that got only part of the printout is killed instead of being waited for.
    if (failed_) {
      kill_command();
    } else if (!wait_for_command()) {
      if (waiting_) return false;  // still open: the command runs on
    }
  }
  close_fd(err_fd_);
  open_ = false;
  return !failed_;
}

void Printer::kill_command() {
  if (child_ > 0) {
    ::kill(-child_, SIGKILL);
    ::kill(child_, SIGKILL);
    // Waiting without a time limit is acceptable after SIGKILL, which a process cannot catch; it
    // leaves no zombie behind.
    while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
  }
  close_fd(err_fd_);
}

// Unlike close, drops the held bytes unsent. error_ and failed_ are left alone, so the reason can
// still be read afterwards.
void Printer::abandon() {
  buffer_.clear();
  if (spool_) {
    QuietPipe quiet;
    spool::cancel(*spool_);
    spool_.reset();
  }
  close_fd(fd_);
  kill_command();
  waiting_ = false;
  open_ = false;
}

}  // namespace platform
