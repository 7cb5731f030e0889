#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

extern char** environ;

namespace platform {

namespace {

constexpr const char* kEnvironment = "HOBBYDEX_PRINTER";
constexpr const char* kFallbackFile = "HOBBYDEX.PRN";

std::vector<std::string> split_on_blanks(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

// True when an executable file of this name is in one of PATH's directories (an empty entry
// is the current directory, as the shell has it).
bool on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string_view rest = path;
  for (;;) {
    const size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    // An empty entry in PATH, as in "/bin::/usr/bin", means the current directory.
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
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
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~QuietPipe() {
    if (raised_ && !was_pending_) {
      const timespec zero{0, 0};
      while (sigtimedwait(&pipe_, nullptr, &zero) == -1 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  QuietPipe(const QuietPipe&) = delete;
  QuietPipe& operator=(const QuietPipe&) = delete;
  void raised() { raised_ = true; }

 private:
  sigset_t pipe_;
  sigset_t old_;
  bool was_pending_ = false;
  bool raised_ = false;
};

int open_file(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Starts the command with the read end of a new pipe as its standard input; returns the write
// end, or -1 when the command could not be started.
int start_command(const std::vector<std::string>& words, pid_t* child) {
  if (words.empty()) return -1;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);

  // The command starts with no signal blocked and the usual meaning of the signals the
  // program handles or ignores itself.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);

  const int rc = posix_spawnp(child, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[0]);
  if (rc != 0) {
    ::close(fds[1]);
    *child = -1;
    return -1;
  }
  return fds[1];
}

}  // namespace

PrinterDevice printer_device() {
  PrinterDevice device;
  const char* setting = std::getenv(kEnvironment);
  if (setting != nullptr && *setting != '\0') {
    if (setting[0] == '|') {
      device.kind = PrinterDevice::Kind::Command;
      device.argv = split_on_blanks(setting + 1);
    } else {
      device.path = setting;
    }
    return device;
  }
  if (on_path("lp")) {
    device.kind = PrinterDevice::Kind::Command;
    device.argv = {"lp", "-o", "raw"};
  } else {
    device.path = kFallbackFile;
  }
  return device;
}

Printer::~Printer() {
  close();
}

bool Printer::open() {
  if (open_) close();
  open_ = true;
  failed_ = false;
  const PrinterDevice device = printer_device();
  if (device.kind == PrinterDevice::Kind::File)
    fd_ = open_file(device.path);
  else
    fd_ = start_command(device.argv, &child_);
  failed_ = fd_ < 0;
  if (!failed_) buffer_.reserve(kChunk);
  return !failed_;
}

bool Printer::write(std::string_view bytes) {
  if (!open_ || failed_) return false;
  // The buffer stays below kChunk, so the space reserved in open() is enough. A write that would
  // reach it goes out together with the buffered bytes, without being copied first.
  if (buffer_.size() + bytes.size() < kChunk) {
    buffer_.append(bytes);
    return true;
  }
  // The held bytes and these go out together, in order, without copying a large write.
  return send(bytes);
}

bool Printer::send(std::string_view more) {
  std::string_view parts[2] = {buffer_, more};
  QuietPipe quiet;
  for (;;) {
    iovec iov[2];
    int count = 0;
    for (std::string_view part : parts)
      if (!part.empty()) iov[count++] = {const_cast<char*>(part.data()), part.size()};
    if (count == 0) break;
    const ssize_t n = ::writev(fd_, iov, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (errno == EPIPE) quiet.raised();
      // The device takes nothing more: the rest of this printout goes nowhere, and a command
      // sees the end of its input at once.
      failed_ = true;
      ::close(fd_);
      fd_ = -1;
      buffer_.clear();
      return false;
    }
    size_t done = static_cast<size_t>(n);
    for (std::string_view& part : parts) {
      const size_t taken = std::min(done, part.size());
      part.remove_prefix(taken);
      done -= taken;
    }
  }
  buffer_.clear();
  return true;
}

bool Printer::close() {
  if (!open_) return !failed_;
  if (fd_ >= 0 && !buffer_.empty()) static_cast<void>(send({}));
  std::string().swap(buffer_);
  if (fd_ >= 0) {
    if (::close(fd_) != 0 && errno != EINTR) failed_ = true;
    fd_ = -1;
  }
  if (child_ > 0) {
    int status = 0;
    pid_t r;
    do {
      r = ::waitpid(child_, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r != child_ || !WIFEXITED(status) || WEXITSTATUS(status) != 0) failed_ = true;
    child_ = -1;
  }
  open_ = false;
  return !failed_;
}

}  // namespace platform
