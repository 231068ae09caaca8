/*
 * Adds and removes scripts that the browser runs in new documents, for the page and its child
 * sessions. Each session gives its copy an identifier of its own, so one sequence number in the
 * recorded settings ties the copies together. The caller gets a text made of the page's identifier
 * and that number, also kept in page.newDocumentScripts; removal parses the text and finds the
 * other identifiers by the number.
 */
#include "devtools/commands/NewDocumentScripts.h"

#include "devtools/cdp/ConnectionLists.h"
#include "devtools/page/DevToolsPage.h"
#include "devtools/page/PageCommand.h"
#include "devtools/page/PageWide.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>

namespace korvex::devtools {

namespace {

// The identifier is a view into the parsed text, which must outlive this value.
struct ScriptText {
    std::string_view identifier;
    std::int64_t sequence = 0;
};

// identifier "+-*/" sequence, with nothing else around or between.
std::optional<ScriptText> ParseScriptText(std::string_view text)
{
    const std::size_t separator = text.find(kKeySeparator);
    if (separator == std::string_view::npos || separator == 0)
        return std::nullopt;
    const std::string_view number = text.substr(separator + kKeySeparator.size());
    if (number.find(kKeySeparator) != std::string_view::npos)
        return std::nullopt;
    ScriptText parsed{text.substr(0, separator)};
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), parsed.sequence);
    if (number.empty() || error != std::errc() || end != number.data() + number.size() || parsed.sequence <= 0)
        return std::nullopt;
    return parsed;
}

}  // namespace

std::string AddScriptOnNewDocument(DevToolsPage& page, std::string_view source)
{
    SessionSetting script;
    script.kind = kNewDocumentScript;
    script.texts[0] = source;
    PageWideSteps steps;
    // A child's copy is recorded under the sequence that the page's acceptance sets, so the page
    // has to come first.
    steps.childrenNeedPage = true;
    steps.whenPageAccepted = [&page, &script](const json::JsonDocument& reply) {
        script.identifier = TextAt(reply, "/result/identifier");
        if (script.identifier.empty())
            return;
        script.connectionKey = page.connectionKey;
        // Drawn only once the page has given an identifier. Until then the sequence stays 0, which
        // the child step and the final check both read as not accepted.
        script.sequence = NextScriptSequence();
        RecordSessionSetting(script);
    };
    steps.whenChildAccepted = [&script](const ChildSession& child, const json::JsonDocument& reply) {
        std::string identifier = TextAt(reply, "/result/identifier");
        if (!identifier.empty() && script.sequence > 0)
            RecordSessionSetting(ChildScriptCopy(script, child.sessionId, child.targetId, std::move(identifier)));
    };
    if (!SendPageWide(page, SettingSender(page, script), steps) || script.sequence == 0)
        return {};
    std::string text = script.identifier + std::string(kKeySeparator) + std::to_string(script.sequence);
    page.newDocumentScripts.push_back(text);
    return text;
}

bool RemoveScriptOnNewDocument(DevToolsPage& page, std::string_view scriptText)
{
    const std::optional<ScriptText> script = ParseScriptText(scriptText);
    if (!script || !page.EnsureConnected())
        return false;
    // Each frame knows the script under the identifier it gave its own copy.
    std::map<std::string, std::string> identifiers{{std::string(), std::string(script->identifier)}};
    // The empty session id stands for the page itself, whose identifier comes from the text; this
    // loop adds the child sessions. It has to run before SendPageWide, because the beforeSending
    // step forgets the very entries read here.
    for (const SessionSetting& entry : SessionSettingsOf(page.connectionKey))
        if (entry.kind == kNewDocumentScript && entry.sequence == script->sequence && !entry.sessionId.empty())
            identifiers[entry.sessionId] = entry.identifier;
    const SessionSender send = [&page, &identifiers](const std::string& sessionId) {
        const auto found = identifiers.find(sessionId);
        // A session with no recorded copy has no identifier to send, so it gets an empty result
        // and no command.
        if (found == identifiers.end())
            return CallResult{};
        CommandWriter command("Page.removeScriptToEvaluateOnNewDocument", sessionId);
        command.BeginParams();
        command.Writer().Key("identifier");
        command.Writer().String(found->second);
        command.EndParams();
        return command.Call(page.connectionId, page.connectionKey);
    };
    PageWideSteps steps;
    // Forgotten first, so a frame attached meanwhile is not given it again.
    steps.beforeSending = [&page, &script] {
        ForgetSessionSettings(page.connectionKey, kNewDocumentScript,
                              [&](const SessionSetting& entry) { return entry.sequence == script->sequence; });
    };
    if (!SendPageWide(page, send, steps))
        return false;
    std::erase(page.newDocumentScripts, scriptText);
    return true;
}

bool RemoveAllScriptsOnNewDocument(DevToolsPage& page)
{
    // Moved out first, because each successful removal erases from page.newDocumentScripts and
    // would upset a loop over it.
    const std::vector<std::string> scripts = std::move(page.newDocumentScripts);
    page.newDocumentScripts.clear();
    bool anyRemoved = scripts.empty();
    // The call stands to the left of ||, so a success does not skip the removals after it. The
    // result is true when at least one script was removed or there were none.
    for (const std::string& script : scripts)
        anyRemoved = RemoveScriptOnNewDocument(page, script) || anyRemoved;
    page.newDocumentScripts.clear();
    return anyRemoved;
}

}  // namespace korvex::devtools
