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
// The bytes of an opening are held in memory and sent in chunks of about 64 KiB (a report
// writes a band at a time, and a system call per band would cost more than the band); close
// sends what is still held. The order and the bytes are those written.
//
// A device that cannot be opened or stops taking bytes does not end the program: open(),
// write() and close() say so in their result, and from then on the writes of that opening go
// nowhere. A command that stops reading never raises SIGPIPE in the program. No exception
// leaves this module.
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
  // Sends bytes (or holds them for the next chunk). False when the device has failed: these
  // bytes, or bytes held from earlier writes, did not all reach it, nor will any later write of
  // this opening.
  [[nodiscard]] bool write(std::string_view bytes);
  // Sends the bytes still held, closes the device and, for a command, waits for it to end.
  // False when the device failed at any point of this opening (or the command ended with a
  // non-zero status).
  bool close();

  bool is_open() const { return open_; }
  // True when the device of this opening failed to open or to take a write.
  bool failed() const { return failed_; }

 private:
  static constexpr size_t kChunk = 64 * 1024;  // bytes held before they are sent

  // Sends the held bytes and then `more`, all of them; false (and the device dropped) when the
  // device does not take them.
  bool send(std::string_view more);

  bool open_ = false;
  bool failed_ = false;
  std::string buffer_;  // written, not yet sent
  int fd_ = -1;
  pid_t child_ = -1;
};

}  // namespace platform
