// One printout, from the printer's open to its close, whatever reports it holds.
//
// run_printout opens the printer, runs the body (the list or form: its Reports and its single
// CR all go to this one printout, one spooler job or one run of a command) and closes the
// printer. The body gets the Printout, and every report of it is made with it. Its one caller
// is the list run, print_list (reports/list_printer.h).
// A printout that cannot be delivered shows the print failure box with the device and
// the reason: Enter runs the body again from its start (the failed spooler job has been
// cancelled, so nothing prints twice), or, when a command took every byte and is still running,
// waits for it again; Esc gives the printout up (a command killed, a job cancelled) and changes
// no file. A delivered printout says nothing, except that the first one that goes to
// HOBBYDEX.PRN for want of a spooler says so once per run.
//
// While the printer waits, the keyboard is read as after a band: keys are dropped, and Ctrl-Esc
// ends the list at its next keyboard poll. A signal that ends the program ends the printout at
// once (the printer's wait looks for it through the keyboard).
#pragma once

#include <functional>

#include "platform/print/printer.h"

namespace reports {

class Printout {
 public:
  Printout();
  Printout(const Printout&) = delete;
  Printout& operator=(const Printout&) = delete;

  platform::Printer& printer() { return printer_; }
  // True once when Ctrl-Esc was typed while the printer waited (and clears it).
  bool take_abort_request();

 private:
  void read_keys_while_waiting();

  platform::Printer printer_;
  bool abort_ = false;
};

void run_printout(const std::function<void(Printout&)>& body);

}  // namespace reports
