/*
 * Parses one answer into two documents and answers questions about it by JSON pointer. The exact
 * document hands out numbers as strings of digits, so it cannot tell 12 from "12"; where that
 * matters the script document is asked for the kind first. Code sums up whether the answer is a
 * success, and Refusal and TokenRefused both build on it, so that they cannot disagree. Load has
 * to succeed before the other methods are of use.
 */
#include "app/engine/ServicePage.h"

#include "dataservice/DataServiceClient.h"
#include "platform/core/Utf8Text.h"

#include <array>
#include <charconv>

namespace korvex::engine {

namespace {

constexpr std::size_t kMaxWordsCharacters = 100;

// Tried in this order, and the first that yields words wins: with an empty "msg" and a filled
// "message", the latter is quoted.
constexpr std::array<std::string_view, 6> kMessageMembers = {"msg",   "message", "status_msg", "error_msg",
                                                             "error", "description"};

// Control characters become spaces (a run of them one), ill-formed bytes U+FFFD; cut after `limit`
// characters.
std::string Sanitised(std::string_view text, std::size_t limit)
{
    // The limit counts characters read, not written, so control characters that are merged or
    // dropped count too. The ellipsis is added only when text is left over: exactly 100 characters
    // pass uncut. "a\n\nb" becomes "a b".
    std::string out;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++characters) {
        if (characters == limit) {
            out += "…";
            break;
        }
        char32_t codePoint = 0;
        // The number of bytes to skip when the sequence is ill-formed. It starts at 1 so that the
        // loop moves on in any case.
        std::size_t subpart = 1;
        const std::size_t length = platform::DecodeUtf8Sequence(text, i, codePoint, false, &subpart);
        if (length == 0) {
            out += "\uFFFD";
            i += subpart;
        } else if (codePoint < 0x20 || codePoint == 0x7F) {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
            i += length;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

std::string WordsOf(const json::JsonDocument& document)
{
    for (const std::string_view member : kMessageMembers) {
        const json::JsonValue value = document.FindMember(member);
        if (value.IsString()) {
            std::string words = Sanitised(value.GetString(), kMaxWordsCharacters);
            if (!words.empty())
                return words;
        }
    }
    return {};
}

}  // namespace

bool ServicePage::Load(std::string_view text)
{
    return exact_.Parse(text, json::NumberForm::Text) && script_.Load(text);
}

std::string ServicePage::Text(std::string_view pointer)
{
    return script_.GetText(ScriptPath(pointer));
}

std::string ServicePage::Exact(std::string_view pointer) const
{
    const json::JsonValue value = exact_.GetValueByPointer(pointer);
    return value.IsString() ? value.GetString() : std::string();
}

int ServicePage::Kind(std::string_view pointer)
{
    return script_.TypeOf(ScriptPath(pointer));
}

std::optional<long long> ServicePage::Integer(std::string_view pointer)
{
    // Without this check the text "12" would pass as the number 12.
    if (Kind(pointer) != json::ScriptJson::kKindNumber)
        return std::nullopt;
    const std::string digits = Exact(pointer);
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The digits must be used up to the end: 12 gives 12, while 1.0 and 1e3 leave a rest and give
    // none, as does a number too large for long long.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

long long ServicePage::Count(std::string_view pointer) const
{
    const json::JsonValue value = exact_.GetValueByPointer(pointer);
    return value.IsArray() ? static_cast<long long>(value.GetSize()) : 0;
}

bool ServicePage::IsObject(std::string_view pointer) const
{
    return exact_.GetValueByPointer(pointer).IsObject();
}

std::optional<bool> ServicePage::HasMore() const
{
    const json::JsonValue value = exact_.GetValueByPointer("/result/has_more");
    if (!value.HasHandle() || value.IsNull())
        return std::nullopt;
    if (value.IsBool())
        return value.GetBool();
    // Numbers are read as their digits.
    const std::string text = value.IsString() ? value.GetString() : std::string();
    // An object or array has no text here and so counts as true.
    return !(text == "0" || text == "false" || text == "-0");
}

std::string ServicePage::Code() const
{
    // A status_code other than 0 is a failure even beside a "result"; a missing one is none if
    // "result" is an object.
    const std::string statusCode = Exact("/status_code");
    if (!statusCode.empty() && statusCode != "0")
        return "status_code " + statusCode;
    if (IsObject("/result"))
        return {};
    // An answer with neither "result" nor "code" yields the bare word "code", which Refusal takes
    // as its sign to leave the number out of the message.
    const std::string code = Exact("/code");
    return code.empty() ? std::string("code") : "code " + code;
}

std::optional<std::string> ServicePage::Refusal() const
{
    const std::string code = Code();
    if (code.empty())
        return std::nullopt;
    const std::string words = WordsOf(exact_);
    if (TokenRefused())
        return dataservice::TokenRefusedText(code, words);
    if (code == "code")
        return words.empty() ? std::string("数据服务的应答中没有数据（没有 result）") : "数据服务返回错误：" + words;
    return "数据服务返回错误（" + code + (words.empty() ? "" : "：" + words) + "）";
}

bool ServicePage::TokenRefused() const
{
    const std::string code = Code();
    // The blank before the number keeps longer codes apart: "code 401" matches, "code 1401" does
    // not.
    return code.ends_with(" 401") || code.ends_with(" 403");
}

// "/result/comments/3/cid" → "result['comments'][3]['cid']"; the program's own pointers hold no
// quote or escape.
std::string ServicePage::ScriptPath(std::string_view pointer) const
{
    std::string path;
    while (pointer.starts_with('/')) {
        pointer.remove_prefix(1);
        // The last token has no slash after it, so the end is held to the size of the rest.
        const std::size_t end = std::min(pointer.find('/'), pointer.size());
        const std::string_view token = pointer.substr(0, end);
        // A token of digits alone is taken as an array index, so a member with such a name cannot
        // be reached this way.
        const bool index = !token.empty() && token.find_first_not_of("0123456789") == std::string_view::npos;
        path += index ? "[" + std::string(token) + "]" : "['" + std::string(token) + "']";
        pointer.remove_prefix(end);
    }
    return path;
}

std::string ServiceWords(std::string_view body)
{
    json::JsonDocument document;
    if (!document.Parse(body, json::NumberForm::Text) || !document.IsObject())
        return {};
    return WordsOf(document);
}

}  // namespace korvex::engine
