/*
 * Holds the table of editable settings and decides whether a typed value may be saved.
 * SettingProblem is the way in: it settles the checks common to all kinds, then hands the value to
 * the check for the field's kind. Each check answers with a Chinese message, or with empty text
 * when it finds nothing wrong. The checks keep no state, so they can be run again on each
 * keystroke.
 */
#include "app/SettingFields.h"

#include "app/SelectorCheck.h"
#include "platform/core/AppConfig.h"

#include <algorithm>
#include <charconv>

namespace korvex::app {

namespace {

// Counted in bytes, not characters: a Chinese character usually takes three bytes in UTF-8, so
// about 1365 of them fit.
constexpr std::size_t kLongestValue = 4096;

// A setting is one line of the file: no control characters, which would also break it apart.
bool HasControlCharacter(std::string_view value)
{
    return std::any_of(value.begin(), value.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// The whole text has to be digits: from_chars takes no leading blank or plus sign, "12a" stops
// before the end, and a number too large for long long comes back as an error. "-0" would parse as
// 0, so the minus sign is refused by itself. Leading zeros pass: "007" is 7.
bool WholeNumberIn(std::string_view value, long long lowest, long long highest)
{
    long long number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    return error == std::errc() && end == value.data() + value.size() && !value.starts_with('-') && number >= lowest &&
           number <= highest;
}

std::string AddressProblem(std::string_view value)
{
    if (value.find(' ') != std::string_view::npos)
        return "地址中不能有空格";
    std::string head(value.substr(0, 8));
    std::transform(head.begin(), head.end(), head.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    const std::size_t scheme = head.starts_with("http://") ? 7 : head.starts_with("https://") ? 8 : 0;
    if (scheme == 0)
        return "地址必须以 http:// 或 https:// 开头";
    const std::string_view rest = value.substr(scheme);
    const std::size_t hostEnd = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, hostEnd);
    if (authority.empty() || authority.starts_with(':') || authority.find('@') != std::string_view::npos)
        return "地址缺少主机名";
    return {};
}

std::string SecretProblem(std::string_view value)
{
    // Bytes of non-ASCII text fail on either kind of char: negative where char is signed, above
    // 0x7f where it is unsigned.
    const bool visibleAscii =
        std::all_of(value.begin(), value.end(), [](char c) { return c > 0x20 && c < 0x7f; });
    return visibleAscii ? std::string() : "令牌只能由可见的 ASCII 字符组成，不能有空格";
}

std::string ArgumentsProblem(std::string_view value)
{
    if (std::count(value.begin(), value.end(), '"') % 2 != 0)
        return "引号不成对";
    for (const std::string& argument : platform::SplitArguments(std::string(value))) {
        if (!argument.starts_with("-"))
            return "参数“" + argument + "”应以 - 开头";
        // The program gives these itself; a second one would take another browser or profile.
        for (const char* own : {"--remote-debugging-port", "--remote-debugging-pipe", "--user-data-dir"}) {
            // Matches the bare option or the option with "=", so a longer option that merely
            // begins with the same letters is let through.
            if (argument == own || argument.starts_with(std::string(own) + "="))
                return std::string("参数 ") + own + " 由程序自己设置，不能在这里指定";
        }
    }
    return {};
}

// The comparison is exact, case included: "Debug" is refused where "debug" is a choice.
std::string ChoiceProblem(const SettingField& field, std::string_view value)
{
    const std::vector<std::string> choices = ChoicesOf(field);
    if (std::find(choices.begin(), choices.end(), value) != choices.end())
        return {};
    std::string named;
    for (const std::string& choice : choices)
        named += (named.empty() ? "" : "、") + choice;
    return "须为 " + named + " 之一";
}

}  // namespace

// Built once and kept until the program ends, so a pointer to an element stays valid; the rows of
// the settings dialog hold such pointers.
const std::vector<SettingField>& SettingFields()
{
    using enum SettingKind;
    using enum SettingEffect;
    static const std::vector<SettingField> fields = {
        {"ServiceBaseAddress", "KORVEX_SERVICE_BASE", "数据服务地址", Address, NextRun,
         platform::kDefaultServiceBaseAddress, ""},
        {"AppToken", "KORVEX_APP_TOKEN", "数据服务令牌", Secret, NextRun, "内置令牌", ""},
        {"ProfilePageAddress", "KORVEX_PROFILE_PAGE_BASE", "主页地址", Address, NextRun,
         platform::kDefaultProfilePageAddress, ""},
        {"DevToolsPort", "KORVEX_DEVTOOLS_PORT", "DevTools 端口", Port, BrowserStart, "9333", ""},
        {"ExtraBrowserArguments", "KORVEX_BROWSER_ARGS", "浏览器附加参数", BrowserArguments, BrowserStart, "无", ""},
        {"RegionSelector", "KORVEX_REGION_SELECTOR", "地区元素选择器", Selector, NextRun, "内置选择器", ""},
        {"RegionCacheHours", "KORVEX_REGION_CACHE_HOURS", "地区缓存小时数", Hours, NextRun, "24", ""},
        {"RegionSource", "KORVEX_REGION_SOURCE", "地区来源", Choice, NextRun, "profile", "profile|answer"},
        {"LogLevel", "KORVEX_LOG_LEVEL", "日志级别", Choice, Now, platform::kDefaultLogLevel, "debug|info|warning|error"},
        {"ProtocolTraceFile", "KORVEX_PROTOCOL_TRACE", "协议跟踪文件", Path, Now, "不跟踪", ""},
    };
    return fields;
}

// "profile|answer" first gives "profile" and leaves "answer", which has no bar and is taken whole,
// ending the loop. Empty text gives no choices.
std::vector<std::string> ChoicesOf(const SettingField& field)
{
    std::vector<std::string> choices;
    std::string_view rest = field.choices;
    while (!rest.empty()) {
        const std::size_t bar = rest.find('|');
        choices.emplace_back(rest.substr(0, bar));
        rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
    }
    return choices;
}

// The order matters: the empty value is accepted before any kind's check could refuse it, and
// those checks then see only text of limited length without control characters. A path gets no
// check beyond these.
std::string SettingProblem(const SettingField& field, std::string_view value)
{
    if (value.empty())
        return {};
    if (value.size() > kLongestValue)
        return "太长（最多 " + std::to_string(kLongestValue) + " 个字节）";
    if (HasControlCharacter(value))
        return "不能含换行或控制字符";
    switch (field.kind) {
    case SettingKind::Address:
        return AddressProblem(value);
    case SettingKind::Secret:
        return SecretProblem(value);
    case SettingKind::Port:
        return WholeNumberIn(value, 1, 65535) ? std::string() : "端口必须是 1 到 65535 之间的整数";
    case SettingKind::BrowserArguments:
        return ArgumentsProblem(value);
    case SettingKind::Selector:
        return SelectorProblem(value);
    case SettingKind::Hours:
        return WholeNumberIn(value, 0, platform::kMaxRegionCacheHours)
                   ? std::string()
                   : "必须是 0 到 " + std::to_string(platform::kMaxRegionCacheHours) + " 之间的整数（0 表示不缓存）";
    case SettingKind::Choice:
        return ChoiceProblem(field, value);
    case SettingKind::Path:
        return {};
    }
    return {};
}

}  // namespace korvex::app
