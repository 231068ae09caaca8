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
//   DevToolsPort             KORVEX_DEVTOOLS_PORT        9333 (an empty value too, and with a warning a
//                                                        value that is no port 1-65535)
//   RegionSelector           KORVEX_REGION_SELECTOR      kDefaultRegionSelector below (an empty value too)
//   RegionCacheHours         KORVEX_REGION_CACHE_HOURS   24 (an empty value too, and with a warning a value
//                                                        that is no whole number 0-8760; 0 switches the
//                                                        region cache off)
//   Store                    KORVEX_STORE                (none) the shared store of several workers: a
//                                                        PostgreSQL connection text, password and all
//
// A variable that is set overrides the file even when it is empty. ProtocolTraceFile names the file
// that every DevTools frame sent and received is appended to (a relative path is taken from the run
// directory). The token is a secret: nothing prints, logs or shows it. RegionSelector is the CSS
// selector of the region element on a profile page: the site renames its classes now and then, and
// a new selector must not need a new build. RegionCacheHours is how long a region read off a profile
// page is taken from the journal instead of the page.
// The port the browser's DevTools listen on, when the settings name none.
inline constexpr int kDefaultDevToolsPort = 9333;

inline constexpr const char* kDefaultRegionSelector =
    "#douyin-right-container > div._bEYe5zo > div > div > div.x2yFtBWw.Ll07vpAQ > div.p6_XFKN2 > p.wTV10cVL > "
    "span.a83NyFJ4";
inline constexpr int kDefaultRegionCacheHours = 24;
inline constexpr int kMaxRegionCacheHours = 24 * 365;

struct AppConfig {
    std::string serviceBaseAddress;
    std::string appToken;
    std::string profilePageAddress;
    std::vector<std::string> extraBrowserArguments;
    std::string logLevel;
    std::string protocolTraceFile;
    int devToolsPort = kDefaultDevToolsPort;
    // Why the DevToolsPort setting was not used, for the user, with its value; empty when it was.
    std::string devToolsPortProblem;
    std::string regionSelector = kDefaultRegionSelector;
    int regionCacheHours = kDefaultRegionCacheHours;  // 0: no region cache
    std::string store;  // a secret like the token: it holds the store's password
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
