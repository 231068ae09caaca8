#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The program's one log, and the protocol trace that can be switched on to see every DevTools frame.
// Every function here may be called from any thread at any time, also before InitLogging, and none
// throws: a line that cannot be written is dropped and counted on stderr. Every text passes
// MaskSecrets (SecretMask.h) with the configured secrets before it is written.
namespace korvex::platform {

enum class LogLevel { Debug, Info, Warning, Error };

struct LogSettings {
    LogLevel level = LogLevel::Warning;  // lines below this level are dropped
    std::string protocolTraceFile{};     // the trace is appended to this file; empty: no trace
    std::vector<std::string> secrets{};  // texts masked wherever they appear (the APP-TOKEN)
    // The run log: every line of level info and above (debug too at level debug) also goes to one
    // file a day in this folder, the last 14 days kept (RunLogFiles.h); empty: no run log.
    std::filesystem::path runLogFolder{};
};

// Until this is called: warnings and errors to stderr, no trace, no run log. Calling it again replaces
// the settings; a trace file or run log that cannot be opened stays off and says so in a warning.
void InitLogging(const LogSettings& settings) noexcept;

// One line "<time> [<level>] <category>: <text>" on stderr and in the run log, each as its level
// allows. Line breaks in the text are written as \r and \n.
void LogDebug(std::string_view category, std::string_view text) noexcept;
void LogInfo(std::string_view category, std::string_view text) noexcept;
void LogWarning(std::string_view category, std::string_view text) noexcept;
void LogError(std::string_view category, std::string_view text) noexcept;

// Whether the protocol trace is on; one atomic load, so callers may ask before building a frame's text.
bool ProtocolTraceOn() noexcept;

// One line "<time> <direction> #<connectionId> <text>" in the trace file when the trace is on;
// `direction` is "send" or "recv". The line is written and flushed before this returns.
void TraceProtocolFrame(std::string_view direction, std::int64_t connectionId, std::string_view text) noexcept;

// "debug", "info", "warning" (or "warn"), "error", in any case; nothing for another text.
std::optional<LogLevel> ParseLogLevel(std::string_view text) noexcept;

}  // namespace korvex::platform
