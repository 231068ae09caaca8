/*
 * Builds the JavaScript that picks one element by CSS selector or XPath, evaluates it in a page
 * context and turns the outcome into a C++ value. Scripts grow from the inside out: quoted
 * selector, list expression, index, tail, and in XPath mode the prelude in front. The Run
 * functions reduce a failed call and a thrown exception to one fixed value, and the parsers split
 * comma-joined text.
 */
#include "devtools/elements/ElementScript.h"

#include "platform/core/Utf8Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace korvex::devtools {

namespace {

// Skips leading spaces but allows nothing after the number: " 7.5" gives 7.5, while "7px" and "7 "
// give nullopt. from_chars also reads "inf" and "nan", which the isfinite test turns away.
std::optional<double> NumberOf(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The two parts of "a,b"; nullopt unless there are exactly two numbers.
std::optional<std::pair<double, double>> NumbersOf(std::string_view text)
{
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos)
        return std::nullopt;
    const std::optional<double> first = NumberOf(text.substr(0, comma));
    const std::optional<double> second = NumberOf(text.substr(comma + 1));
    if (!first || !second)
        return std::nullopt;
    return std::pair{*first, *second};
}

// Clamps before the cast, because converting a double outside int's range is undefined: 3e9
// becomes 2147483647. The value must not be NaN, which NumberOf ensures.
int ToInt(double value)
{
    constexpr double kLow = std::numeric_limits<int>::min();
    constexpr double kHigh = std::numeric_limits<int>::max();
    return static_cast<int>(std::trunc(std::clamp(value, kLow, kHigh)));
}

}  // namespace

std::string ElementListRef(bool useXPath, std::string_view selector)
{
    const std::string literal = platform::JsStringLiteral(selector);
    return useXPath ? "tamrikxpath(" + literal + ")" : "document.querySelectorAll(" + literal + ")";
}

// An index without a match yields undefined in JavaScript; a tail that reads a property of it
// throws, and the Run functions report that as failure.
std::string ElementRef(bool useXPath, std::string_view selector, int index)
{
    return ElementListRef(useXPath, selector) + "[" + std::to_string(index) + "]";
}

std::string WithPrelude(bool useXPath, std::string_view body)
{
    std::string script;
    if (useXPath)
        script = kXPathPrelude;
    // The prelude only declares a function, so the script's value is still that of the body.
    script.append(body);
    return script;
}

std::string ElementScript(const DevToolsPage& page, std::string_view selector, int index, std::string_view tail)
{
    return WithPrelude(page.useXPath, ElementRef(page.useXPath, selector, index) + std::string(tail));
}

bool RunAction(DevToolsPage& page, const std::string& script, std::string_view contextKey)
{
    EvaluationResult result;
    return page.Evaluate(script, contextKey, &result) && !result.exceptionThrown;
}

std::string RunText(DevToolsPage& page, const std::string& script, std::string_view contextKey)
{
    EvaluationResult result;
    if (!page.Evaluate(script, contextKey, &result) || result.exceptionThrown)
        return {};
    return result.stringValue;
}

bool RunBool(DevToolsPage& page, const std::string& script, std::string_view contextKey)
{
    EvaluationResult result;
    return page.Evaluate(script, contextKey, &result) && !result.exceptionThrown && result.boolValue;
}

int RunInt(DevToolsPage& page, const std::string& script, std::string_view contextKey)
{
    EvaluationResult result;
    // The type test keeps undefined or a string from being read through intValue.
    if (!page.Evaluate(script, contextKey, &result) || result.exceptionThrown || result.type != "number")
        return -1;
    return result.intValue;
}

// "12.9,-3.7" gives (12, -3); a genuine "-1,-1" looks the same as a failure.
ElementPair ParseIntPair(std::string_view text)
{
    const auto numbers = NumbersOf(text);
    if (!numbers)
        return {};
    return {ToInt(numbers->first), ToInt(numbers->second)};
}

ElementPoint ParsePoint(std::string_view text)
{
    const auto numbers = NumbersOf(text);
    if (!numbers)
        return {};
    return {numbers->first, numbers->second};
}

}  // namespace korvex::devtools
