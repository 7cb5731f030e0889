#include "reports/printout.h"

#include "platform/print/print_box.h"
#include "platform/ui/keys.h"
#include "platform/ui/screen.h"

namespace reports {
namespace {

// The notice of HOBBYDEX.PRN is told once in a run of the program: the one state that outlives
// a printout.
bool fallback_told = false;

void tell_fallback_once(const platform::Printer& printer) {
  if (!printer.device().fallback || printer.failed() || fallback_told) return;
  fallback_told = true;
  platform::print_notice_box(printer.device().name(),
                             "no print spooler is installed: the printout was written to this "
                             "file in the collection directory");
}

}  // namespace

Printout::Printout() {
  printer_.set_wait_hook([this] { read_keys_while_waiting(); });
}

// The keyboard while the printer waits; a stop signal throws from the look.
void Printout::read_keys_while_waiting() {
  while (platform::peek_key() != platform::kNoKey)
    if (platform::read_key() == platform::kCtrlEsc) abort_ = true;
}

bool Printout::take_abort_request() {
  const bool requested = abort_;
  abort_ = false;
  return requested;
}

void run_printout(const std::function<void(Printout&)>& body) {
  Printout printout;
  platform::Printer& printer = printout.printer();
  for (;;) {
    if (!printer.still_running() && printer.open()) body(printout);
    if (printer.close()) break;
    const platform::PrintBoxAnswer answer =
        platform::print_failure_box(printer.device().name(), printer.error());
    if (answer == platform::PrintBoxAnswer::GiveUp) {
      printer.abandon();
      break;
    }
  }
  tell_fallback_once(printer);
}

}  // namespace reports
