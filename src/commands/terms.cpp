#include "commands/terms.h"

#include <string_view>

#include "commands/command_line.h"
#include "data/columns.h"
#include "platform/ui/cp437.h"

namespace commands {

std::vector<char*> with_terms_as_operands(int argc, char** argv) {
  // A term may begin with a minus (-dup): the first word that is none of the options begins
  // the terms, as "--" would.
  std::vector<char*> args(argv, argv + argc);
  static char kEndOfOptions[] = "--";
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a == "--" || a == "-h") break;
    if (a.size() > 1 && a[0] == '-' && a[1] != '-') {
      args.insert(args.begin() + static_cast<long>(i), kEndOfOptions);
      break;
    }
    if (a.substr(0, 2) != "--") break;                                // the first term
    if (a.find('=') == std::string_view::npos && a != "--help") ++i;  // its value follows
  }
  args.push_back(nullptr);
  return args;
}

int read_terms(int first, int argc, char** argv, const char* usage_line, query::Parsed& out) {
  // The terms, as the program would hold them typed: code page 437.
  std::vector<std::string> terms;
  for (int i = first; i < argc; ++i) {
    std::string cp437, reason;
    if (!columns::to_cp437(argv[i], cp437, reason))
      return usage_error("term '" + std::string(argv[i]) + "': " + reason, usage_line);
    terms.push_back(cp437);
  }
  const std::string text = query::query_of_arguments(terms);
  out = query::parse(text);
  if (out.error)
    return usage_error(
        "in '" + platform::cp437_to_utf8(text.substr(out.error->at)) + "': " + out.error->message,
        usage_line);
  return -1;
}

}  // namespace commands
