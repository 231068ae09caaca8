#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvex::app {

// What a setting holds, which decides its box in the settings dialog and its check.
enum class SettingKind {
    Address,           // an http:// or https:// address
    Secret,            // shown masked; visible ASCII without blanks, as it goes into a request header
    Port,              // 1-65535
    BrowserArguments,  // options for the browser, quoted where they hold blanks
    Selector,          // a CSS selector
    Hours,             // whole hours, 0 up to a year
    Choice,            // one of `choices`
    Path,              // a file; relative to the program's own folder
};

// When a saved value is used.
enum class SettingEffect {
    NextRun,       // by the next search or collection
    Now,           // at once
    BrowserStart,  // when the browser is next started
};

// One setting of the section "配置" as the settings dialog shows it. An empty value in the file
// means the built-in one.
struct SettingField {
    const char* key;
    const char* environment;  // the variable that overrides the file when it is set and not empty
    const char* label;
    SettingKind kind;
    SettingEffect effect;
    const char* builtIn;  // what an empty value means, as the dialog shows it
    const char* choices;  // for SettingKind::Choice: the values, separated by "|"
};

// Every setting the dialog offers, in its order.
const std::vector<SettingField>& SettingFields();

std::vector<std::string> ChoicesOf(const SettingField& field);

// Why `value` cannot be saved for `field`, in Chinese; empty when it can. An empty value always
// can: it means the built-in value.
std::string SettingProblem(const SettingField& field, std::string_view value);

}  // namespace korvex::app
