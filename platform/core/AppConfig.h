#pragma once

#include <string>
#include <vector>

namespace korvex::platform {

// Values that used to be built into the program. They live in the section "配置" of the settings
// file and can be overridden by environment variables (tests and the demo run use those).
//
//   key                      environment variable        built-in value
//   ServiceBaseAddress       KORVEX_SERVICE_BASE         http://dataservice.invalid
//   AppToken                 KORVEX_APP_TOKEN            (the vendor's token)
//   ProfilePageAddress       KORVEX_PROFILE_PAGE_BASE    https://www.douyin.com
//   ExtraBrowserArguments    KORVEX_BROWSER_ARGS         (none)
//   LogLevel                 KORVEX_LOG_LEVEL            warning (debug, info, warning or error)
//   ProtocolTraceFile        KORVEX_PROTOCOL_TRACE       (none: no trace)
//   DevToolsPort             KORVEX_DEVTOOLS_PORT        9333 (a value that is no port 1-65535 too)
//
// A variable that is set overrides the file even when it is empty. ProtocolTraceFile names the file
// that every DevTools frame sent and received is appended to (a relative path is taken from the run
// directory). The token is a secret: nothing prints, logs or shows it.
// The port the browser's DevTools listen on, when the settings name none.
inline constexpr int kDefaultDevToolsPort = 9333;

struct AppConfig {
    std::string serviceBaseAddress;
    std::string appToken;
    std::string profilePageAddress;
    std::vector<std::string> extraBrowserArguments;
    std::string logLevel;
    std::string protocolTraceFile;
    int devToolsPort = kDefaultDevToolsPort;
};

inline constexpr const char* kConfigSection = "配置";

// Reads the configuration from the settings file under the run directory, then the environment.
AppConfig LoadAppConfig();

// Why the service base address cannot be used, in the window's language; empty when it can. It
// must name its scheme ("http://" or "https://", any case): read without one, where a request with
// the token goes would depend on which reader guessed.
std::string ServiceBaseAddressProblem(const std::string& address);

// Splits a text of browser arguments at blanks; an argument in double quotes may hold blanks.
std::vector<std::string> SplitArguments(const std::string& text);

}  // namespace korvex::platform
