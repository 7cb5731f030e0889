// The printer: a device opened raw for the length of one printout (from open to close).
//
// Every byte written reaches the device unchanged and in order; nothing is added (no form
// feed, no newline translation). Where the bytes go is taken, at each open, from the
// environment variable HOBBYDEX_PRINTER:
//   a path                 the file, created when missing and appended to;
//   |command args...       the command, split on blanks and run without a shell, with the
//                          printout on its standard input (its standard output and error go to
//                          /dev/null, since the terminal belongs to the screen); close waits
//                          for it to end;
//   unset or empty         `lp -o raw` (the system spooler, raw) when `lp` is found on PATH,
//                          else the file HOBBYDEX.PRN in the current directory.
//
// A device that cannot be opened or stops taking bytes does not end the program: open() and
// write() say so in their result, and from then on the writes of that opening go nowhere. A
// command that stops reading never raises SIGPIPE in the program. No exception leaves this
// module.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Where a printout's bytes go, as HOBBYDEX_PRINTER (and PATH when it is unset) say now.
struct PrinterDevice {
  enum class Kind { File, Command };
  Kind kind = Kind::File;
  std::string path;               // Kind::File
  std::vector<std::string> argv;  // Kind::Command: the program and its arguments
};
PrinterDevice printer_device();

class Printer {
 public:
  Printer() = default;
  ~Printer();  // closes
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // Opens the device. False when it cannot be opened; the printer is open all the same and
  // its writes are dropped.
  [[nodiscard]] bool open();
  // Sends bytes. False when they did not all reach the device (nor will any later write of
  // this opening).
  [[nodiscard]] bool write(std::string_view bytes);
  // Closes the device and, for a command, waits for it to end. False when the device failed
  // at any point of this opening (or the command ended with a non-zero status).
  bool close();

  bool is_open() const { return open_; }
  // True when the device of this opening failed to open or to take a write.
  bool failed() const { return failed_; }

 private:
  bool open_ = false;
  bool failed_ = false;
  int fd_ = -1;
  pid_t child_ = -1;
};

}  // namespace platform
