// The printer: where one printout goes, from its open to its close.
//
// Where the bytes go is taken, at each open, from the environment variable HOBBYDEX_PRINTER:
//   a path                 a file (created when missing, appended to), a FIFO or a device
//                          such as /dev/usb/lp0; it gets exactly the bytes written;
//   |command args...       the command, its words split with shell-style quoting (single and
//                          double quotes, backslash) but never run through a shell and never
//                          expanded; exactly the bytes written arrive on its standard input
//                          (its output goes to /dev/null, the last line of its error output
//                          is kept for the failure text); close waits for it to end;
//   unset or empty         the system print spooler (CUPS), its default destination: one job
//                          of UTF-8 plain text (see Form); when no spooler is installed at all
//                          (or its library, libcups.so.2, is not), the file HOBBYDEX.PRN in the
//                          current directory. The library is loaded at the first printout to
//                          the spooler, not at the start of the program.
// One opening is one job or one run of the command.
//
// No call blocks for good. Opening, writing and waiting for a command are bounded by the stall
// limit: a device that takes no byte for that long, a FIFO that nobody opens for reading, a
// spooler that does not answer, or a command still running that long after it took the last
// byte, fails the printout. While it waits the printer calls its wait hook about ten times a
// second; the hook may throw (a signal ending the program), and the printout then ends
// unfinished: the command killed, the spooler job cancelled.
//
// A failure is told by the result of open(), write() and close() and by error() (the system's
// or the spooler's text); from then on the writes of that opening go nowhere. abandon() gives
// the printout up (a command still running is killed and reaped, a half-sent job cancelled).
// A command that stops reading never raises SIGPIPE in the program. A command starts with no
// signal blocked and the default action of every signal the program handles or ignores.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Where a printout's bytes go, as HOBBYDEX_PRINTER says now.
struct PrinterDevice {
  enum class Kind { Spooler, File, Command };
  Kind kind = Kind::File;
  std::string path;               // Kind::File
  std::vector<std::string> argv;  // Kind::Command: the program and its arguments
  std::string setting;            // the text of HOBBYDEX_PRINTER, or "" for the spooler
  bool fallback = false;          // HOBBYDEX.PRN, for want of a spooler
  // How the failure box names the device.
  std::string name() const;
};
PrinterDevice printer_device();
// The same with the answer of spooler_installed() given.
PrinterDevice printer_device(bool spooler_installed);

// The words of a command line with shell-style quoting: blanks separate words; '...' keeps
// everything inside; "..." keeps everything but a backslash before " \ $ or `; a backslash
// outside quotes keeps the next character. False when a quote is left open.
[[nodiscard]] bool split_command(std::string_view text, std::vector<std::string>* words);

// True when a print spooler is installed or configured on this machine.
bool spooler_installed();
// Tests only: the file name of the spooler's library in place of libcups.so.2, loaded again at
// the next printout to the spooler (a name that does not exist: a machine without it).
void set_spooler_library(const char* name);

// The form of a printout: the exact code page 437 bytes, or (for the spooler) UTF-8 text with a
// form feed ending every page.
enum class PrintForm { Exact, Spooler };

// The job options of the spooler form: 12 characters and 7 lines to the inch, so that the 78
// columns and 66 lines of a page fit one sheet of A4 and of Letter.
inline constexpr const char* kSpoolerCpi = "12";
inline constexpr const char* kSpoolerLpi = "7";

class Printer {
 public:
  Printer();
  ~Printer();  // closes; while an exception unwinds, abandons instead
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // Opens the device. False when it cannot be opened; the printer is open all the same and
  // its writes are dropped.
  [[nodiscard]] bool open();
  // Sends bytes (or holds them for the next chunk). False when the device has failed.
  [[nodiscard]] bool write(std::string_view bytes);
  // Sends the bytes still held, closes the device and, for a command, waits for it to end; for
  // the spooler, ends the job. False when the device failed at any point of this opening. When
  // the command has taken every byte but is still running at the stall limit, close fails with
  // still_running() true and the command kept: a later close() waits for it again.
  bool close();
  // Gives the printout up: a command killed and reaped, a spooler job cancelled.
  void abandon();

  bool is_open() const { return open_; }
  bool failed() const { return failed_; }
  bool still_running() const { return waiting_; }
  // Why the device failed ("" when it has not).
  const std::string& error() const { return error_; }
  // The device of the current or last opening.
  const PrinterDevice& device() const { return device_; }
  PrintForm form() const {
    return device_.kind == PrinterDevice::Kind::Spooler ? PrintForm::Spooler : PrintForm::Exact;
  }

  // Called while the printer waits; may throw to end the printout.
  void set_wait_hook(std::function<void()> hook) { hook_ = std::move(hook); }
  void set_stall_limit(std::chrono::milliseconds limit) { stall_limit_ = limit; }
  static constexpr std::chrono::milliseconds kStallLimit{5000};

  struct Spool;  // the spooler connection and job (printer_spool.cpp)

 private:
  static constexpr size_t kChunk = 64 * 1024;  // bytes held before they are sent

  bool send(std::string_view more);
  bool send_fd(std::string_view parts[2]);
  bool fail(std::string reason);
  void drain_errors();
  bool wait_for_command();
  void kill_command();
  void wait() const;

  friend struct Spool;
  PrinterDevice device_;
  bool open_ = false;
  bool failed_ = false;
  std::string error_;
  std::string buffer_;
  int fd_ = -1;
  int err_fd_ = -1;       // the command's error output
  std::string err_text_;  // its last lines
  pid_t child_ = -1;
  std::unique_ptr<Spool> spool_;
  std::function<void()> hook_;
  std::chrono::milliseconds stall_limit_ = kStallLimit;
  bool waiting_ = false;  // the command took every byte and runs on
};

}  // namespace platform
