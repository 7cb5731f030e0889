#include "platform/print/printer_spool.h"

#include <cups/cups.h>
#include <dlfcn.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace platform::spool {
namespace {

// The functions of the CUPS library that the spooler side calls. The library (and the two dozen
// libraries it needs) is loaded at the first printout to the spooler, not at every start of the
// program and of its commands; the header gives the functions' types.
#define HOBBYDEX_CUPS_FUNCTIONS(X) \
  X(cupsAddOption)                 \
  X(cupsCancelJob2)                \
  X(cupsCreateJob)                 \
  X(cupsEncryption)                \
  X(cupsFinishDocument)            \
  X(cupsFreeDests)                 \
  X(cupsFreeOptions)               \
  X(cupsGetNamedDest)              \
  X(cupsLastErrorString)           \
  X(cupsServer)                    \
  X(cupsStartDocument)             \
  X(cupsWriteRequestData)          \
  X(httpClose)                     \
  X(httpConnect2)                  \
  X(httpSetTimeout)                \
  X(ippPort)

struct Cups {
#define HOBBYDEX_CUPS_MEMBER(name) decltype(&::name) name = nullptr;
  HOBBYDEX_CUPS_FUNCTIONS(HOBBYDEX_CUPS_MEMBER)
#undef HOBBYDEX_CUPS_MEMBER
};

// The library's file name, and what loading it gave (tried once, and again after
// set_spooler_library). A library that was loaded stays loaded while the program runs.
std::string g_library_name = "libcups.so.2";
bool g_tried = false;
bool g_loaded = false;
Cups g_cups;

// False when the library or one of its functions is not there.
bool load(const char* name, Cups& functions) {
  void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return false;
  bool complete = true;
#define HOBBYDEX_CUPS_LOOKUP(name)                                                   \
  functions.name = reinterpret_cast<decltype(functions.name)>(dlsym(handle, #name)); \
  complete = complete && functions.name != nullptr;
  HOBBYDEX_CUPS_FUNCTIONS(HOBBYDEX_CUPS_LOOKUP)
#undef HOBBYDEX_CUPS_LOOKUP
  if (!complete) dlclose(handle);
  return complete;
}

const Cups* cups_or_null() {
  if (!g_tried) {
    g_tried = true;
    g_loaded = load(g_library_name.c_str(), g_cups);
  }
  return g_loaded ? &g_cups : nullptr;
}

// Only called for a spool that start() made: the library was found.
const Cups& cups() {
  return *cups_or_null();
}

}  // namespace

bool library_available() {
  return cups_or_null() != nullptr;
}

}  // namespace platform::spool

namespace platform {

void set_spooler_library(const char* name) {
  spool::g_library_name = name;
  spool::g_tried = false;
  spool::g_loaded = false;
}

Printer::Spool::~Spool() {
  if (http != nullptr) spool::cups().httpClose(static_cast<http_t*>(http));
}

}  // namespace platform

namespace platform::spool {
namespace {

using Clock = std::chrono::steady_clock;
constexpr double kTimeout = 0.1;  // seconds between two looks at the hook while the library waits
constexpr const char* kTitle = "HOBBYDEX";

http_t* http_of(const Printer::Spool& s) {
  return static_cast<http_t*>(s.http);
}

// The library's timeout callback: 1 to wait on, 0 to give up.
int on_timeout(http_t*, void* data) {
  auto* s = static_cast<Printer::Spool*>(data);
  if (s->thrown) return 0;
  if (s->hook != nullptr && *s->hook) {
    try {
      (*s->hook)();
    } catch (...) {
      s->thrown = std::current_exception();
      return 0;
    }
  }
  return Clock::now() < s->deadline ? 1 : 0;
}

std::string last_error(const char* fallback) {
  const char* text = cups().cupsLastErrorString();
  if (text != nullptr && *text != '\0') return text;
  return fallback;
}

http_t* connect(std::chrono::milliseconds stall, std::string* error) {
  int cancel = 0;
  http_t* http =
      cups().httpConnect2(cups().cupsServer(), cups().ippPort(), nullptr, AF_UNSPEC,
                          cups().cupsEncryption(), 1, static_cast<int>(stall.count()), &cancel);
  if (http == nullptr && error != nullptr) {
    *error =
        std::string("it does not answer at ") + cups().cupsServer();  // the box names the spooler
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
  if (Clock::now() >= s.deadline) return "it stopped answering";
  return last_error(fallback);
}

}  // namespace

std::unique_ptr<Printer::Spool> start(const std::function<void()>& hook,
                                      std::chrono::milliseconds stall, std::string* error) {
  if (!library_available()) {
    *error = "the print spooler's library " + g_library_name + " cannot be loaded";
    return nullptr;
  }
  auto s = std::make_unique<Printer::Spool>();
  s->hook = &hook;
  s->stall = stall;
  http_t* http = connect(stall, error);
  if (http == nullptr) return nullptr;
  s->http = http;
  cups().httpSetTimeout(http, kTimeout, on_timeout, s.get());

  begin(*s);
  cups_dest_t* dest = cups().cupsGetNamedDest(http, nullptr, nullptr);
  end(*s);
  if (dest == nullptr) {
    // The spooler's reason ("No default destination."), and the two ways to give one.
    *error = stalled_or(*s, "No default destination.");
    if (Clock::now() < s->deadline)
      *error += " Set one with lpoptions -d QUEUE, or print to a file: HOBBYDEX_PRINTER=FILE";
    return nullptr;
  }
  s->destination = dest->name;
  cups().cupsFreeDests(1, dest);

  cups_option_t* options = nullptr;
  int count = 0;
  count = cups().cupsAddOption("cpi", kSpoolerCpi, count, &options);
  count = cups().cupsAddOption("lpi", kSpoolerLpi, count, &options);
  begin(*s);
  s->job = cups().cupsCreateJob(http, s->destination.c_str(), kTitle, count, options);
  cups().cupsFreeOptions(count, options);
  end(*s);
  if (s->job == 0) {
    *error = stalled_or(*s, "the job was refused");
    return nullptr;
  }
  begin(*s);
  const http_status_t status =
      cups().cupsStartDocument(http, s->destination.c_str(), s->job, kTitle, CUPS_FORMAT_TEXT, 1);
  end(*s);
  if (status != HTTP_STATUS_CONTINUE) {
    *error = stalled_or(*s, "the document was refused");
    cancel(*s);
    return nullptr;
  }
  return s;
}

bool send(Printer::Spool& s, std::string_view bytes, std::string* error) {
  begin(s);
  const http_status_t status = cups().cupsWriteRequestData(http_of(s), bytes.data(), bytes.size());
  end(s);
  if (status == HTTP_STATUS_CONTINUE) return true;
  *error = stalled_or(s, "it stopped taking the job");
  return false;
}

bool finish(Printer::Spool& s, std::string* error) {
  begin(s);
  const ipp_status_t status = cups().cupsFinishDocument(http_of(s), s.destination.c_str());
  end(s);
  if (status <= IPP_STATUS_OK_CONFLICTING) {
    s.finished = true;
    return true;
  }
  *error = stalled_or(s, "it did not take the job");
  return false;
}

void cancel(Printer::Spool& s) {
  if (s.http != nullptr) {
    // The connection may be in the middle of a request: closing it ends the upload.
    cups().httpClose(http_of(s));
    s.http = nullptr;
  }
  if (s.job == 0 || s.finished) return;
  http_t* http = connect(s.stall, nullptr);
  if (http == nullptr) return;
  Printer::Spool quiet;  // no hook: only the deadline bounds the cancel
  quiet.stall = s.stall;
  begin(quiet);
  cups().httpSetTimeout(http, kTimeout, on_timeout, &quiet);
  static_cast<void>(cups().cupsCancelJob2(http, s.destination.c_str(), s.job, 0));
  cups().httpClose(http);
  s.job = 0;
}

}  // namespace platform::spool
