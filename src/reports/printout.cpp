/*
 * Runs a printing body against one printer, again after each failure, until the close succeeds or
 * the user gives up. The printer lives in run_printout and reports reach it through g_current,
 * while a Ctrl-Esc typed during a wait stays in g_abort for the list's keyboard poll to take.
 */
#include "reports/printout.h"

#include "platform/keys.h"
#include "platform/print_box.h"
#include "platform/screen.h"

namespace reports {
namespace {

platform::Printer* g_current = nullptr;
bool g_abort = false;
bool g_fallback_told = false;

class Current {
 public:
  // The former pointer comes back in the destructor, so even a stop signal thrown through the body
  // leaves no pointer to the dead printer.
  explicit Current(platform::Printer* printer) : saved_(g_current) { g_current = printer; }
  ~Current() { g_current = saved_; }
  Current(const Current&) = delete;
  Current& operator=(const Current&) = delete;

 private:
  platform::Printer* saved_;
};

// The keyboard while the printer waits; a stop signal throws from the look.
void read_keys_while_waiting() {
  while (platform::peek_key() != platform::kNoKey)
    if (platform::read_key() == platform::kCtrlEsc) g_abort = true;
}

}  // namespace

platform::Printer* current_printer() {
  return g_current;
}

bool take_abort_request() {
  const bool requested = g_abort;
  g_abort = false;
  return requested;
}

void run_printout(const std::function<void()>& body) {
  platform::Printer printer;
  printer.set_wait_hook(read_keys_while_waiting);
  const Current current(&printer);
  g_abort = false;
  for (;;) {
    if (!printer.still_running() && printer.open()) body();
    if (printer.close()) break;
    const platform::PrintBoxAnswer answer =
        platform::print_failure_box(printer.device().name(), printer.error());
    if (answer == platform::PrintBoxAnswer::GiveUp) {
      printer.abandon();
      break;
    }
  }
  // A Ctrl-Esc typed during the last close has no poll of this list left to take it.
  g_abort = false;
  if (printer.device().fallback && !printer.failed() && !g_fallback_told) {
    g_fallback_told = true;
    platform::print_notice_box(printer.device().name(),
                               "no print spooler is installed: the printout was written to this "
                               "file in the collection directory");
  }
}

}  // namespace reports
