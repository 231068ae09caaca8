#pragma once

#include "json/scriptjson/ScriptEngine.h"
#include "json/scriptjson/ScriptError.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::json {

// A JSON document held in a JavaScript engine and read through path expressions such as
// "result.cursor", "result['aweme_list']" or "result.comments[3].user.nickname".
//
// The document is the engine global `VariableName()` ("da"); a path is a member expression
// relative to it (see ResolvePath). Paths are script code supplied by the program itself and are
// evaluated as such; documents and values are always parsed as JSON data, never run.
//
// Texts are UTF-8. A U+2400 character in the document stands for a backslash: texts read out
// carry a backslash in its place (JSON texts an escaped backslash), and SetValue stores the
// backslashes of its text that way.
//
// Every failure reads as an empty text, 0 or false; nothing is thrown or logged. The operations
// that store something return true when the value was stored. Copies share one engine and so one
// document. An object and its copies belong to one thread.
class ScriptJson {
public:
    // Kind codes of TypeOf.
    static constexpr int kKindNull = 0;
    static constexpr int kKindBoolean = 1;
    static constexpr int kKindNumber = 2;
    static constexpr int kKindObject = 4;
    static constexpr int kKindArray = 5;
    static constexpr int kKindString = 6;
    static constexpr int kKindOther = -1;

    // A document {} in a fresh engine. A name that is not a plain identifier leaves the object
    // without engine.
    explicit ScriptJson(std::string variableName = "da");

    // Gives this object a fresh engine whose document is {} (copies keep the old one).
    void Init();

    // Parses `text` as JSON into a fresh engine (copies keep the old one); nothing of an earlier
    // load is visible afterwards. True when the document is neither null nor missing; a text that
    // is not JSON leaves the document null and gives false, with the details in `error`.
    bool Load(std::string_view text, ScriptError* error = nullptr);

    bool Clear();
    std::string ToJson();

    // Text form: stores `text` as a string, each backslash as U+2400. JSON form: parses `text`
    // and merges it into an object found at the path, or replaces the value there.
    bool SetValue(std::string_view path, std::string_view text, bool asJson = false);
    bool SetJson(std::string_view path, std::string_view text);

    // Turns `path` into an expression over the document (in place); true when it has a value
    // other than null.
    bool ResolvePath(std::string& path);
    bool Exists(std::string_view path);
    int TypeOf(std::string_view path);

    // Plain: the value as text (string without quotes, number in the engine's decimal form).
    // asJson: the value as JSON text. Empty for a missing member or null.
    std::string GetText(std::string_view path, bool asJson = false);

    // The names of the object's members (not those holding functions). Returns their count.
    int MemberNames(std::vector<std::string>& namesOut, std::string_view path);

    // The length of the array at the path; 0 for anything else.
    int Count(std::string_view path);

    // A new document holding a copy of the value at the path (undefined when it is missing, whose
    // ToJson is then empty).
    ScriptJson GetObject(std::string_view path);

    // Pushes (or, atFront, unshifts) a value onto the array at the path, making it an array first
    // when it is not one. The value is a string, or with `raw` a JSON text that is parsed.
    bool Append(std::string_view value, std::string_view path, bool raw = false, bool atFront = false);

    ScriptJson GetElementObject(int index, std::string_view path);
    // Plain form: string elements only; any other element gives an empty text.
    std::string GetElementText(int index, std::string_view path, bool asJson = false);
    // The value is a string, or with `raw` a JSON text that is parsed.
    bool SetElement(int index, std::string_view path, std::string_view value, bool raw = false);
    bool RemoveElement(int index, std::string_view path);
    // The result of the delete operator: false when the member cannot be deleted.
    bool Delete(std::string_view path);
    bool SetNumber(std::string_view path, double number);
    // The value converted to a number; 0 when that fails or gives no number (NaN).
    double GetNumber(std::string_view path);
    std::string GetJson(std::string_view path);

    // The engine holding this object's document (null without engine).
    std::shared_ptr<ScriptEngine> GetEngine() const { return engine_; }

    // The strings, numbers and booleans among the members of the value at the path (descending
    // into objects and arrays when `recursive`), as texts. Returns their count.
    int AllValues(std::vector<std::string>& valuesOut, std::string_view path, bool recursive);

    const std::string& VariableName() const { return variableName_; }

private:
    ScriptJson(std::string variableName, std::string documentJson);

    // Step one of ResolvePath: the path as an expression over the document. True when it was
    // already one (it begins with the variable's name and has a value).
    bool Rewrite(std::string& path);
    // The rewritten path, for the operations that do not need to know whether it has a value.
    std::string Resolved(std::string_view path);
    bool Execute(const std::string& code);
    std::optional<std::string> EvalText(const std::string& expression);
    // The value of `expression` as JSON.stringify writes it.
    std::optional<std::string> Stringified(const std::string& expression);
    // The expression for element `index` of the array at `path`.
    std::string ElementOf(int index, std::string_view path);
    ScriptJson CopyOf(const std::string& valueExpression);

    std::string variableName_;
    std::shared_ptr<ScriptEngine> engine_;
};

}  // namespace korvex::json
