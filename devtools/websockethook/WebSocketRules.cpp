#include "devtools/websockethook/WebSocketRules.h"

#include "devtools/page/DevToolsPage.h"
#include "devtools/websockethook/HookScripts.h"
#include "devtools/websockethook/WebSocketHookScript.h"
#include "platform/core/Utf8Text.h"

#include <string>

namespace korvex::devtools {

namespace {

std::string RuleObject(const WebSocketRule& rule)
{
    return "{'NR': " + platform::JsStringLiteral(rule.pattern) + ", 'TH': " + platform::JsStringLiteral(rule.replacement) +
           ", 'FX': " + std::to_string(rule.passType) + ", 'JS': " + (rule.receive ? "true" : "false") +
           ", 'ID': " + std::to_string(rule.socketId) + ", 'GZ': " + std::to_string(static_cast<int>(rule.type)) + "}";
}

// The index of the first rule equal to `rule` in all six fields, -1 when none.
constexpr std::string_view kFindRule =
    "var found = -1;\n"
    "for (var i = 0; i < Tamrik_WS_GZ.length && found < 0; i++) {\n"
    "  var r = Tamrik_WS_GZ[i];\n"
    "  if (r.NR === rule.NR && r.TH === rule.TH && r.FX === rule.FX && r.JS === rule.JS && r.ID === rule.ID &&\n"
    "      r.GZ === rule.GZ)\n"
    "    found = i;\n"
    "}\n";

}  // namespace

bool AddWebSocketRule(DevToolsPage& page, const WebSocketRule& rule, std::string_view contextKey)
{
    // An expression that cannot be built is refused here, never in the page's own traffic.
    const std::string body = "var rule = " + RuleObject(rule) + ";\ntry { (" + std::string(RuleRegExpFunction()) +
                             ")(rule); } catch (e) { return false; }\n" + std::string(kFindRule) +
                             "if (found < 0) Tamrik_WS_GZ.push(rule);\nreturn true;";
    return EvaluatesToTrue(page, HookedFunction("Tamrik_WS_GZ", body), contextKey);
}

bool RemoveWebSocketRule(DevToolsPage& page, const WebSocketRule& rule, std::string_view contextKey)
{
    const std::string body = "var rule = " + RuleObject(rule) + ";\n" + std::string(kFindRule) +
                             "if (found >= 0) Tamrik_WS_GZ.splice(found, 1);\nreturn true;";
    return EvaluatesToTrue(page, HookedFunction("Tamrik_WS_GZ", body), contextKey);
}

bool SetWebSocketCallback(DevToolsPage& page, std::string_view body, bool receive, std::int64_t socketId,
                          std::string_view contextKey)
{
    const std::string name = std::string("window['Tamrik_WSFun_") + (receive ? "JS" : "FS") + "_" +
                             std::to_string(socketId) + "']";
    // The body is the caller's code; its own lines keep a trailing comment from eating ours.
    const std::string script =
        body.empty() ? name + " = null; true" : name + " = function (data) {\n" + std::string(body) + "\nreturn data;\n}; true";
    return EvaluatesToTrue(page, script, contextKey);
}

}  // namespace korvex::devtools
