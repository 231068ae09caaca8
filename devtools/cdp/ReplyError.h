#pragma once

#include "devtools/cdp/CdpError.h"

#include <string_view>

namespace korvex::devtools {

// A reply that carries an "error" object ({"id":N,"error":{...}}) as CdpFailure::BrowserError with
// the browser's message; no failure for any other reply. Only such replies are parsed.
CdpError BrowserErrorOf(std::string_view reply);

}  // namespace korvex::devtools
