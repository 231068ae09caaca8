#pragma once

#include <string>
#include <string_view>

namespace korvex::devtools {

// Why an operation of the automation layer did not do its work. Results keep their own failure
// values (a Call code, 0, false); this says why, for the caller and for the log.
enum class CdpFailure {
    None,
    NotConnected,     // no automation, no such connection, or no room for another connection
    InvalidCommand,   // the command text was empty or not complete JSON
    TimedOut,         // no reply within the reply time-out
    Stopped,          // the calling worker was asked to stop
    BrowserError,     // the browser answered with an "error" object; the text is its message
    TransportClosed,  // the connection ended or could not be used; the text says which step failed
};

struct CdpError {
    CdpFailure failure = CdpFailure::None;
    std::string text;

    explicit operator bool() const { return failure != CdpFailure::None; }
};

// A short English name of the failure ("time-out", "browser error", ...).
std::string_view FailureName(CdpFailure failure);

// "name: text", or the name alone; empty for no failure.
std::string Describe(const CdpError& error);

}  // namespace korvex::devtools
