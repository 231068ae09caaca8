/*
 * Runs script code and JSON loads in a Duktape heap that is built when first needed, and turns
 * failures into a ScriptError. Run and SetDocument pass a plain request struct through Guarded to
 * a callback, and afterwards one value is on the stack: the result or the thrown error. Whoever
 * gets a result must read it and then call DropTop, or the stack grows with each run. TakeError
 * consumes an error in a second guarded call, so it has to come directly after the failed one.
 */
#include "json/scriptjson/ScriptEngine.h"

#include "json/scriptjson/SupportScript.h"
#include "json/scriptjson/Utf8Text.h"

#include <algorithm>
#include <charconv>

namespace korvex::json {
namespace {

// The functions below run inside the engine under DuktapeHeap::Guarded. Engine errors unwind
// them with longjmp, so they hold nothing that needs a destructor.

struct RunRequest {
    const char* code;
    duk_size_t length;
    bool asProgram;
    int conversion;  // 0 none, 1 string or undefined, 2 number, 3 boolean
};

duk_ret_t RunCode(duk_context* ctx, void* data) {
    const auto* request = static_cast<const RunRequest*>(data);
    duk_compile_lstring(ctx, request->asProgram ? 0 : DUK_COMPILE_EVAL, request->code, request->length);
    duk_call(ctx, 0);
    switch (request->conversion) {
    case 1:
        // Text is not converted, so a number or undefined ends as an empty result in EvalText
        // instead of as "5" or "undefined".
        if (!duk_is_string(ctx, -1)) {
            duk_pop(ctx);
            duk_push_undefined(ctx);
        }
        break;
    // Conversion belongs under the guard because it can run a script's valueOf, which may throw.
    // The Eval methods then need just a plain read of the finished value.
    case 2: duk_to_number(ctx, -1); break;
    case 3: duk_to_boolean(ctx, -1); break;
    default: break;
    }
    return 1;
}

struct DocumentRequest {
    const char* name;
    duk_size_t nameLength;
    const char* json;
    duk_size_t jsonLength;
    bool undefinedWhenEmpty;
};

duk_ret_t PutDocument(duk_context* ctx, void* data) {
    const auto* request = static_cast<const DocumentRequest*>(data);
    // If the decode below throws, the second put is skipped and this null stays, so a failed load
    // does not leave the previous document in place.
    duk_push_null(ctx);
    duk_put_global_lstring(ctx, request->name, request->nameLength);
    // Build asks for undefined on an empty text; LoadDocument does not, so there an empty text
    // reaches the decoder and fails as bad JSON.
    if (request->jsonLength == 0 && request->undefinedWhenEmpty) {
        duk_push_undefined(ctx);
    } else {
        duk_push_lstring(ctx, request->json, request->jsonLength);
        duk_json_decode(ctx, -1);
    }
    duk_put_global_lstring(ctx, request->name, request->nameLength);
    return 0;
}

struct ErrorFacts {
    duk_int_t code;
    duk_int_t line;
};

// Turns the thrown value into one text: its name, a NUL, its message (or the value as text).
duk_ret_t DescribeError(duk_context* ctx, void* data) {
    auto* facts = static_cast<ErrorFacts*>(data);
    facts->code = duk_get_error_code(ctx, -1);
    facts->line = 0;
    if (duk_is_error(ctx, -1)) {
        duk_get_prop_string(ctx, -1, "lineNumber");
        facts->line = duk_is_number(ctx, -1) ? duk_get_int(ctx, -1) : 0;
        duk_pop(ctx);
        duk_get_prop_string(ctx, -1, "name");
        duk_to_string(ctx, -1);
        duk_push_lstring(ctx, "", 1);
        // The stack now holds the error, its name and the separator, so the error is at -3.
        // Reading or converting these properties can run script code and throw, which TakeError
        // has to expect.
        duk_get_prop_string(ctx, -3, "message");
        duk_to_string(ctx, -1);
    } else {
        duk_push_lstring(ctx, "", 0);
        duk_push_lstring(ctx, "", 1);
        duk_dup(ctx, -3);
        duk_to_string(ctx, -1);
    }
    // Joins the top three values into one. A TypeError with message "x" gives Source "TypeError"
    // and Description "x" in TakeError; a thrown string "x" gives an empty Source and the same
    // Description.
    duk_concat(ctx, 3);
    return 1;
}

duk_ret_t Discard(duk_context*, void*) {
    return 0;
}

// The 1-based position that the engine's JSON errors end with: "... (at offset N)".
std::size_t JsonErrorOffset(std::string_view message) {
    constexpr std::string_view kMarker = "(at offset ";
    const std::size_t at = message.rfind(kMarker);
    if (at == std::string_view::npos) {
        return 0;
    }
    const char* first = message.data() + at + kMarker.size();
    std::size_t offset = 0;
    // Parsing stops at the closing parenthesis, so "(at offset 5)" gives 5. Without digits offset
    // keeps its 0, which callers take as no position.
    std::from_chars(first, message.data() + message.size(), offset);
    return offset;
}

int LineFromMessage(std::string_view message) {
    constexpr std::string_view kMarker = "(line ";
    const std::size_t at = message.rfind(kMarker);
    if (at == std::string_view::npos) {
        return 0;
    }
    int line = 0;
    std::from_chars(message.data() + at + kMarker.size(), message.data() + message.size(), line);
    return line;
}

bool IsContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Fills Line, Column and Text from a JSON error position; Text is cut to a window around it.
void LocateJsonError(ScriptError& error, std::string_view text, std::size_t offset) {
    constexpr std::size_t kWindow = 80;
    const std::size_t position = std::min(offset == 0 ? 0 : offset - 1, text.size());
    const std::string_view before = text.substr(0, position);
    error.Line = 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t lineStart = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
    error.Column = static_cast<int>(position - lineStart + 1);
    std::size_t lineEnd = text.find('\n', position);
    lineEnd = lineEnd == std::string_view::npos ? text.size() : lineEnd;
    // Keeps at most 80 bytes on either side: with the error 199 bytes into a 500-byte line, the
    // window runs from byte 119 to byte 279 of that line.
    std::size_t from = position - lineStart > kWindow ? position - kWindow : lineStart;
    std::size_t to = lineEnd - position > kWindow ? position + kWindow : lineEnd;
    // Both edges move outwards past UTF-8 continuation bytes, so a character at the edge is kept
    // whole. The size check matters when the position is at the very end of the text, where there
    // is no byte to read.
    while (from > lineStart && from < text.size() && IsContinuationByte(text[from])) {
        --from;
    }
    while (to < lineEnd && IsContinuationByte(text[to])) {
        ++to;
    }
    std::string_view line = text.substr(from, to - from);
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    error.Text = ToValidUtf8(line);
}

}  // namespace

ScriptEngine::ScriptEngine(std::string variableName, std::string documentJson, std::size_t memoryLimit)
    : variableName_(std::move(variableName)), unbuiltDocument_(std::move(documentJson)),
      memoryLimit_(memoryLimit) {}

bool ScriptEngine::Usable() {
    // The build is tried once. An engine given up after a fatal error keeps its heap_, so it is
    // not rebuilt either, as its document and added code would be lost.
    if (!heap_ && !buildFailed_) {
        Build();
    }
    return heap_ && heap_->Usable();
}

void ScriptEngine::Build() {
    heap_ = std::make_unique<DuktapeHeap>(memoryLimit_);
    // From here on UnbuiltDocument() is empty and the document lives in the scope, so later
    // changes made by scripts cannot be missed by reading the old text.
    const std::string document = unbuiltDocument_.value_or("");
    unbuiltDocument_.reset();
    const std::string globals = "var " + variableName_ +
                                " = {}, str_Code = String.fromCharCode(9216), str_reg = new RegExp(str_Code, 'g')";
    // Execute is used directly, since heap_ is already set. The document comes last because the
    // globals statement sets the same variable to an empty object.
    if (heap_->Usable() && Execute(SupportScript()) && Execute(globals) && SetDocument(document, true)) {
        return;
    }
    // A scope without its helpers would answer wrongly; give it up instead.
    heap_.reset();
    buildFailed_ = true;
}

bool ScriptEngine::AddCode(std::string_view code) {
    return Usable() && Execute(code);
}

bool ScriptEngine::Execute(std::string_view code) {
    if (!Run(code, Mode::Program)) {
        return false;
    }
    DropTop();
    return true;
}

std::optional<std::string> ScriptEngine::EvalText(std::string_view expression) {
    if (!Usable() || !Run(expression, Mode::Text)) {
        return std::nullopt;
    }
    duk_context* ctx = heap_->Context();
    std::optional<std::string> text;
    if (duk_is_string(ctx, -1)) {
        duk_size_t length = 0;
        const char* bytes = duk_get_lstring(ctx, -1, &length);
        const std::string_view raw(bytes, length);
        // The bytes belong to the engine's string, so the text is copied out before DropTop lets
        // that string go.
        text = ToValidUtf8(raw);
    }
    DropTop();
    return text;
}

std::optional<double> ScriptEngine::EvalNumber(std::string_view expression) {
    if (!Usable() || !Run(expression, Mode::Number)) {
        return std::nullopt;
    }
    // A value that is no number, such as undefined, arrives as NaN and not as an empty result;
    // empty means that the evaluation failed.
    const double number = duk_get_number(heap_->Context(), -1);
    DropTop();
    return number;
}

std::optional<bool> ScriptEngine::EvalBoolean(std::string_view expression) {
    if (!Usable() || !Run(expression, Mode::Boolean)) {
        return std::nullopt;
    }
    const bool value = duk_get_boolean(heap_->Context(), -1) != 0;
    DropTop();
    return value;
}

bool ScriptEngine::LoadDocument(std::string_view json) {
    if (!Usable()) {
        error_ = ScriptError{};
        error_.Number = 1;
        error_.Source = "Error";
        error_.Description = "the script engine cannot be created";
        return false;
    }
    return SetDocument(json, false);
}

bool ScriptEngine::Run(std::string_view code, Mode mode) {
    // The view returned by Repaired may refer to this buffer, so it has to live until the guarded
    // call is done.
    std::string repaired;
    code = Repaired(code, repaired);
    int conversion = 0;
    switch (mode) {
    case Mode::Text: conversion = 1; break;
    case Mode::Number: conversion = 2; break;
    case Mode::Boolean: conversion = 3; break;
    default: break;
    }
    RunRequest request{code.data(), code.size(), mode == Mode::Program, conversion};
    if (heap_->Guarded(&RunCode, &request, 0, 1) != DUK_EXEC_SUCCESS) {
        TakeError(std::nullopt);
        return false;
    }
    error_ = ScriptError{};
    return true;
}

bool ScriptEngine::SetDocument(std::string_view json, bool undefinedWhenEmpty) {
    std::string repaired;
    json = Repaired(json, repaired);
    // A byte-order mark is not JSON, but some servers put one in front of it.
    if (json.starts_with("\xEF\xBB\xBF")) {
        json.remove_prefix(3);
    }
    DocumentRequest request{variableName_.data(), variableName_.size(), json.data(), json.size(),
                            undefinedWhenEmpty};
    if (heap_->Guarded(&PutDocument, &request, 0, 1) != DUK_EXEC_SUCCESS) {
        // Error offsets count from the first byte the decoder saw, so the text is passed on
        // without its byte-order mark.
        TakeError(json);
        return false;
    }
    // PutDocument returns no value, but one was asked for, so duk_safe_call fills the place with
    // undefined, which must be dropped.
    DropTop();
    error_ = ScriptError{};
    return true;
}

void ScriptEngine::TakeError(std::optional<std::string_view> loadedText) {
    error_ = ScriptError{};
    error_.Number = 1;
    if (!heap_->Usable()) {
        error_.Source = "Error";
        error_.Description = "the script engine failed and was given up";
        return;
    }
    ErrorFacts facts{0, 0};
    if (heap_->Guarded(&DescribeError, &facts, 1, 1) != DUK_EXEC_SUCCESS) {
        // Describing the error threw in turn, and that new error now lies on the stack. The report
        // stays at Number 1 with empty texts.
        DropTop();
        return;
    }
    duk_size_t length = 0;
    const char* bytes = duk_get_lstring(heap_->Context(), -1, &length);
    const std::string described = ToValidUtf8(std::string_view(bytes, length));
    DropTop();
    const std::size_t separator = described.find('\0');
    error_.Source = described.substr(0, separator);
    error_.Description = separator == std::string::npos ? std::string() : described.substr(separator + 1);
    // Code 0 comes from thrown values that are not Error objects, such as a string; they are
    // reported as 1 so that a failure has a non-zero Number.
    error_.Number = facts.code == 0 ? 1 : facts.code;
    error_.Line = facts.line > 0 ? facts.line : LineFromMessage(error_.Description);
    // An offset can also come from a JSON.parse inside a script, whose text is not at hand, so the
    // position is worked out just for a document load. It then replaces the line set above.
    if (const std::size_t offset = JsonErrorOffset(error_.Description); offset > 0 && loadedText) {
        LocateJsonError(error_, *loadedText, offset);
    }
}

void ScriptEngine::DropTop() {
    // Taking one argument and returning none removes the top value. It runs under the guard
    // because releasing a value can make the engine free objects and run finalizers.
    heap_->Guarded(&Discard, nullptr, 1, 0);
}

}  // namespace korvex::json
