#pragma once

#include "platform/core/AppConfig.h"

namespace korvex::test {

// Selectors with whether the browser's CSS parser takes them and whether the selector check does:
// the check is held to these without a browser, and the browser test holds the browser to them too.
struct SelectorCase {
    const char* selector;
    bool browserTakes;
    // The check refuses what the browser takes only where the browser closes a string, a bracket or
    // an escape left open at the end itself: that is a selector cut short far more often than meant.
    bool checkTakes = browserTakes;
};

inline constexpr SelectorCase kSelectorCases[] = {
    {korvex::platform::kDefaultRegionSelector, true},
    {"*", true},
    {"a, b > c + d ~ e", true},
    {"div#main.item.active", true},
    {"[data-x]", true},
    {"a[href^=\"https://\" i]", true},
    {"a[title='it\\'s']", true},
    {"input[type=text]", true},
    {"li:not(.done):first-child", true},
    {"p::before", true},
    {"p:before", true},
    {"._bEYe5zo", true},
    {"#\\31 23", true},
    {"-x-y", true},
    {"span.地区", true},
    {"div:has(> span.region)", true},
    {"p:nth-child(2n+1 of .x)", true},
    {"a:HOVER", true},
    {"input::-webkit-input-placeholder", true},
    {"", false},
    {"   ", false},
    {"a,", false},
    {",a", false},
    {"a >", false},
    {"> a", false},
    {"a > > b", false},
    {"div.", false},
    {"#", false},
    {".1x", false},
    {"a[", false},
    {"a[x=]", false},
    {"a[x=1]", false},
    {"a[x=\"y]", true, false},
    {"a:", false},
    {"a:hovr", false},
    {"a:not(", false},
    {"a:not()", false},
    {"p::beforee", false},
    {"div span)", false},
    {"a{b}", false},
    {"svg|a", false},
    {"div*", false},
    {"a\\", true, false},
};

}  // namespace korvex::test
