/*
 * Checks the syntax of a CSS selector in one pass from left to right and returns the first problem
 * as a text for the user, or an empty string. Problem() splits the list at commas, ReadComplex
 * handles combinators, and ReadCompound reads names, classes, ids, attributes and pseudo-classes.
 * They share one position and one problem text. A reading method moves the position past what it
 * accepts, and a stored problem is the signal for the callers to stop.
 */
#include "app/SelectorCheck.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace korvex::app {

namespace {

constexpr std::size_t kLongestSelector = 4096;

// The pseudo-classes and pseudo-elements a current Chromium accepts in querySelector; a misspelt
// one makes the whole selector invalid there.
constexpr std::array kPseudoClasses = {
    "active", "any-link", "autofill", "checked", "default", "defined", "disabled", "empty", "enabled",
    "first-child", "first-of-type", "focus", "focus-visible", "focus-within", "fullscreen", "host", "hover",
    "in-range", "indeterminate", "invalid", "last-child", "last-of-type", "link", "modal", "only-child",
    "only-of-type", "optional", "out-of-range", "paused", "picture-in-picture", "placeholder-shown", "playing",
    "popover-open", "read-only", "read-write", "required", "root", "scope", "target", "user-invalid",
    "user-valid", "valid", "visited"};
// Kept apart from the plain names because the two forms are checked separately: ":not" without
// brackets is unknown, while "host" is in both tables.
constexpr std::array kFunctionalPseudoClasses = {
    "dir", "has", "host", "host-context", "is", "lang", "not", "nth-child", "nth-last-child", "nth-last-of-type",
    "nth-of-type", "state", "where"};
constexpr std::array kPseudoElements = {
    "after", "backdrop", "before", "cue", "file-selector-button", "first-letter", "first-line", "marker",
    "placeholder", "selection"};
constexpr std::array kFunctionalPseudoElements = {"cue", "highlight", "part", "slotted"};

// Compares exactly, so the caller has to pass the name in lower case.
template <std::size_t N>
bool Names(const std::array<const char*, N>& names, std::string_view name)
{
    return std::any_of(names.begin(), names.end(), [name](const char* known) { return name == known; });
}

// Changes ASCII letters alone, whatever the locale, and leaves the bytes of UTF-8 characters as
// they are.
char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A reader serves one call of Problem(), since position and problem are not reset. It holds a
// view, so the text must outlive it.
class SelectorReader {
public:
    explicit SelectorReader(std::string_view text) : text_(text) {}

    std::string Problem()
    {
        if (text_.size() > kLongestSelector)
            return "选择器太长（最多 " + std::to_string(kLongestSelector) + " 个字节）";
        SkipBlanks();
        if (AtEnd())
            return "选择器为空";
        while (problem_.empty()) {
            ReadComplex();
            if (!problem_.empty() || AtEnd())
                break;
            if (Peek() != ',') {
                Fail("此处不该出现“" + std::string(1, Peek()) + "”");
                break;
            }
            // For "a, b" the first round ends at the comma, which is stepped over with the blank,
            // and the next round reads "b". For "a," nothing is left, and the problem is reported
            // at byte 3, just behind the text.
            ++pos_;
            SkipBlanks();
            if (AtEnd())
                Fail("逗号之后缺少选择器");
        }
        return problem_;
    }

private:
    bool AtEnd() const { return pos_ >= text_.size(); }
    // Gives a zero byte beyond the end, so callers can compare characters ahead without checking
    // the length first.
    char Peek(std::size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }

    void Fail(const std::string& why)
    {
        // The first problem is kept, as later ones may just follow from it. The position counts
        // bytes from 1, so it has to stand on the offending byte when this is called.
        if (problem_.empty())
            problem_ = "选择器第 " + std::to_string(pos_ + 1) + " 个字节处有误：" + why;
    }

    // The result tells whether there was a blank, which ReadComplex needs because a blank can
    // itself be a combinator.
    bool SkipBlanks()
    {
        const std::size_t start = pos_;
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r' || Peek() == '\f'))
            ++pos_;
        return pos_ > start;
    }

    // A compound selector, then any number of combinators each followed by one.
    void ReadComplex()
    {
        if (!ReadCompound())
            return;
        while (problem_.empty()) {
            // In "div p" the blank alone joins the two parts. In "div > p" the blanks around the
            // sign mean nothing, and before a comma or the end a blank joins nothing either.
            const bool blank = SkipBlanks();
            if (AtEnd() || Peek() == ',')
                return;
            if (Peek() == '>' || Peek() == '+' || Peek() == '~') {
                const char combinator = Peek();
                ++pos_;
                SkipBlanks();
                // Checked before ReadCompound so that the message can name the combinator that
                // lacks its right side.
                if (AtEnd() || !StartsCompound()) {
                    Fail(std::string("“") + combinator + "”之后缺少选择器");
                    return;
                }
            } else if (!blank) {
                Fail("此处不该出现“" + std::string(1, Peek()) + "”");
                return;
            }
            if (!ReadCompound())
                return;
        }
    }

    // Combinators are not among these characters, so a selector such as "> p" is refused at its
    // first byte.
    bool StartsCompound() const
    {
        const char c = Peek();
        return c == '*' || c == '#' || c == '.' || c == '[' || c == ':' || StartsIdentifier();
    }

    bool ReadCompound()
    {
        if (!StartsCompound()) {
            Fail(AtEnd() ? "缺少选择器" : "此处不该出现“" + std::string(1, Peek()) + "”");
            return false;
        }
        // The element name or "*" is optional but has to come first. "p.a:hover" reads "p" here,
        // then ".a" and ":hover" in the loop below.
        if (Peek() == '*')
            ++pos_;
        else if (StartsIdentifier())
            ReadIdentifier();
        if (Peek() == '|') {
            Fail("不支持命名空间前缀“|”");
            return false;
        }
        while (problem_.empty() && !AtEnd()) {
            const char c = Peek();
            if (c == '#' || c == '.') {
                ++pos_;
                // ".5a" fails here, because a name cannot begin with a digit.
                if (!StartsIdentifier()) {
                    Fail(std::string("“") + c + "”之后缺少名称（名称不能以数字开头）");
                    return false;
                }
                ReadIdentifier();
            } else if (c == '[') {
                ReadAttribute();
            } else if (c == ':') {
                ReadPseudo();
            } else if (c == '*' || StartsIdentifier()) {
                Fail("元素名只能写在最前面");
                return false;
            } else {
                // Whatever else comes is left for ReadComplex to judge.
                break;
            }
        }
        return problem_.empty();
    }

    bool IsNameStart(char c) const
    {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up belong to non-ASCII characters, which CSS allows in names, so they
        // pass without being decoded.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || byte >= 0x80;
    }

    bool IsNameChar(char c) const { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-'; }

    bool StartsEscape(std::size_t ahead) const
    {
        // A backslash at the end of the text or before a line feed escapes nothing.
        return Peek(ahead) == '\\' && pos_ + ahead + 1 < text_.size() && Peek(ahead + 1) != '\n';
    }

    bool StartsIdentifier() const
    {
        std::size_t ahead = 0;
        // "-a" and "--x" can begin a name; "-1" and a lone "-" cannot.
        if (Peek() == '-') {
            if (Peek(1) == '-')
                return true;
            ahead = 1;
        }
        return IsNameStart(Peek(ahead)) || StartsEscape(ahead);
    }

    static bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    // A backslash and the character it escapes, or up to six hex digits and one blank after them.
    void SkipEscape()
    {
        ++pos_;
        if (!IsHexDigit(Peek())) {
            // One byte is enough for a longer UTF-8 character too: ReadIdentifier takes its
            // remaining bytes as name characters.
            ++pos_;
            return;
        }
        for (int digits = 0; digits < 6 && IsHexDigit(Peek()); ++digits)
            ++pos_;
        // In "\31 23" the escape covers the backslash, "31" and the blank, and "23" goes on with
        // the same name. Left in place, the blank would be taken for a combinator.
        if (Peek() == ' ' || Peek() == '\t' || Peek() == '\n')
            ++pos_;
    }

    // The identifier's text, escapes as written; the caller knows one starts here.
    std::string ReadIdentifier()
    {
        const std::size_t start = pos_;
        while (!AtEnd()) {
            if (StartsEscape(0))
                SkipEscape();
            else if (IsNameChar(Peek()))
                ++pos_;
            else
                break;
        }
        // The loop stops at a backslash when StartsEscape has refused it.
        if (Peek() == '\\')
            Fail("反斜杠之后缺少字符");
        return std::string(text_.substr(start, pos_ - start));
    }

    void ReadString()
    {
        const char quote = Peek();
        ++pos_;
        while (!AtEnd() && Peek() != quote) {
            if (Peek() == '\n') {
                Fail("字符串中不能换行");
                return;
            }
            // An escaped byte is skipped with its backslash, so an escaped quote does not end the
            // string and an escaped line feed is not reported. This may step beyond the end, which
            // AtEnd allows for.
            pos_ += Peek() == '\\' ? 2 : 1;
        }
        if (AtEnd()) {
            Fail("字符串缺少结束的引号");
            return;
        }
        ++pos_;
    }

    // For [href^="x" i] this reads the name, the two-byte comparison sign, the quoted value and
    // the case flag, then steps over the closing bracket. A bare [href] returns early.
    void ReadAttribute()
    {
        ++pos_;
        SkipBlanks();
        if (!StartsIdentifier()) {
            Fail("“[”之后缺少属性名");
            return;
        }
        ReadIdentifier();
        SkipBlanks();
        if (Peek() == ']') {
            ++pos_;
            return;
        }
        // "=" stands alone; the other five signs count only with "=" right behind them.
        const bool matcher = Peek() == '=' || ((Peek() == '~' || Peek() == '|' || Peek() == '^' || Peek() == '$' ||
                                                Peek() == '*') && Peek(1) == '=');
        if (!matcher) {
            Fail(AtEnd() ? "缺少“]”" : "属性名之后应是“]”或比较符（=、~=、|=、^=、$=、*=）");
            return;
        }
        pos_ += Peek() == '=' ? 1 : 2;
        SkipBlanks();
        if (Peek() == '"' || Peek() == '\'')
            ReadString();
        else if (StartsIdentifier())
            ReadIdentifier();
        else {
            Fail("比较符之后缺少值（不是名称的值要加引号）");
            return;
        }
        if (!problem_.empty())
            return;
        const bool blank = SkipBlanks();
        // A single i or s in either case is the flag that sets case sensitivity. If more name
        // characters follow, it is not taken as one, and the missing bracket is reported.
        if (blank && (Lower(Peek()) == 'i' || Lower(Peek()) == 's') && !IsNameChar(Peek(1))) {
            ++pos_;
            SkipBlanks();
        }
        if (Peek() != ']') {
            Fail("缺少“]”");
            return;
        }
        ++pos_;
    }

    void ReadPseudo()
    {
        ++pos_;
        const bool element = Peek() == ':';
        if (element)
            ++pos_;
        if (!StartsIdentifier()) {
            Fail(element ? "“::”之后缺少伪元素名" : "“:”之后缺少伪类名");
            return;
        }
        // Remembered so that an unknown name is reported where it begins instead of behind it.
        const std::size_t nameAt = pos_;
        std::string name = ReadIdentifier();
        // Pseudo names ignore case in CSS, and the tables hold them in lower case.
        std::transform(name.begin(), name.end(), name.begin(), Lower);
        // The bracket must follow the name directly; after a blank the name counts as one without
        // arguments.
        const bool functional = Peek() == '(';
        // Names with this prefix pass without a table entry, with or without arguments.
        const bool vendor = name.starts_with("-webkit-");
        bool known = false;
        if (element)
            known = functional ? Names(kFunctionalPseudoElements, name) : Names(kPseudoElements, name);
        else if (!functional)
            // The old pseudo-elements may be written with one colon.
            known = Names(kPseudoClasses, name) || name == "before" || name == "after" || name == "first-line" ||
                    name == "first-letter";
        else
            known = Names(kFunctionalPseudoClasses, name);
        if (!known && !vendor) {
            pos_ = nameAt;
            Fail((element ? "未知的伪元素“::" : "未知的伪类“:") + name + (functional ? "()”" : "”"));
            return;
        }
        if (functional)
            ReadArguments();
    }

    // Up to the matching ")", across nested brackets and strings; the arguments must not be blank.
    void ReadArguments()
    {
        // Kept so that a missing bracket or empty arguments are reported at the opening bracket.
        // What the arguments say is not parsed, so forms such as "2n+1" need no grammar of their
        // own here.
        const std::size_t open = pos_;
        ++pos_;
        int depth = 1;
        bool content = false;
        while (!AtEnd() && depth > 0) {
            const char c = Peek();
            if (c == '"' || c == '\'') {
                ReadString();
                if (!problem_.empty())
                    return;
                content = true;
                // ReadString has already moved past the closing quote, and brackets inside the
                // string are not counted.
                continue;
            }
            // Together with the step at the end of the loop this passes the escaped byte, so an
            // escaped bracket leaves the depth alone.
            if (c == '\\')
                ++pos_;
            else if (c == '(' || c == '[')
                ++depth;
            else if (c == ')' || c == ']')
                --depth;
            // In ":is(a:not(b))" the depth goes 1, 2, 1, 0. The test on depth keeps the final
            // bracket from counting as content, so "( )" is still found empty.
            if (depth > 0 && c != ' ' && c != '\t')
                content = true;
            ++pos_;
        }
        if (depth > 0) {
            pos_ = open;
            Fail("“(”缺少对应的“)”");
            return;
        }
        if (!content) {
            pos_ = open;
            Fail("括号中缺少参数");
        }
    }

    std::string_view text_;
    // Offset of the next byte to read.
    std::size_t pos_ = 0;
    // Empty as long as nothing is wrong.
    std::string problem_;
};

}  // namespace

std::string SelectorProblem(std::string_view selector)
{
    return SelectorReader(selector).Problem();
}

}  // namespace korvex::app
