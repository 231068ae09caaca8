/*
 * Builds guarded hook scripts and reduces their evaluation to a plain bool or text, so a failed
 * call, a thrown exception and a wrong type look alike to the caller.
 */
#include "devtools/websockethook/HookScripts.h"

#include "devtools/page/DevToolsPage.h"

namespace korvex::devtools {

bool EvaluatesToTrue(DevToolsPage& page, const std::string& script, std::string_view contextKey)
{
    EvaluationResult result;
    return page.Evaluate(script, contextKey, &result) && !result.exceptionThrown && result.type == "boolean" &&
           result.boolValue;
}

std::string EvaluatesToText(DevToolsPage& page, const std::string& script, std::string_view contextKey)
{
    EvaluationResult result;
    if (!page.Evaluate(script, contextKey, &result) || result.exceptionThrown || result.type != "string")
        return {};
    return result.stringValue;
}

std::string HookedFunction(std::string_view hookGlobal, std::string_view body)
{
    // typeof does not throw on an undeclared name. The line break after the body keeps a trailing
    // // comment from swallowing the closing brace.
    return "(function () {\nif (typeof " + std::string(hookGlobal) + " === 'undefined') return undefined;\n" +
           std::string(body) + "\n})()";
}

}  // namespace korvex::devtools
