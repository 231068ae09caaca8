#pragma once

#include <optional>
#include <string>
#include <string_view>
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
//   DevToolsPort             KORVEX_DEVTOOLS_PORT        9333 (with a warning also for a value that is
//                                                        no port 1-65535)
//   RegionSelector           KORVEX_REGION_SELECTOR      kDefaultRegionSelector below
//   RegionCacheHours         KORVEX_REGION_CACHE_HOURS   24 (with a warning also for a value
//                                                        that is no whole number 0-8760; 0 switches the
//                                                        region cache off)
//   RegionSource             KORVEX_REGION_SOURCE        profile (or answer; an empty value too, and with a
//                                                        warning any other value)
//   Store                    KORVEX_STORE                (none) the shared store of several workers: a
//                                                        PostgreSQL connection text, password and all
//
// A variable that is set and not empty overrides the file; an empty value, in the environment or in
// the file, means the built-in value. ProtocolTraceFile names the file
// that every DevTools frame sent and received is appended to (a relative path is taken from the
// program's own folder, Folders().base). The token is a secret: nothing prints, logs or shows it. RegionSelector is the CSS
// selector of the region element on a profile page: the site renames its classes now and then, and
// a new selector must not need a new build. RegionCacheHours is how long a region read off a profile
// page is taken from the journal instead of the page. RegionSource says where commenters' regions
// come from: "profile", every one off the commenter's profile page; or "answer", the comment's own
// "ip_label" where the service's answer carries one, the profile page only for the others.
// The port the browser's DevTools listen on, when the settings name none.
inline constexpr int kDefaultDevToolsPort = 9333;
inline constexpr const char* kDefaultServiceBaseAddress = "http://dataservice.invalid";
inline constexpr const char* kDefaultProfilePageAddress = "https://www.douyin.com";
inline constexpr const char* kDefaultLogLevel = "warning";

inline constexpr const char* kDefaultRegionSelector =
    "#douyin-right-container > div._bEYe5zo > div > div > div.x2yFtBWw.Ll07vpAQ > div.p6_XFKN2 > p.wTV10cVL > "
    "span.a83NyFJ4";
inline constexpr int kDefaultRegionCacheHours = 24;
inline constexpr int kMaxRegionCacheHours = 24 * 365;

// Where commenters' regions come from (the setting RegionSource).
enum class RegionSourceSetting {
    Profile,  // the commenter's profile page in the browser, for every comment
    Answer,   // the comment's "ip_label" in the service's answer; the profile page where it has none
};

// "profile" or "answer", as the setting is written.
const char* RegionSourceName(RegionSourceSetting source);
// The setting written as "profile" or "answer" (any case, blanks around ignored); none otherwise.
std::optional<RegionSourceSetting> ParseRegionSource(std::string_view text);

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
    RegionSourceSetting regionSource = RegionSourceSetting::Profile;
    std::string store;  // a secret like the token: it holds the store's password
};

inline constexpr const char* kConfigSection = "配置";

// Reads the configuration from the settings file, then the environment.
AppConfig LoadAppConfig();

// The value of an environment variable that overrides a setting: none when it is unset or empty.
std::optional<std::string> EnvironmentOverride(const char* variable);

// Why the service base address cannot be used, in the window's language; empty when it can. It
// must name its scheme ("http://" or "https://", any case): read without one, where a request with
// the token goes would depend on which reader guessed.
std::string ServiceBaseAddressProblem(const std::string& address);

// Splits a text of browser arguments at blanks; an argument in double quotes may hold blanks.
std::vector<std::string> SplitArguments(const std::string& text);

}  // namespace korvex::platform
