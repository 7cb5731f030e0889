// F5 in SET CHECKLISTS and in a checklist's grid: a two-item pop-up asks which printout, the
// WANT LIST (the missing numbers) or the TRADE LIST (the spares), and prints it through the
// printout runner (reports/want_list.h): of every checklist from SET CHECKLISTS, of the one
// from its grid.
#pragma once

#include <cstdint>
#include <optional>

void print_checklists(std::optional<int64_t> checklist);
