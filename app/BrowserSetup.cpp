#include "app/BrowserSetup.h"

#include "app/MainWindow.h"
#include "app/WindowTexts.h"
#include "devtools/session/BrowserStartup.h"
#include "platform/core/AppConfig.h"
#include "platform/core/RunDirectory.h"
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
    case BrowserStartFailure::NoPage: return QString::fromUtf8(kNoPageMessage);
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
    QPushButton* button = window.findChild<QPushButton*>(QStringLiteral("按钮1"));
    button->setEnabled(false);
    const platform::AppConfig config = platform::LoadAppConfig();
    devtools::BrowserStartReport report;
    const int processId =
        devtools::InitialiseBrowser(window.State().browser, window.ChromePathBox()->text().toStdString(),
                                    config.devToolsPort, platform::RunDirectory(), config.extraBrowserArguments, &report);
    window.State().browserReady = processId != 0;
    if (processId != 0)
        window.State().browserGone = false;
    button->setEnabled(true);
    if (const QString message = FailureMessage(report.failure, config.devToolsPort); !message.isEmpty())
        platform::Dialogs().ShowMessage(&window, message, platform::MessageIcon::Error, platform::MessageButtons::Ok);
}

}  // namespace korvex::app
