// The spooler side of the printer: one CUPS job on the default destination, sent through the
// CUPS library. Private to the printer (printer.cpp); the only file that sees <cups/cups.h>.
//
// The library (libcups.so.2) is loaded when the first printout goes to the spooler, so that a
// start of the program or of a command does not load it and the libraries it needs. Without it
// the machine counts as one without a spooler: the printout goes to the file, as then.
//
// Every library call is bounded: the connection has a short timeout whose callback runs the
// printer's wait hook and gives up at the stall limit. An exception thrown by the hook is kept
// while the library unwinds its own calls and thrown again once they have returned, after the
// job has been cancelled.
#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/print/printer.h"

namespace platform {

struct Printer::Spool {
  ~Spool();              // closes the connection
  void* http = nullptr;  // the library's connection
  std::string destination;
  int job = 0;  // 0: not created
  bool finished = false;
  const std::function<void()>* hook = nullptr;
  std::chrono::milliseconds stall{0};
  std::chrono::steady_clock::time_point deadline;  // of the library call under way
  std::exception_ptr thrown;                       // by the hook, to be thrown again
};

}  // namespace platform

namespace platform::spool {

// Loads the library at the first call; false when it, or one of its functions, is not there.
bool library_available();

// Connects, finds the default destination and creates the job. Null, with the reason in
// `error`, when any of that fails.
std::unique_ptr<Printer::Spool> start(const std::function<void()>& hook,
                                      std::chrono::milliseconds stall, std::string* error);
// Sends bytes of the job's document.
[[nodiscard]] bool send(Printer::Spool& spool, std::string_view bytes, std::string* error);
// Ends the document; the job is then the spooler's.
[[nodiscard]] bool finish(Printer::Spool& spool, std::string* error);
// Cancels the job when it was created and not finished.
void cancel(Printer::Spool& spool);

}  // namespace platform::spool
