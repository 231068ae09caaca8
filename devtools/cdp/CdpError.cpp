/*
 * Puts a failure and its detail into the one line of text that goes to the log.
 */
#include "devtools/cdp/CdpError.h"

namespace korvex::devtools {

std::string_view FailureName(CdpFailure failure)
{
    switch (failure) {
    case CdpFailure::None:
        return "";
    case CdpFailure::NotConnected:
        return "not connected";
    case CdpFailure::InvalidCommand:
        return "invalid command";
    case CdpFailure::TimedOut:
        return "time-out";
    case CdpFailure::Stopped:
        return "stopped";
    case CdpFailure::BrowserError:
        return "browser error";
    case CdpFailure::TransportClosed:
        return "transport closed";
    }
    // Reached only by a value that is none of the enumerators, such as one cast from an integer.
    return "unknown";
}

std::string Describe(const CdpError& error)
{
    std::string text(FailureName(error.failure));
    // A text kept beside None is ignored. TimedOut with "no upgrade within 5000 ms" gives
    // "time-out: no upgrade within 5000 ms".
    if (!error.text.empty() && error.failure != CdpFailure::None)
        text.append(": ").append(error.text);
    return text;
}

}  // namespace korvex::devtools
