// Dialogs, downloads and file choosers of a page: reported to their handlers and, where the
// handler answers, answered to the browser.
#include "devtools/cdp/Automation.h"
#include "devtools/cdp/CdpEvent.h"
#include "devtools/cdp/EventHandlers.h"

namespace korvex::devtools {

namespace {

void OnDialogClosed(const CdpEvent& event)
{
    if (auto entry = FindDialogClosedHandler(event.Key()); entry && entry->handler)
        entry->handler(event.Bool("/params/result"), event.Text("/params/userInput"), entry->tag);
}

void OnDialogOpening(const CdpEvent& event)
{
    // The lookup returns a copy, so the callback stays usable even if the registration changes
    // while it runs. With no callback nothing is sent, and the dialog is left as it is.
    auto entry = FindDialogOpeningHandler(event.Key());
    if (!entry || !entry->handler)
        return;
    std::string answer;
    entry->handler(answer, event.Bool("/params/hasBrowserHandler"), event.Text("/params/message"),
                   event.Text("/params/type"), event.Text("/params/url"), event.Text("/params/defaultPrompt"),
                   entry->tag);
    SendEventAnswer(event, answer, "Page.handleJavaScriptDialog");
}

void OnDownloadWillBegin(const CdpEvent& event)
{
    if (auto entry = FindDownloadHandler(event.Key()); entry && entry->handler)
        entry->handler(event.Text("/params/frameId"), event.Text("/params/url"), entry->tag);
}

void OnFileChooserOpened(const CdpEvent& event)
{
    const int version = BrowserMajorVersion();
    // Older browsers are left alone before any handler is looked up, since neither answer command
    // below is used for them.
    if (version < 78)
        return;
    // Every mode other than selectMultiple counts as a single-file chooser.
    const bool single = event.Text("/params/mode") != "selectMultiple";
    auto entry = FindFileChooserHandler(event.Key());
    if (!entry || !entry->handler)
        return;
    std::string answer;
    entry->handler(answer, single, entry->tag);
    // Version 78 is answered with a command of the Page domain; from 79 on the files are set on
    // the input element itself, which needs the node id from the event.
    if (version == 78) {
        SendEventAnswer(event, answer, "Page.handleFileChooser");
        return;
    }
    const std::int64_t backendNodeId = event.Integer("/params/backendNodeId");
    SendEventAnswer(event, answer, "DOM.setFileInputFiles", [backendNodeId](json::JsonDocument& command) {
        json::JsonValue params = command.FindMember("params");
        if (!params.IsObject())
            return false;
        // Removing first leaves one backendNodeId, the event's: if the handler's answer held 5 and
        // the event says 12, the command carries 12.
        params.RemoveMember("backendNodeId");
        params.AddMemberInt64("backendNodeId", backendNodeId, command.GetAllocator());
        return true;
    });
}

// These rows name no gate, unlike the network routes, so each handler checks for a registration
// itself.
constexpr EventRoute kRoutes[] = {
    {"Page.javascriptDialogClosed", OnDialogClosed},
    {"Page.javascriptDialogOpening", OnDialogOpening},
    {"Page.downloadWillBegin", OnDownloadWillBegin},
    {"Page.fileChooserOpened", OnFileChooserOpened},
};

}  // namespace

std::span<const EventRoute> PageEventRoutes()
{
    return kRoutes;
}

}  // namespace korvex::devtools
