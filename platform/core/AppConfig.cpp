#include "platform/core/AppConfig.h"

#include "platform/core/IniFile.h"
#include "platform/core/Log.h"
#include "platform/core/SettingsFile.h"

#include <charconv>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>

namespace korvex::platform {

namespace {

constexpr const char* kDefaultAppToken = "3c9f0d81e2b74a56c08f1d3e9b2a7c64";

// An empty value, in the environment or in the file, gives no setting: a variable left empty by a
// script must not quietly replace the user's token with nothing.
std::string Pick(const IniFile& ini, const char* key, const char* environment, const char* fallback)
{
    if (const std::optional<std::string> value = EnvironmentOverride(environment))
        return *value;
    if (std::string value = ini.Value(kConfigSection, key); !value.empty())
        return value;
    return fallback;
}

// A port number in decimal; the default for an empty text, and for anything else with the problem
// said: a typo would otherwise quietly drive the browser of another port. The log hears of a value
// once, however often the configuration is read.
int PortOf(const std::string& text, std::string& problem)
{
    if (text.empty())
        return kDefaultDevToolsPort;
    int port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error == std::errc() && end == text.data() + text.size() && port >= 1 && port <= 65535)
        return port;
    problem = "配置项 DevToolsPort 的值“" + text + "”不是 1 到 65535 之间的端口号，已改用默认端口 " +
              std::to_string(kDefaultDevToolsPort);
    static std::mutex mutex;
    static std::set<std::string> warned;
    std::lock_guard lock(mutex);
    if (warned.insert(text).second)
        LogWarning("config", "DevToolsPort \"" + text + "\" is no port from 1 to 65535; " +
                                 std::to_string(kDefaultDevToolsPort) + " is used");
    return kDefaultDevToolsPort;
}

// Whole hours in decimal; the default for an empty text, and with a warning for anything else: a
// typo would otherwise quietly keep regions for a day that the user wanted read afresh.
int CacheHoursOf(const std::string& text)
{
    if (text.empty())
        return kDefaultRegionCacheHours;
    int hours = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), hours);
    if (error == std::errc() && end == text.data() + text.size() && hours >= 0 && hours <= kMaxRegionCacheHours)
        return hours;
    LogWarning("config", "RegionCacheHours \"" + text + "\" is no whole number of hours from 0 to " +
                             std::to_string(kMaxRegionCacheHours) + "; " +
                             std::to_string(kDefaultRegionCacheHours) + " is used");
    return kDefaultRegionCacheHours;
}

// The profile page unless the answer is asked for; anything else with a warning, once per value: a
// typo must not quietly open a profile page per comment, nor quietly stop opening them.
RegionSourceSetting RegionSourceOf(const std::string& text)
{
    if (const std::optional<RegionSourceSetting> source = ParseRegionSource(text))
        return *source;
    if (text.find_first_not_of(" \t") != std::string::npos) {
        static std::mutex mutex;
        static std::set<std::string> warned;
        std::lock_guard lock(mutex);
        if (warned.insert(text).second)
            LogWarning("config", "RegionSource \"" + text + "\" is neither profile nor answer; profile is used");
    }
    return RegionSourceSetting::Profile;
}

}  // namespace

const char* RegionSourceName(RegionSourceSetting source)
{
    return source == RegionSourceSetting::Answer ? "answer" : "profile";
}

std::optional<RegionSourceSetting> ParseRegionSource(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return std::nullopt;
    text = text.substr(first, text.find_last_not_of(" \t") + 1 - first);
    std::string lower(text);
    for (char& c : lower)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower == "profile")
        return RegionSourceSetting::Profile;
    if (lower == "answer")
        return RegionSourceSetting::Answer;
    return std::nullopt;
}

std::optional<std::string> EnvironmentOverride(const char* variable)
{
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return std::string(value);
}

AppConfig LoadAppConfig()
{
    IniFile ini(SettingsFilePath());
    ini.Load();
    AppConfig config;
    config.serviceBaseAddress = Pick(ini, "ServiceBaseAddress", "KORVEX_SERVICE_BASE", kDefaultServiceBaseAddress);
    config.appToken = Pick(ini, "AppToken", "KORVEX_APP_TOKEN", kDefaultAppToken);
    config.profilePageAddress = Pick(ini, "ProfilePageAddress", "KORVEX_PROFILE_PAGE_BASE", kDefaultProfilePageAddress);
    config.extraBrowserArguments = SplitArguments(Pick(ini, "ExtraBrowserArguments", "KORVEX_BROWSER_ARGS", ""));
    config.logLevel = Pick(ini, "LogLevel", "KORVEX_LOG_LEVEL", kDefaultLogLevel);
    config.protocolTraceFile = Pick(ini, "ProtocolTraceFile", "KORVEX_PROTOCOL_TRACE", "");
    config.devToolsPort = PortOf(Pick(ini, "DevToolsPort", "KORVEX_DEVTOOLS_PORT", ""), config.devToolsPortProblem);
    config.regionSelector = Pick(ini, "RegionSelector", "KORVEX_REGION_SELECTOR", kDefaultRegionSelector);
    config.regionCacheHours = CacheHoursOf(Pick(ini, "RegionCacheHours", "KORVEX_REGION_CACHE_HOURS", ""));
    config.regionSource = RegionSourceOf(Pick(ini, "RegionSource", "KORVEX_REGION_SOURCE", ""));
    config.store = Pick(ini, "Store", "KORVEX_STORE", "");
    return config;
}

std::string ServiceBaseAddressProblem(const std::string& address)
{
    std::string head = address.substr(0, 8);
    for (char& c : head)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (head.starts_with("http://") || head.starts_with("https://"))
        return {};
    if (address.empty())
        return "未设置数据服务地址（配置项 ServiceBaseAddress）";
    return "数据服务地址“" + address + "”无效：必须以 http:// 或 https:// 开头（配置项 ServiceBaseAddress）";
}

std::vector<std::string> SplitArguments(const std::string& text)
{
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inArgument)
                arguments.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.push_back(std::move(current));
    return arguments;
}

}  // namespace korvex::platform
