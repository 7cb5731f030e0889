/*
 * Sends one printout to CUPS as a plain-text job through a chain of library calls: connect, find
 * the default destination, create the job, start its document, write the data, finish. Spool
 * carries the connection, job number and deadline from call to call. The calls on an open
 * connection sit between begin(), which sets the deadline that on_timeout() checks, and end(),
 * which rethrows what the hook threw. Error text is read after end(), while the deadline and the
 * library's last error still belong to that call.
 */
#include "platform/printer_spool.h"

#include <cups/cups.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace platform {

Printer::Spool::~Spool() {
  // Null after cancel(), which has already closed the connection. The job itself is not cancelled
  // here.
  if (http != nullptr) httpClose(static_cast<http_t*>(http));
}

}  // namespace platform

namespace platform::spool {
namespace {

using Clock = std::chrono::steady_clock;
// With a stall limit of 300 ms, a silent spooler gets about three looks before the call is given
// up.
constexpr double kTimeout = 0.1;  // seconds between two looks at the hook while the library waits
constexpr const char* kTitle = "HOBBYDEX";

http_t* http_of(const Printer::Spool& s) {
  return static_cast<http_t*>(s.http);
}

// The library's timeout callback: 1 to wait on, 0 to give up.
int on_timeout(http_t*, void* data) {
  auto* s = static_cast<Printer::Spool*>(data);
  // Once the hook has thrown it is not run again, so the first exception is the one kept.
  if (s->thrown) return 0;
  if (s->hook != nullptr && *s->hook) {
    try {
      (*s->hook)();
    } catch (...) {
      // An exception must not pass through the C library's frames, so it is stored here for end().
      s->thrown = std::current_exception();
      return 0;
    }
  }
  return Clock::now() < s->deadline ? 1 : 0;
}

std::string last_error(const char* fallback) {
  const char* text = cupsLastErrorString();
  if (text != nullptr && *text != '\0') return text;
  return fallback;
}

http_t* connect(std::chrono::milliseconds stall, std::string* error) {
  int cancel = 0;
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              static_cast<int>(stall.count()), &cancel);
  if (http == nullptr && error != nullptr) {
    *error = std::string("the print spooler at ") + cupsServer() + " does not answer";
  }
  return http;
}

// Starts a library call that may take up to the stall limit.
void begin(Printer::Spool& s) {
  s.deadline = Clock::now() + s.stall;
}

// After a library call: an exception of the hook is thrown again, the job cancelled first.
void end(Printer::Spool& s) {
  if (!s.thrown) return;
  cancel(s);
  std::exception_ptr thrown = s.thrown;
  s.thrown = nullptr;
  std::rethrow_exception(thrown);
}

std::string stalled_or(Printer::Spool& s, const char* fallback) {
  // A call that ran past its deadline is told as a stall; one that failed sooner gives the
  // library's own text.
  if (Clock::now() >= s.deadline) return "the print spooler stopped answering";
  return last_error(fallback);
}

}  // namespace

std::unique_ptr<Printer::Spool> start(const std::function<void()>& hook,
                                      std::chrono::milliseconds stall, std::string* error) {
  auto s = std::make_unique<Printer::Spool>();
  // Only the address is kept: the caller's function must outlive the Spool.
  s->hook = &hook;
  s->stall = stall;
  http_t* http = connect(stall, error);
  if (http == nullptr) return nullptr;
  // From here on each early return closes the connection through the destructor.
  s->http = http;
  // The callback keeps this raw pointer; it stays valid when the unique_ptr is returned, since the
  // Spool itself does not move.
  httpSetTimeout(http, kTimeout, on_timeout, s.get());

  begin(*s);
  cups_dest_t* dest = cupsGetNamedDest(http, nullptr, nullptr);
  end(*s);
  if (dest == nullptr) {
    *error = stalled_or(*s, "no default destination");
    return nullptr;
  }
  s->destination = dest->name;
  cupsFreeDests(1, dest);

  cups_option_t* options = nullptr;
  int count = 0;
  count = cupsAddOption("cpi", kSpoolerCpi, count, &options);
  count = cupsAddOption("lpi", kSpoolerLpi, count, &options);
  begin(*s);
  s->job = cupsCreateJob(http, s->destination.c_str(), kTitle, count, options);
  // Freed before end(), which may throw.
  cupsFreeOptions(count, options);
  end(*s);
  if (s->job == 0) {
    *error = stalled_or(*s, "the job was refused");
    return nullptr;
  }
  begin(*s);
  const http_status_t status =
      cupsStartDocument(http, s->destination.c_str(), s->job, kTitle, CUPS_FORMAT_TEXT, 1);
  end(*s);
  if (status != HTTP_STATUS_CONTINUE) {
    *error = stalled_or(*s, "the document was refused");
    // Runs after the error text is taken, because its own library calls can replace the last
    // error.
    cancel(*s);
    return nullptr;
  }
  return s;
}

bool send(Printer::Spool& s, std::string_view bytes, std::string* error) {
  begin(s);
  const http_status_t status = cupsWriteRequestData(http_of(s), bytes.data(), bytes.size());
  end(s);
  if (status == HTTP_STATUS_CONTINUE) return true;
  *error = stalled_or(s, "the print spooler stopped taking the job");
  return false;
}

bool finish(Printer::Spool& s, std::string* error) {
  begin(s);
  const ipp_status_t status = cupsFinishDocument(http_of(s), s.destination.c_str());
  end(s);
  // The IPP success codes run from 0 up to this one, so a job accepted with substituted or
  // conflicting options counts as taken.
  if (status <= IPP_STATUS_OK_CONFLICTING) {
    // Makes a later cancel() leave the job to the spooler.
    s.finished = true;
    return true;
  }
  *error = stalled_or(s, "the print spooler did not take the job");
  return false;
}

void cancel(Printer::Spool& s) {
  if (s.http != nullptr) {
    // The connection may be in the middle of a request: closing it ends the upload.
    httpClose(http_of(s));
    s.http = nullptr;
  }
  if (s.job == 0 || s.finished) return;
  // The cancel request needs a fresh connection, since the old one is closed above.
  http_t* http = connect(s.stall, nullptr);
  if (http == nullptr) return;
  // Its http stays null, so its destructor does not close the connection a second time.
  Printer::Spool quiet;  // no hook: only the deadline bounds the cancel
  quiet.stall = s.stall;
  begin(quiet);
  httpSetTimeout(http, kTimeout, on_timeout, &quiet);
  static_cast<void>(cupsCancelJob2(http, s.destination.c_str(), s.job, 0));
  httpClose(http);
  s.job = 0;
}

}  // namespace platform::spool
