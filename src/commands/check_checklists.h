// What check finds in the checklists beyond their files' soundness: wants whose checklist is
// not there (a finding; --repair removes them), and as warnings checklists whose stored number
// list cannot be read (it shows as 0 of 0 until the list is typed again) or whose category,
// company or target grade is not in its lookup table.
#pragma once

#include <string>
#include <vector>

#include "platform/store/store.h"

namespace commands {

// WANTLIST and WANTS are open, as check leaves them (for reading). With Repair::Yes the wants
// without their checklist are removed (WANTS is opened for writing for it) and each finding is
// marked by a count made again afterwards.
void check_checklists(std::vector<platform::CheckFinding>& findings,
                      std::vector<std::string>& warnings, platform::Repair repair);

}  // namespace commands
