// What `hobbydex --help` and `hobbydex SUBCOMMAND --help` print: the usage lines, then in
// words what each thing does.
#pragma once

#include <string_view>

namespace commands {

// The whole program's help (hobbydex --help, -h, help).
const char* program_help();

// A subcommand's help ("export", "import", "backup", "check"); nullptr for another name.
const char* subcommand_help(std::string_view name);

}  // namespace commands
