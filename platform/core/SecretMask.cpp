#include "platform/core/SecretMask.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace korvex::platform {

namespace {

constexpr std::array<std::string_view, 3> kSecretHeaders = {"app-token", "cookie", "set-cookie"};

// The member name whose value comes next, as far as masking cares.
enum class Key : std::uint8_t { None, Other, SecretHeader, Cookie, Cookies, Value };

// What the innermost open array or object holds.
enum class Container : std::uint8_t { Plain, Secret, CookieList, CookieObject };

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

Key KeyOf(std::string_view name)
{
    if (EqualsNoCase(name, "cookie"))
        return Key::Cookie;
    if (EqualsNoCase(name, "app-token") || EqualsNoCase(name, "set-cookie"))
        return Key::SecretHeader;
    if (EqualsNoCase(name, "cookies"))
        return Key::Cookies;
    if (EqualsNoCase(name, "value"))
        return Key::Value;
    return Key::Other;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

bool IsEscapedLineBreak(std::string_view text, std::size_t at)
{
    return text[at] == '\\' && at + 1 < text.size() && (text[at + 1] == 'r' || text[at + 1] == 'n');
}

bool IsDelimiter(char c)
{
    return IsBlank(c) || IsLineBreak(c) || c == ',' || c == ':' || c == '"' || c == '{' || c == '}' || c == '[' ||
           c == ']';
}

// The length of "Name:" when a secret header's name and its colon start at text[at]; 0 otherwise.
std::size_t SecretHeaderAt(std::string_view text, std::size_t at)
{
    const std::string_view rest = text.substr(at);
    for (std::string_view name : kSecretHeaders) {
        if (rest.size() > name.size() && rest[name.size()] == ':' && EqualsNoCase(rest.substr(0, name.size()), name))
            return name.size() + 1;
    }
    return 0;
}

// Copies the header name, its colon and the blanks after it, and masks the rest of the line. Inside
// a JSON string (`escaped`) an escape sequence is one character and \r or \n ends the line too.
// Returns where the line break (or the text's end) is.
std::size_t MaskHeaderLine(std::string& out, std::string_view text, std::size_t at, std::size_t nameLength,
                           bool escaped)
{
    std::size_t end = at + nameLength;
    while (end < text.size() && IsBlank(text[end]))
        ++end;
    out.append(text.substr(at, end - at));
    out.append(kMaskedValue);
    while (end < text.size() && !IsLineBreak(text[end])) {
        if (escaped && text[end] == '\\') {
            if (IsEscapedLineBreak(text, end))
                break;
            ++end;
        }
        ++end;
    }
    return std::min(end, text.size());
}

// Copies the inside of a JSON string, masking the secret header lines of a header block in it.
void AppendStringContent(std::string& out, std::string_view content)
{
    bool lineStart = true;
    std::size_t at = 0;
    while (at < content.size()) {
        if (lineStart) {
            lineStart = false;
            if (const std::size_t length = SecretHeaderAt(content, at)) {
                at = MaskHeaderLine(out, content, at, length, true);
                continue;
            }
        }
        if (content[at] == '\\' && at + 1 < content.size()) {
            lineStart = IsEscapedLineBreak(content, at);
            out.append(content.substr(at, 2));
            at += 2;
        } else {
            lineStart = IsLineBreak(content[at]);
            out += content[at];
            ++at;
        }
    }
}

// One pass over the text. The open arrays and objects are a list, not a call stack, so no input can
// drive the depth of any recursion.
class Masker {
public:
    explicit Masker(std::string_view text) : text_(text) { out_.reserve(text.size()); }

    std::string Run()
    {
        while (at_ < text_.size()) {
            if (at_ == 0 || IsLineBreak(text_[at_ - 1])) {
                if (const std::size_t length = SecretHeaderAt(text_, at_)) {
                    at_ = MaskHeaderLine(out_, text_, at_, length, false);
                    key_ = Key::None;
                    continue;
                }
            }
            const char c = text_[at_];
            if (c == '"') {
                String();
            } else if (c == '{' || c == '[') {
                Open(c == '{');
            } else if (IsDelimiter(c)) {
                if ((c == '}' || c == ']') && !open_.empty())
                    open_.pop_back();
                if (c == '}' || c == ']' || c == ',')
                    key_ = Key::None;
                out_ += c;
                ++at_;
            } else {
                Scalar();
            }
        }
        return std::move(out_);
    }

private:
    Container Innermost() const { return open_.empty() ? Container::Plain : open_.back(); }

    bool ValueIsSecret() const
    {
        const Container innermost = Innermost();
        return innermost == Container::Secret || innermost == Container::CookieList || key_ == Key::SecretHeader ||
               key_ == Key::Cookie || (key_ == Key::Value && innermost == Container::CookieObject);
    }

    void Open(bool object)
    {
        Container kind = Container::Plain;
        if (Innermost() == Container::Secret || key_ == Key::SecretHeader)
            kind = Container::Secret;
        else if (key_ == Key::Cookie)
            kind = object ? Container::CookieObject : Container::Secret;
        else if (!object && key_ == Key::Cookies)
            kind = Container::CookieList;
        else if (object && Innermost() == Container::CookieList)
            kind = Container::CookieObject;
        open_.push_back(kind);
        key_ = Key::None;
        out_ += text_[at_];
        ++at_;
    }

    // A string is a member name when a colon follows it; a value is masked whole or copied with the
    // header lines in it masked. An unclosed string runs to the end of the text.
    void String()
    {
        const std::size_t start = at_ + 1;
        std::size_t end = start;
        while (end < text_.size() && text_[end] != '"')
            end += text_[end] == '\\' ? 2 : 1;
        end = std::min(end, text_.size());
        const bool closed = end < text_.size();
        const std::string_view content = text_.substr(start, end - start);
        const std::size_t next = closed ? end + 1 : end;
        std::size_t after = next;
        while (after < text_.size() && (IsBlank(text_[after]) || IsLineBreak(text_[after])))
            ++after;
        const bool name = after < text_.size() && text_[after] == ':';

        out_ += '"';
        if (!name && ValueIsSecret())
            out_.append(kMaskedValue);
        else
            AppendStringContent(out_, content);
        if (closed)
            out_ += '"';
        at_ = next;
        key_ = name ? KeyOf(content) : Key::None;
    }

    // A number, true, false, null, or a bare word of a text that is not JSON.
    void Scalar()
    {
        std::size_t end = at_;
        while (end < text_.size() && !IsDelimiter(text_[end]))
            ++end;
        if (ValueIsSecret()) {
            out_ += '"';
            out_.append(kMaskedValue);
            out_ += '"';
        } else {
            out_.append(text_.substr(at_, end - at_));
        }
        at_ = end;
        key_ = Key::None;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::string out_;
    std::vector<Container> open_;
    Key key_ = Key::None;
};

std::string ReplaceAll(const std::string& text, std::string_view secret)
{
    std::string result;
    result.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t found = text.find(secret); found != std::string::npos; found = text.find(secret, from)) {
        result.append(text, from, found - from);
        result.append(kMaskedValue);
        from = found + secret.size();
    }
    result.append(text, from, std::string::npos);
    return result;
}

}  // namespace

std::string MaskSecrets(std::string_view text, std::span<const std::string> secrets)
{
    std::string masked = Masker(text).Run();
    for (const std::string& secret : secrets) {
        if (!secret.empty())
            masked = ReplaceAll(masked, secret);
    }
    return masked;
}

}  // namespace korvex::platform
