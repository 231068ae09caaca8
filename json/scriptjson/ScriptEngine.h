#pragma once

#include "json/scriptjson/DuktapeHeap.h"
#include "json/scriptjson/ScriptError.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korvex::json {

// One document scope: a JavaScript global environment of its own, holding the support script,
// the U+2400 helpers (str_Code, str_reg) and the document in the global `variableName`.
//
// The scope is built on first use; until then the document is only kept as its JSON text, which
// makes copies of values that are only read back as JSON cheap. Every text handed in or out is
// valid UTF-8. Evaluation failures never escape: they give an empty result and set Error().
// An engine belongs to the thread that uses it; nothing in it is locked.
class ScriptEngine {
public:
    // `documentJson` is the document as JSON text; an empty text stands for undefined.
    ScriptEngine(std::string variableName, std::string documentJson,
                 std::size_t memoryLimit = DuktapeHeap::kDefaultMemoryLimit);
    ScriptEngine(const ScriptEngine&) = delete;
    ScriptEngine& operator=(const ScriptEngine&) = delete;

    // Builds the scope if that has not happened yet; false when the engine cannot be created (or
    // was given up after a fatal engine error).
    bool Usable();

    // Runs `code` as a global program.
    bool AddCode(std::string_view code);

    // Evaluates an expression in the global scope. EvalText gives the value only when it is a
    // string; EvalNumber and EvalBoolean convert it. Empty when the evaluation throws.
    std::optional<std::string> EvalText(std::string_view expression);
    std::optional<double> EvalNumber(std::string_view expression);
    std::optional<bool> EvalBoolean(std::string_view expression);

    // Sets the document to null, then parses `json` as JSON data (never as code) into it.
    // False when the text is not JSON; Error() then says where it failed.
    bool LoadDocument(std::string_view json);

    // The document's JSON text while the scope has not been built, else nothing.
    const std::optional<std::string>& UnbuiltDocument() const { return unbuiltDocument_; }

    const ScriptError& Error() const { return error_; }

    const std::string& VariableName() const { return variableName_; }

private:
    enum class Mode { Program, Text, Number, Boolean };

    void Build();
    bool Execute(std::string_view code);
    // Compiles and runs `code`; on success the (converted) value is left on the stack top.
    bool Run(std::string_view code, Mode mode);
    bool SetDocument(std::string_view json, bool undefinedWhenEmpty);
    // Records the error on the stack top (and takes it off); `loadedText` is the JSON text being
    // loaded, if that is what failed.
    void TakeError(std::optional<std::string_view> loadedText);
    void DropTop();

    std::string variableName_;
    std::optional<std::string> unbuiltDocument_;
    std::size_t memoryLimit_;
    std::unique_ptr<DuktapeHeap> heap_;
    bool buildFailed_ = false;
    ScriptError error_;
};

}  // namespace korvex::json
