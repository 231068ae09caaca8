#include "app/BrowserSetup.h"

#include "app/MainWindow.h"
#include "app/ProgressStatusLine.h"
#include "app/WindowTexts.h"
#include "devtools/session/BrowserStartup.h"
#include "platform/core/AppConfig.h"
#include "platform/core/ProgramFolders.h"
#include "platform/qt/Dialogs.h"

#include <QLineEdit>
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
    case BrowserStartFailure::None:
    case BrowserStartFailure::Stopped: break;
    }
    return {};
}

}  // namespace

void FillBrowserPath(MainWindow& window, const devtools::ChromeSearchRoots& roots)
{
    window.ChromePathBox()->setText(QString::fromStdString(devtools::FindChromePath(roots)));
}

void FillEmptyBrowserPath(MainWindow& window, const devtools::ChromeSearchRoots& roots)
{
    if (window.ChromePathBox()->text().isEmpty())
        FillBrowserPath(window, roots);
}

void InitialiseBrowserFromWindow(MainWindow& window)
{
    ApplicationState& state = window.State();
    QPushButton* button = window.findChild<QPushButton*>(QStringLiteral("按钮1"));
    button->setEnabled(false);
    const platform::AppConfig config = platform::LoadAppConfig();
    if (!config.devToolsPortProblem.empty() && !state.portProblemTold) {
        state.portProblemTold = true;
        platform::Dialogs().ShowMessage(&window, QString::fromStdString(config.devToolsPortProblem),
                                        platform::MessageIcon::Warning, platform::MessageButtons::Ok);
    }
    const auto show = [&](const QString& status) {
        state.browserStatus = status.toStdString();
        if (auto* line = window.findChild<ProgressStatusLine*>())
            line->Refresh();
    };
    const auto step = [&](devtools::BrowserStartStep what) {
        show(QString::fromUtf8(what == devtools::BrowserStartStep::Starting ? kBrowserStartingStatus
                                                                             : kBrowserConnectingStatus));
    };
    devtools::BrowserStartReport report;
    const int processId =
        devtools::InitialiseBrowser(state.browser, window.ChromePathBox()->text().toStdString(), config.devToolsPort,
                                    platform::Folders().base, config.extraBrowserArguments, &report, step);
    state.browserReady = processId != 0;
    if (processId != 0)
        state.browserGone = false;
    button->setEnabled(true);
    const QString message = FailureMessage(report.failure, config.devToolsPort);
    if (processId != 0)
        show(QString::fromUtf8(kBrowserReadyStatus).arg(config.devToolsPort));
    else
        show(report.failure == devtools::BrowserStartFailure::Stopped
                 ? QString()
                 : QString::fromUtf8(kBrowserFailedStatus).arg(config.devToolsPort).arg(message));
    if (!message.isEmpty())
        platform::Dialogs().ShowMessage(&window, message, platform::MessageIcon::Error, platform::MessageButtons::Ok);
}

}  // namespace korvex::app
