#include "json/jsondom/DocumentBuilder.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>

namespace korvex::json {
namespace {

// For a JSON number that a double cannot hold: whether it is too big rather than too small. Its
// first significant digit stands for a power of ten, far above zero or far below it.
bool IsTooBig(std::string_view number) {
    const std::size_t exponentAt = std::min(number.find_first_of("eE"), number.size());
    std::string_view mantissa = number.substr(0, exponentAt);
    if (!mantissa.empty() && mantissa.front() == '-') mantissa.remove_prefix(1);
    const std::size_t first = mantissa.find_first_not_of("0.");
    if (first == std::string_view::npos) return false;
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::int64_t power = first < point ? static_cast<std::int64_t>(point - first - 1)
                                             : -static_cast<std::int64_t>(first - point);

    std::string_view exponent = number.substr(std::min(exponentAt + 1, number.size()));
    if (!exponent.empty() && exponent.front() == '+') exponent.remove_prefix(1);
    std::int64_t shift = 0;
    if (std::from_chars(exponent.data(), exponent.data() + exponent.size(), shift).ec ==
        std::errc::result_out_of_range) {
        // Past 64 bits only the sign counts; half the range leaves room for `power`.
        shift = (exponent.front() == '-' ? std::numeric_limits<std::int64_t>::min()
                                         : std::numeric_limits<std::int64_t>::max()) / 2;
    }
    return power + shift > 0;
}

}  // namespace

bool DocumentBuilder::RawNumber(const char* text, rapidjson::SizeType length, bool) {
    if (numbersAsText_) return target_.String(text, length, true);
    // The reader has checked the grammar, so `text` is -?digits(.digits)?([eE][+-]?digits)?.
    const std::string_view number(text, length);
    const char* const end = text + length;
    if (number.find_first_of(".eE") == std::string_view::npos) {
        // Integers sorted as RapidJSON sorts them; one that 64 bits do not hold becomes a double.
        if (number.front() == '-') {
            std::int64_t value = 0;
            if (std::from_chars(text, end, value).ec == std::errc()) {
                return value >= std::numeric_limits<int>::min() ? target_.Int(static_cast<int>(value))
                                                                : target_.Int64(value);
            }
        } else {
            std::uint64_t value = 0;
            if (std::from_chars(text, end, value).ec == std::errc()) {
                return value <= std::numeric_limits<unsigned>::max() ? target_.Uint(static_cast<unsigned>(value))
                                                                     : target_.Uint64(value);
            }
        }
    }
    // std::from_chars rounds to nearest and ignores the locale (the window toolkit may set one
    // with a decimal comma).
    double value = 0;
    const auto [stop, error] = std::from_chars(text, end, value);
    if (error == std::errc::result_out_of_range) {
        if (IsTooBig(number)) {
            numberTooBig_ = true;
            return false;
        }
        value = number.front() == '-' ? -0.0 : 0.0;
    } else if (error != std::errc() || stop != end) {
        return false;
    }
    return target_.Double(value);
}

}  // namespace korvex::json
