/*
 * Starts the program either as a command-line batch run, which returns before a QApplication is
 * made here, or as a window. The window path opens the journal, builds and connects the window,
 * offers the restore once it is shown, and then runs the event loop until the user quits.
 */
#include "app/ApplicationState.h"
#include "app/BrowserSetup.h"
#include "app/JournalRestore.h"
#include "app/MainWindow.h"
#include "app/WindowTheme.h"
#include "app/Workflows.h"
#include "app/batch/BatchMain.h"
#include "app/batch/BatchOptions.h"
#include "app/journal/Journal.h"
#include "devtools/cdp/Automation.h"
#include "platform/core/LogStartup.h"
#include "platform/core/Worker.h"
#include "platform/qt/QtTranslations.h"
#include "platform/qt/UserFolders.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    korvex::platform::UseUserFoldersWhenInstalled();
    korvex::platform::InitLoggingFromConfig();
    if (korvex::batch::WantsCommandLine(argc, argv))
        return korvex::batch::BatchMain(argc, argv);
    QApplication application(argc, argv);
    korvex::platform::InstallQtTranslations(application);

    korvex::devtools::AutomationSettings automation;
    automation.debuggerOff = true;
    korvex::devtools::InitAutomation(automation);

    // Declared before the window that uses it, so it is destroyed after it.
    korvex::app::ApplicationState state;
    state.journal.Open(korvex::journal::ProgramJournalFile());
    korvex::app::MainWindow window(state);
    korvex::app::FillEmptyBrowserPath(window);
    korvex::app::ConnectWorkflows(window);
    korvex::app::ApplyWindowTheme(application);
    window.show();
    korvex::app::OfferRestore(window);

    const int result = application.exec();
    // Workers end at their next wait; the browser the program started keeps running.
    korvex::platform::StopAllWorkers();
    // A crash or kill never gets here, so the session stays marked as not cleanly ended and can be
    // restored.
    state.journal.CloseCleanly();
    return result;
}
