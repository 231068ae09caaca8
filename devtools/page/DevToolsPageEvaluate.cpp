/*
 * Runs JavaScript in a page with Runtime.evaluate and copies the reply into plain fields. The
 * location and title methods each pass a short expression to Evaluate, which sends it through
 * RunCommand, so the page connects on demand, and has FillResult read the answer. Getters return
 * the string value; setters also require that the script did not throw.
 */
#include "devtools/cdp/ConnectionLists.h"
#include "devtools/page/DevToolsPage.h"
#include "platform/core/Utf8Text.h"

#include <optional>

namespace korvex::devtools {

namespace {

void FillResult(const json::JsonDocument& reply, EvaluationResult& result)
{
    // The outer "result" is the command's reply, the inner one the value the script produced.
    result.className = TextAt(reply, "/result/result/className");
    result.description = TextAt(reply, "/result/result/description");
    result.type = TextAt(reply, "/result/result/type");
    result.subtype = TextAt(reply, "/result/result/subtype");
    result.exceptionThrown = reply.GetValueByPointer("/result/exceptionDetails").HasHandle();
    // Other types, such as objects, leave the value fields at the defaults Evaluate set.
    if (result.type == "string") {
        result.stringValue = TextAt(reply, "/result/result/value");
    } else if (result.type == "number") {
        // Keeps the low 32 bits: 4294967295 becomes -1 and 4294967301 becomes 5. numberValue is
        // read separately, without this wrap.
        result.intValue = static_cast<std::int32_t>(static_cast<std::uint32_t>(Int64At(reply, "/result/result/value")));
        result.numberValue = DoubleAt(reply, "/result/result/value");
    } else if (result.type == "boolean") {
        result.boolValue = BoolAt(reply, "/result/result/value");
    }
}

}  // namespace

bool DevToolsPage::Evaluate(std::string_view expression, std::string_view contextKey, EvaluationResult* result)
{
    // Reset first, so a failed call leaves no answer from an earlier one.
    if (result != nullptr)
        *result = EvaluationResult{};
    PageCommand command("Runtime.evaluate");
    json::JsonWriter& params = command.Params();
    params.Key("expression");
    params.String(platform::ValidUtf8(expression));
    params.Key("objectGroup");
    params.String("");
    params.Key("includeCommandLineAPI");
    params.Bool(true);
    params.Key("silent");
    params.Bool(false);
    params.Key("returnByValue");
    params.Bool(false);
    params.Key("generatePreview");
    params.Bool(true);
    params.Key("userGesture");
    params.Bool(true);
    params.Key("awaitPromise");
    // For an expression that yields a promise, the reply comes once it settles and carries its
    // outcome.
    params.Bool(true);
    if (!contextKey.empty()) {
        // A key that names no context would make the browser pick none; nothing is sent for it.
        const std::optional<std::int64_t> contextId = ContextIdOf(contextKey);
        if (!contextId)
            return false;
        params.Key("contextId");
        params.Int64(*contextId);
        // A context number belongs to one session, so the key's session part must travel with it.
        command.SetSessionId(KeySessionPart(contextKey));
    }
    json::JsonDocument reply;
    if (!ParseReply(RunCommand(command), reply))
        return false;
    if (result != nullptr)
        FillResult(reply, *result);
    return true;
}

std::string DevToolsPage::GetLocation()
{
    EvaluationResult result;
    return Evaluate("window.location.href", {}, &result) ? result.stringValue : std::string();
}

bool DevToolsPage::SetLocation(std::string_view address)
{
    EvaluationResult result;
    return Evaluate("window.location.href=" + platform::JsStringLiteral(address), {}, &result) && !result.exceptionThrown;
}

std::string DevToolsPage::GetTitle()
{
    EvaluationResult result;
    return Evaluate("document.title", {}, &result) ? result.stringValue : std::string();
}

bool DevToolsPage::SetTitle(std::string_view text)
{
    EvaluationResult result;
    return Evaluate("document.title=" + platform::JsStringLiteral(text), {}, &result) && !result.exceptionThrown;
}

}  // namespace korvex::devtools
