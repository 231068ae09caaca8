#include "app/BrowserSetup.h"

#include "app/MainWindow.h"
#include "devtools/launch/ChromeLocator.h"
#include "devtools/session/BrowserStartup.h"
#include "platform/core/AppConfig.h"
#include "platform/core/RunDirectory.h"

#include <QLineEdit>
#include <QPushButton>

namespace korvex::app {

void FillBrowserPath(MainWindow& window)
{
    window.ChromePathBox()->setText(QString::fromStdString(devtools::FindChromePath()));
}

void InitialiseBrowserFromWindow(MainWindow& window)
{
    QPushButton* button = window.findChild<QPushButton*>(QStringLiteral("按钮1"));
    button->setEnabled(false);
    const platform::AppConfig config = platform::LoadAppConfig();
    const int processId =
        devtools::InitialiseBrowser(window.State().browser, window.ChromePathBox()->text().toStdString(),
                                    config.devToolsPort, platform::RunDirectory(), config.extraBrowserArguments);
    window.State().browserReady = processId != 0;
    button->setEnabled(true);
}

}  // namespace korvex::app
