#include "app/engine/TimestampFormatter.h"

#include "app/engine/TextToInteger.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <langinfo.h>
#include <locale.h>
#include <optional>
#include <string>

namespace korvex::engine {

namespace {

constexpr double kMaxTimeValue = 8.64e15;  // the range of a JavaScript Date, in milliseconds

bool IsJsWhitespace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The value of a hexadecimal digit; 99 for any other character, too big for every base.
int DigitValue(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return std::isdigit(u) ? c - '0' : std::isxdigit(u) ? std::tolower(u) - 'a' + 10 : 99;
}

bool AllDigits(std::string_view text, int base)
{
    if (text.empty())
        return false;
    for (char c : text) {
        if (DigitValue(c) >= base)
            return false;
    }
    return true;
}

// A decimal literal as JavaScript's string-to-number conversion accepts it: an optional sign,
// digits with an optional fraction (or a fraction alone), an optional exponent.
bool IsDecimalLiteral(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (i == text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
    }
    return i == text.size();
}

// JavaScript's ToNumber applied to a string.
double JsStringToNumber(std::string_view text)
{
    while (!text.empty() && IsJsWhitespace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && IsJsWhitespace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    if (text.empty())
        return 0;
    if (text == "Infinity" || text == "+Infinity")
        return HUGE_VAL;
    if (text == "-Infinity")
        return -HUGE_VAL;
    if (text.size() > 2 && text[0] == '0') {
        const char prefix = static_cast<char>(std::tolower(static_cast<unsigned char>(text[1])));
        const int base = prefix == 'x' ? 16 : prefix == 'o' ? 8 : prefix == 'b' ? 2 : 0;
        if (base != 0) {
            const std::string_view digits = text.substr(2);
            if (!AllDigits(digits, base))
                return NAN;
            double value = 0;
            for (char c : digits)
                value = value * base + DigitValue(c);
            return value;
        }
    }
    if (!IsDecimalLiteral(text))
        return NAN;
    return std::strtod(std::string(text).c_str(), nullptr);
}

struct DateFields {
    std::string year, month, day, hour, minute, second;
};

// Two-digit padding the way ("00" + n).substr(String(n).length) does it: short numbers get
// leading zeros, longer ones keep their last two characters.
std::string PadTwo(const std::string& number)
{
    const std::string padded = "00" + number;
    return padded.substr(std::min(number.size(), padded.size()));
}

// "yyyy-MM-dd hh:mm:ss": the year whole, whatever its length or sign, the rest padded to two.
std::string FormatDate(const DateFields& fields)
{
    return fields.year + "-" + PadTwo(fields.month) + "-" + PadTwo(fields.day) + " " + PadTwo(fields.hour) + ":" +
           PadTwo(fields.minute) + ":" + PadTwo(fields.second);
}

std::optional<DateFields> LocalDateFields(double timeValue)
{
    const auto milliseconds = static_cast<long long>(timeValue);
    // Rounded down, so that a time before the epoch falls in the second it belongs to.
    long long seconds = milliseconds / 1000;
    if (milliseconds % 1000 < 0)
        --seconds;
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&when, &local))
        return std::nullopt;
    return DateFields{std::to_string(local.tm_year + 1900LL), std::to_string(local.tm_mon + 1),
                      std::to_string(local.tm_mday),         std::to_string(local.tm_hour),
                      std::to_string(local.tm_min),          std::to_string(local.tm_sec)};
}

std::string FormatMilliseconds(std::string_view text)
{
    double timeValue = JsStringToNumber(text);
    if (!std::isfinite(timeValue) || std::fabs(timeValue) > kMaxTimeValue)
        timeValue = NAN;
    else
        timeValue = std::trunc(timeValue);

    const std::string nan = "NaN";
    DateFields fields{nan, nan, nan, nan, nan, nan};
    if (!std::isnan(timeValue)) {
        const auto local = LocalDateFields(timeValue);
        if (!local)
            return {};
        fields = *local;
    }
    return FormatDate(fields);
}

bool LocalePrefersTwelveHours()
{
    locale_t locale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0))
        return false;
    const std::string timeFormat = nl_langinfo_l(T_FMT, locale);
    freelocale(locale);
    return timeFormat.find("%I") != std::string::npos || timeFormat.find("%l") != std::string::npos ||
           timeFormat.find("%r") != std::string::npos;
}

std::string FormatSeconds(std::string_view text, int hourStyle)
{
    const bool twelveHours = hourStyle == 1 || (hourStyle != 2 && LocalePrefersTwelveHours());
    // The epoch at UTC+8 plus the seconds: always the UTC+8 wall clock, whatever the machine's zone.
    const std::time_t when = static_cast<std::time_t>(TextToInteger(text) + 8 * 3600);
    std::tm wall{};
    if (!gmtime_r(&when, &wall))
        return {};
    char buffer[64];
    const char* pattern = twelveHours ? "%Y-%m-%d %I:%M:%S" : "%Y-%m-%d %H:%M:%S";
    const std::size_t written = std::strftime(buffer, sizeof buffer, pattern, &wall);
    return std::string(buffer, written);
}

std::size_t CharacterCount(std::string_view text)
{
    std::size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}

}  // namespace

std::string TimestampFormatter(std::string_view text, int hourStyle)
{
    if (CharacterCount(text) == 10)
        return FormatSeconds(text, hourStyle);
    return FormatMilliseconds(text);
}

}  // namespace korvex::engine
