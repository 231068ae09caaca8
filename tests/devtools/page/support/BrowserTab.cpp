/*
 * Drives one browser tab for a test through a DevToolsPage that NewTarget attaches. The
 * constructor opens and connects it, Load navigates and polls by evaluating script through Text,
 * and the destructor disconnects before closing the target. A non-empty id_ marks the tab as
 * usable, and the other steps build on that.
 */
#include "tests/devtools/page/support/BrowserTab.h"

#include "devtools/cdp/ConnectionLists.h"
#include "tests/devtools/support/WaitUntil.h"

namespace korvex::devtools::testing {

BrowserTab::BrowserTab(const BrowserTestBed& bed) : bed_(bed)
{
    if (bed_.Ready())
        id_ = bed_.Browser().NewTarget("about:blank", page_);
    if (Opened() && !page_.EnsureConnected())
        id_.clear();
}

BrowserTab::~BrowserTab()
{
    if (id_.empty())
        return;
    page_.Disconnect();
    CloseTargetAndWait(bed_.Browser(), id_);
}

bool BrowserTab::Load(const std::string& path)
{
    const std::string url = bed_.Url(path);
    if (!page_.Navigate(url))
        return false;
    // State and address are read in one evaluation, so the old document's "complete" is not taken
    // for the new one: "complete about:blank" does not match.
    if (!WaitUntil([&] { return Text("document.readyState + ' ' + location.href") == "complete " + url; }))
        return false;
    if (Text("document.querySelector('iframe[src*=\"//localhost\"]') !== null") != "true")
        return true;
    return WaitUntil([&] {
        const std::string context = FrameContext();
        return !context.empty() && Text("document.readyState", context) == "complete";
    });
}

std::string BrowserTab::FrameContext()
{
    FrameList list;
    page_.GetFrameList(list);
    // A localhost frame without a session part in its key is passed over, so Load keeps polling.
    for (const FrameRecord& frame : list)
        if (frame.url.find("localhost") != std::string::npos && !KeySessionPart(frame.contextKey).empty())
            return frame.contextKey;
    return {};
}

std::string BrowserTab::Text(const std::string& expression, const std::string& context)
{
    EvaluationResult result;
    // The inner parentheses keep an expression with commas as one argument.
    if (!page_.Evaluate("Promise.resolve((" + expression + ")).then(String)", context, &result) ||
        result.exceptionThrown)
        return "(failed)";
    return result.stringValue;
}

bool BrowserTab::GrantSensorPermissions()
{
    return page_.RunLiteral(R"({"method":"Browser.grantPermissions","params":{"permissions":["geolocation","sensors"]}})")
               .code == kCallReplied;
}

}  // namespace korvex::devtools::testing
