#pragma once

#include "devtools/interception/Interception.h"

#include <string>

namespace korvex::devtools {

// A connection's interception handler with its tag (kept in the connection's HandlerSlot).
struct InterceptionEntry {
    InterceptionHandler handler;
    std::string tag;
};

}  // namespace korvex::devtools
