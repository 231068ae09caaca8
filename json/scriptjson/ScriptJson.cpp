/*
 * Turns reads and edits of a JSON document, addressed by path, into short JavaScript statements
 * that a ScriptEngine runs. Rewrite first makes the path an expression that starts at the document
 * variable; the methods then wrap it in code and pass it to Execute or to one of the engine's Eval
 * calls. SetValue stores backslashes of plain text as U+2400, and PlainText and JsonText turn them
 * back on the way out. Without a valid variable name there is no engine, and calls give false, 0
 * or empty results.
 */
#include "json/scriptjson/ScriptJson.h"

#include "json/scriptjson/Utf8Text.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace korvex::json {
namespace {

constexpr std::string_view kStoredBackslash = "\xE2\x90\x80";  // U+2400
constexpr std::string_view kValueSeparator = "[2020年7月20日20时0分0秒]";

// The name is pasted into script code, so just ASCII identifiers pass: "a1" is accepted, "1a" and
// "a-b" are not.
bool IsIdentifier(std::string_view name) {
    if (name.empty()) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$';
        if (!letter && !(i > 0 && c >= '0' && c <= '9')) {
            return false;
        }
    }
    return true;
}

std::string PlainText(const std::optional<std::string>& text) {
    return text ? ReplaceAll(*text, kStoredBackslash, "\\") : std::string();
}

// In JSON output the character stands inside a string, where a backslash is written escaped.
std::string JsonText(const std::optional<std::string>& text) {
    // A stored U+2400 becomes two backslashes here, where PlainText gives one; a single one would
    // start an escape sequence and change or break the JSON.
    return text ? ReplaceAll(*text, kStoredBackslash, "\\\\") : std::string();
}

// An empty text gives no parts, but empty parts between separators are kept: "a,,b" split at ","
// gives "a", "" and "b".
std::vector<std::string> SplitAt(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    if (text.empty()) {
        return parts;
    }
    std::size_t start = 0;
    for (std::size_t found = text.find(separator); found != std::string_view::npos;
         found = text.find(separator, start)) {
        parts.emplace_back(text.substr(start, found - start));
        start = found + separator.size();
    }
    parts.emplace_back(text.substr(start));
    return parts;
}

// Raw JSON goes to JSON.parse as a string literal, so it is read as data. Malformed text throws
// before the surrounding assignment happens, and the old value stays.
std::string ValueCode(std::string_view value, bool raw) {
    return raw ? "JSON.parse(" + JsStringLiteral(value) + ")" : JsStringLiteral(value);
}

std::string NumberCode(double number) {
    if (std::isnan(number)) {
        return "NaN";
    }
    if (std::isinf(number)) {
        return number > 0 ? "Infinity" : "-Infinity";
    }
    // to_chars writes the shortest digits that read back as the same double, whatever the locale,
    // and 32 bytes hold the longest of these. NaN and infinities are handled above because its
    // spellings for them are not JavaScript names.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
    return std::string(buffer, end);
}

}  // namespace

ScriptJson::ScriptJson(std::string variableName) : variableName_(std::move(variableName)) {
    Init();
}

ScriptJson::ScriptJson(std::string variableName, std::string documentJson)
    : variableName_(std::move(variableName)),
      engine_(std::make_shared<ScriptEngine>(variableName_, std::move(documentJson))) {}

void ScriptJson::Init() {
    // A fresh engine also drops variables and functions that earlier code left in the old scope,
    // so Load starts clean.
    engine_ = IsIdentifier(variableName_) ? std::make_shared<ScriptEngine>(variableName_, "{}") : nullptr;
}

bool ScriptJson::Load(std::string_view text, ScriptError* error) {
    Init();
    if (!engine_) {
        if (error != nullptr) {
            *error = ScriptError{1, "Error", "no script engine", {}, 0, {}, 0, 0};
        }
        return false;
    }
    const bool parsed = engine_->LoadDocument(text);
    // The error is copied before the null check below, since that evaluation resets the engine's
    // error. The text "null" therefore gives false with an empty error.
    if (error != nullptr) {
        *error = engine_->Error();
    }
    return parsed && engine_->EvalBoolean(variableName_ + " != null").value_or(false);
}

bool ScriptJson::Clear() {
    return Execute(variableName_ + " = {}");
}

std::string ScriptJson::ToJson() {
    // An unbuilt document is answered from its text without starting an engine, so it keeps the
    // spacing it was handed in with.
    if (engine_ && engine_->UnbuiltDocument()) {
        return JsonText(engine_->UnbuiltDocument());
    }
    return JsonText(Stringified(variableName_));
}

bool ScriptJson::SetValue(std::string_view path, std::string_view text, bool asJson) {
    std::string target(path);
    // target is rewritten in place even when this is false; a missing member still needs its full
    // expression for the assignment.
    const bool found = ResolvePath(target);
    if (!asJson) {
        return Execute(target + " = " + JsStringLiteral(ReplaceAll(text, "\\", kStoredBackslash)));
    }
    // An existing plain object is combined with the new one through get__extend; arrays, other
    // values and missing members are overwritten. Empty text counts as an empty object just in
    // this branch: in the assignment below JSON.parse rejects it and nothing is set.
    if (found && EvalText("Object.prototype.toString.call(" + target + ")") == "[object Object]") {
        return Execute(target + " = get__extend(" + target + ", " + ValueCode(text.empty() ? "{}" : text, true) + ")");
    }
    return Execute(target + " = " + ValueCode(text, true));
}

bool ScriptJson::SetJson(std::string_view path, std::string_view text) {
    return Execute(Resolved(path) + " = " + ValueCode(text, true));
}

bool ScriptJson::ResolvePath(std::string& path) {
    if (!engine_) {
        return false;
    }
    if (Rewrite(path)) {
        return true;
    }
    // Rewrite tests the path as it was given; this tests the rewritten one. A path through a
    // missing parent throws, which counts as not found.
    return engine_->EvalBoolean(path + " != null").value_or(false);
}

bool ScriptJson::Rewrite(std::string& path) {
    // Sharing the prefix is not enough. With a variable named data, "dataset" starts the same but
    // is usually an undeclared name, so the test throws, counts as false, and the path becomes
    // "data.dataset". Likewise "" becomes "data" and "[0].a" becomes "data[0].a". Callers make
    // sure that engine_ is set.
    if (path.starts_with(variableName_) && engine_->EvalBoolean(path + " != null").value_or(false)) {
        return true;
    }
    if (path.empty()) {
        path = variableName_;
    } else if (path.front() == '[') {
        path.insert(0, variableName_);
    } else {
        path.insert(0, variableName_ + ".");
    }
    return false;
}

bool ScriptJson::Exists(std::string_view path) {
    std::string target(path);
    return ResolvePath(target);
}

int ScriptJson::TypeOf(std::string_view path) {
    const std::string target = Resolved(path);
    // The loose comparison covers undefined as well as null, and an expression that throws is
    // treated the same way.
    if (!engine_ || engine_->EvalBoolean(target + " == null").value_or(true)) {
        return kKindNull;
    }
    // typeof would answer "object" for arrays too, so the kind is taken from the class text, such
    // as "[object Array]".
    const std::optional<std::string> kind = EvalText("Object.prototype.toString.call(" + target + ")");
    if (!kind) {
        return kKindNull;
    }
    if (*kind == "[object String]") {
        return kKindString;
    }
    if (*kind == "[object Array]") {
        return kKindArray;
    }
    if (*kind == "[object Object]") {
        return kKindObject;
    }
    if (*kind == "[object Number]") {
        return kKindNumber;
    }
    if (*kind == "[object Boolean]") {
        return kKindBoolean;
    }
    return kKindOther;
}

std::string ScriptJson::GetText(std::string_view path, bool asJson) {
    const std::string target = Resolved(path);
    if (asJson) {
        return JsonText(Stringified(target));
    }
    // EvalText returns strings alone, so toString() is needed to read a number 5 as "5". On null
    // or a missing member it throws, which gives an empty text.
    return PlainText(EvalText(target + ".toString()"));
}

int ScriptJson::MemberNames(std::vector<std::string>& namesOut, std::string_view path) {
    namesOut = SplitAt(PlainText(EvalText("get__name_All(" + Resolved(path) + ")")), "\r\n");
    return static_cast<int>(namesOut.size());
}

int ScriptJson::Count(std::string_view path) {
    const std::string expression = "get__count(" + Resolved(path) + ")";
    const double count = engine_ ? engine_->EvalNumber(expression).value_or(0) : 0;
    // Written as a negation so that NaN also ends here; count <= 0 would let it through to the
    // cast.
    if (!(count > 0)) {
        return 0;
    }
    // Limited before the cast, because converting a double outside the range of int is undefined.
    return count >= INT_MAX ? INT_MAX : static_cast<int>(count);
}

ScriptJson ScriptJson::GetObject(std::string_view path) {
    return CopyOf(Resolved(path));
}

bool ScriptJson::Append(std::string_view value, std::string_view path, bool raw, bool atFront) {
    const std::string target = Resolved(path);
    // A target that is not an array, or is missing, is first replaced by an empty one, so a former
    // value there is lost. If its parent is missing, the check itself throws and the call returns
    // false.
    return Execute("if (Object.prototype.toString.call(" + target + ") != '[object Array]') { " + target +
                   " = new Array() } " + target + (atFront ? ".unshift(" : ".push(") + ValueCode(value, raw) + ")");
}

ScriptJson ScriptJson::GetElementObject(int index, std::string_view path) {
    return CopyOf(ElementOf(index, path));
}

std::string ScriptJson::GetElementText(int index, std::string_view path, bool asJson) {
    const std::string element = ElementOf(index, path);
    if (asJson) {
        return JsonText(Stringified(element));
    }
    return PlainText(EvalText(element));
}

bool ScriptJson::SetElement(int index, std::string_view path, std::string_view value, bool raw) {
    return Execute(ElementOf(index, path) + " = " + ValueCode(value, raw));
}

bool ScriptJson::RemoveElement(int index, std::string_view path) {
    // splice moves the later elements down, where delete would leave a hole. An index of -1
    // removes the last element, and one past the end removes nothing yet still returns true.
    return Execute(Resolved(path) + ".splice(" + std::to_string(index) + ", 1)");
}

bool ScriptJson::Delete(std::string_view path) {
    const std::string expression = "delete " + Resolved(path);
    // JavaScript's delete is also true for a member that was not there. With an empty path it
    // names the variable itself, which was declared with var and cannot be deleted, so the result
    // is false.
    return engine_ && engine_->EvalBoolean(expression).value_or(false);
}

bool ScriptJson::SetNumber(std::string_view path, double number) {
    return Execute(Resolved(path) + " = " + NumberCode(number));
}

double ScriptJson::GetNumber(std::string_view path) {
    const std::string expression = Resolved(path);
    const double number = engine_ ? engine_->EvalNumber(expression).value_or(0) : 0;
    // Undefined and text that is no number convert to NaN and come back as 0, so the result does
    // not tell them from a real 0.
    return std::isnan(number) ? 0 : number;
}

std::string ScriptJson::GetJson(std::string_view path) {
    return GetText(path, true);
}

int ScriptJson::AllValues(std::vector<std::string>& valuesOut, std::string_view path, bool recursive) {
    valuesOut.clear();
    const std::string target = Resolved(path);
    // str_all is a global of the scope that outlives this call; without a new array, values from
    // the previous call would be returned again.
    if (!Execute("var str_all = new Array()") ||
        !Execute("get__nodeValue(" + target + (recursive ? ", true)" : ", false)"))) {
        return 0;
    }
    // The values cross over as one string, so they are joined with a long marker; a comma or line
    // break inside a value does not split it.
    const std::string joined = "str_all.join(" + JsStringLiteral(kValueSeparator) + ")";
    valuesOut = SplitAt(PlainText(EvalText(joined)), kValueSeparator);
    return static_cast<int>(valuesOut.size());
}

std::string ScriptJson::Resolved(std::string_view path) {
    std::string target(path);
    if (engine_) {
        Rewrite(target);
    }
    return target;
}

bool ScriptJson::Execute(const std::string& code) {
    return engine_ && engine_->AddCode(code);
}

std::optional<std::string> ScriptJson::EvalText(const std::string& expression) {
    return engine_ ? engine_->EvalText(expression) : std::nullopt;
}

std::optional<std::string> ScriptJson::Stringified(const std::string& expression) {
    // JSON.stringify gives undefined for undefined or a function, which EvalText turns into an
    // empty result. Text callers then return "", and CopyOf makes a copy whose document is
    // undefined.
    return EvalText("JSON.stringify(" + expression + ")");
}

std::string ScriptJson::ElementOf(int index, std::string_view path) {
    return Resolved(path) + "[" + std::to_string(index) + "]";
}

// The copy gets an engine of its own, so later edits to it do not reach this document, nor the
// other way round.
ScriptJson ScriptJson::CopyOf(const std::string& valueExpression) {
    if (!engine_) {
        return ScriptJson(variableName_);
    }
    // The value travels as JSON text with its U+2400 characters untouched, so that they keep
    // standing for backslashes in the copy.
    return ScriptJson(variableName_, Stringified(valueExpression).value_or(""));
}

}  // namespace korvex::json
