/*
 * Translates between the settings' enum values and the lower-case words used for them as text. One
 * table per enum serves both directions, so a word that parses also comes back unchanged from the
 * name lookup. Parsing reports an unknown word as an empty optional and leaves the choice of a
 * fallback to the caller. The name lookups always give a usable string literal, which the caller
 * must not free.
 */
#include "tools/sampleservice/ServiceSettings.h"

#include <array>
#include <utility>

namespace korvex::sampleservice {

namespace {

// The count and the rows have to grow together: a row too many does not compile, while a count set
// too high adds a pair with a null name, which the parser would then compare with a string.
constexpr std::array<std::pair<FailureMode, const char*>, 7> kModes = {{
    {FailureMode::Normal, "normal"},
    {FailureMode::Slow, "slow"},
    {FailureMode::Broken, "broken"},
    {FailureMode::Empty, "empty"},
    {FailureMode::Error, "error"},
    {FailureMode::Hang, "hang"},
    {FailureMode::Redirect, "redirect"},
}};

constexpr std::array<std::pair<FailureScope, const char*>, 3> kScopes = {{
    {FailureScope::Api, "api"},
    {FailureScope::Profile, "profile"},
    {FailureScope::All, "all"},
}};

constexpr std::array<std::pair<AnswerShape, const char*>, 10> kShapes = {{
    {AnswerShape::Sample, "sample"},
    {AnswerShape::Numbers, "numbers"},
    {AnswerShape::NoHasMore, "nohasmore"},
    {AnswerShape::Repeat, "repeat"},
    {AnswerShape::Overlap, "overlap"},
    {AnswerShape::Stuck, "stuck"},
    {AnswerShape::Web, "web"},
    {AnswerShape::CodeBody, "codebody"},
    {AnswerShape::StatusBody, "statusbody"},
    {AnswerShape::OddLabels, "oddlabels"},
}};

}  // namespace

std::optional<AnswerShape> ParseAnswerShape(const std::string& text)
{
    for (const auto& [shape, name] : kShapes) {
        // Compares contents, exactly and with case: "web" gives AnswerShape::Web, while "Web" or
        // "web " matches no row.
        if (text == name)
            return shape;
    }
    return std::nullopt;
}

const char* AnswerShapeName(AnswerShape shape)
{
    for (const auto& [candidate, name] : kShapes) {
        if (candidate == shape)
            return name;
    }
    return "sample";
}

std::optional<FailureMode> ParseFailureMode(const std::string& text)
{
    for (const auto& [mode, name] : kModes) {
        if (text == name)
            return mode;
    }
    return std::nullopt;
}

std::optional<FailureScope> ParseFailureScope(const std::string& text)
{
    for (const auto& [scope, name] : kScopes) {
        if (text == name)
            return scope;
    }
    return std::nullopt;
}

const char* FailureModeName(FailureMode mode)
{
    for (const auto& [candidate, name] : kModes) {
        if (candidate == mode)
            return name;
    }
    // Reached only by a value without a row, such as an integer cast to the enum.
    return "normal";
}

const char* FailureScopeName(FailureScope scope)
{
    for (const auto& [candidate, name] : kScopes) {
        if (candidate == scope)
            return name;
    }
    return "api";
}

}  // namespace korvex::sampleservice
