#pragma once

#include <sys/types.h>

namespace korvex::devtools {

// Whether a process with this id exists and has not ended: a zombie (ended, not yet reaped by its
// parent) counts as ended. 0 and negative ids give false.
bool IsProcessAlive(pid_t id);

}  // namespace korvex::devtools
