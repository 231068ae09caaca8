#pragma once

#include <string>

namespace korvex::json {

// What the engine reports about the last failed load or evaluation. All empty/0 after a success.
struct ScriptError {
    int Number = 0;           // the engine's error code: 1 Error, 2 EvalError, 3 RangeError,
                              // 4 ReferenceError, 5 SyntaxError, 6 TypeError, 7 URIError
    std::string Source;       // the error's name, e.g. "SyntaxError"
    std::string Description;  // the error's message, or the thrown value as text
    std::string HelpFile;     // always empty: the engine has no help files
    int HelpContext = 0;      // always 0
    std::string Text;         // the line of the loaded text where a JSON error was found
    int Line = 0;             // 1-based line of the error, 0 when unknown
    int Column = 0;           // 1-based column of a JSON error, 0 when unknown
};

}  // namespace korvex::json
