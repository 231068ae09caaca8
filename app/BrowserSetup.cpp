/*
 * Runs the browser path search and the browser initialisation on two separate workers, so the
 * window's thread does not wait for either. Each entry point returns early while its own worker
 * runs and disables its button until the result is in. The workers touch no widget: they capture
 * what they need at the start and report back to the window's thread. An initialisation clears
 * `browserReady` first, shows its steps on the status line, and ends in ShowInitialisation, which
 * settles the flags, the button, the status and the message.
 */
#include "app/BrowserSetup.h"

#include "app/MainWindow.h"
#include "app/ProgressStatusLine.h"
#include "app/WindowTexts.h"
#include "devtools/session/BrowserStartup.h"
#include "platform/core/AppConfig.h"
#include "platform/core/ProgramFolders.h"
#include "platform/core/Worker.h"
#include "platform/qt/Dialogs.h"
#include "platform/qt/WindowThread.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace korvex::app {

namespace {

// What the user is told of a failed initialisation; empty when there is nothing to tell.
QString FailureMessage(devtools::BrowserStartFailure failure, int port)
{
    using devtools::BrowserStartFailure;
    switch (failure) {
    case BrowserStartFailure::NoBrowserAtPath: return QString::fromUtf8(kNoBrowserFoundMessage);
    case BrowserStartFailure::NotStarted: return QString::fromUtf8(kBrowserNotStartedMessage);
    case BrowserStartFailure::ExitedAtStart: return QString::fromUtf8(kBrowserExitedMessage);
    case BrowserStartFailure::PortNotDevTools: return QString::fromUtf8(kPortNotDevToolsMessage).arg(port);
    case BrowserStartFailure::NoPage:
        return QString::fromUtf8(kNoPageMessage) + QStringLiteral("（") + QString::fromUtf8(kBrowserNoAnswerReason) +
               QStringLiteral("）");
    // An empty text makes ShowInitialisation skip the message box, so a stopped initialisation
    // ends silently.
    case BrowserStartFailure::None:
    case BrowserStartFailure::Stopped: break;
    }
    return {};
}

void ShowBrowserStatus(MainWindow& window, const QString& status)
{
    // Stored before the refresh, because the status line takes its text from the state.
    window.State().browserStatus = status.toStdString();
    if (auto* line = window.findChild<ProgressStatusLine*>())
        line->Refresh();
}

// Searches for the browser on a worker while "获取" is disabled; the path found goes into the box
// when `onlyIntoEmptyBox` allows it then.
void SearchBrowserPath(MainWindow& window, const devtools::ChromeSearchRoots& roots, bool onlyIntoEmptyBox)
{
    ApplicationState& state = window.State();
    // The handle below is overwritten by a new search, so a running one must keep it.
    if (platform::IsWorkerRunning(state.browserPathWorker))
        return;
    QPushButton* button = window.findChild<QPushButton*>(QStringLiteral("按钮3"));
    button->setEnabled(false);
    // A QPointer turns null when the window is destroyed, unlike a captured reference.
    const QPointer<QObject> shown(&window);
    state.browserPathWorker = platform::StartWorker([shown, roots, onlyIntoEmptyBox] {
        const QString found = QString::fromStdString(devtools::FindChromePath(roots));
        platform::ReportToWindowThread(shown, [shown, found, onlyIntoEmptyBox] {
            auto* window = static_cast<MainWindow*>(shown.data());
            window->findChild<QPushButton*>(QStringLiteral("按钮3"))->setEnabled(true);
            // The box is read again now, since the user may have typed a path during the search.
            // Without `onlyIntoEmptyBox` the result replaces the text even when nothing was found.
            if (!onlyIntoEmptyBox || window->ChromePathBox()->text().isEmpty())
                window->ChromePathBox()->setText(found);
        });
    });
    // Without a worker no report will come, so the button is enabled again here.
    if (!state.browserPathWorker)
        button->setEnabled(true);
}

// Window's thread: the initialisation's worker has ended with `processId` (0: no browser).
void ShowInitialisation(MainWindow& window, int processId, const devtools::BrowserStartReport& report, int port)
{
    ApplicationState& state = window.State();
    state.browserReady = processId != 0;
    // Only a success clears this; after a failed attempt the region lookups stay skipped.
    if (processId != 0)
        state.browserGone = false;
    window.findChild<QPushButton*>(QStringLiteral("按钮1"))->setEnabled(true);
    const QString message = FailureMessage(report.failure, port);
    if (processId != 0)
        ShowBrowserStatus(window, QString::fromUtf8(kBrowserReadyStatus).arg(port));
    else
        ShowBrowserStatus(window, report.failure == devtools::BrowserStartFailure::Stopped
                                      ? QString()
                                      : QString::fromUtf8(kBrowserFailedStatus).arg(port).arg(message));
    // Comes last, so the button and the status are already settled when the message appears.
    if (!message.isEmpty())
        platform::Dialogs().ShowMessage(&window, message, platform::MessageIcon::Error, platform::MessageButtons::Ok);
}

}  // namespace

void FillBrowserPath(MainWindow& window, const devtools::ChromeSearchRoots& roots)
{
    SearchBrowserPath(window, roots, false);
}

void FillEmptyBrowserPath(MainWindow& window, const devtools::ChromeSearchRoots& roots)
{
    // Spares a needless search; the box is tested once more when the result arrives.
    if (window.ChromePathBox()->text().isEmpty())
        SearchBrowserPath(window, roots, true);
}

void InitialiseBrowserFromWindow(MainWindow& window)
{
    ApplicationState& state = window.State();
    if (platform::IsWorkerRunning(state.browserSetupWorker))
        return;
    QPushButton* button = window.findChild<QPushButton*>(QStringLiteral("按钮1"));
    button->setEnabled(false);
    const platform::AppConfig config = platform::LoadAppConfig();
    // Told once per run of the program, however often the button is pressed.
    if (!config.devToolsPortProblem.empty() && !state.portProblemTold) {
        state.portProblemTold = true;
        platform::Dialogs().ShowMessage(&window, QString::fromStdString(config.devToolsPortProblem),
                                        platform::MessageIcon::Warning, platform::MessageButtons::Ok);
    }
    // Until the worker says how it went, the lookups wait for a browser that may be another one.
    state.browserReady = false;
    const QPointer<QObject> shown(&window);
    // The worker uses the session inside the window's state directly, so that state must outlive
    // the worker.
    devtools::PageSession* session = &state.browser;
    const int port = config.devToolsPort;
    // The path box is read here, on the window's thread, so later edits do not affect this start.
    state.browserSetupWorker = platform::StartWorker([shown, session, port, config,
                                                      chromePath = window.ChromePathBox()->text().toStdString(),
                                                      runDirectory = platform::Folders().base] {
        const auto step = [shown](devtools::BrowserStartStep what) {
            // Every step other than Starting is shown as connecting.
            const char* status = what == devtools::BrowserStartStep::Starting ? kBrowserStartingStatus
                                                                               : kBrowserConnectingStatus;
            platform::ReportToWindowThread(shown, [shown, status] {
                ShowBrowserStatus(*static_cast<MainWindow*>(shown.data()), QString::fromUtf8(status));
            });
        };
        devtools::BrowserStartReport report;
        const int processId = devtools::InitialiseBrowser(*session, chromePath, port, runDirectory,
                                                          config.extraBrowserArguments, &report, step);
        platform::ReportToWindowThread(shown, [shown, processId, report, port] {
            ShowInitialisation(*static_cast<MainWindow*>(shown.data()), processId, report, port);
        });
    });
    // Takes the same path as a failure reported by the worker, so the button and status recover
    // too.
    if (!state.browserSetupWorker)
        ShowInitialisation(window, 0, {devtools::BrowserStartFailure::NotStarted, "no worker thread"}, port);
}

void StopBrowserSetup(MainWindow& window)
{
    ApplicationState& state = window.State();
    platform::StopWorker(state.browserSetupWorker);
    platform::StopWorker(state.browserPathWorker);
}

}  // namespace korvex::app
