// The query terms of the commands that take them (find, summary): each argument after the
// options is one term, a blank inside it part of its value, and a term may begin with a minus.
#pragma once

#include <string>
#include <vector>

#include "data/query.h"

namespace commands {

// The arguments with "--" put before the first word that is a term beginning with a minus
// (-dup), so that getopt takes it as an operand; a null pointer after the last.
std::vector<char*> with_terms_as_operands(int argc, char** argv);

// The query of the operands argv[first...]: parsed into `out`. -1 when it goes on, else the
// exit status of the usage error told (a term code page 437 cannot hold, a malformed query).
int read_terms(int first, int argc, char** argv, const char* usage_line, query::Parsed& out);

}  // namespace commands
