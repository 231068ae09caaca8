#include "app/ApplicationState.h"
#include "app/MainWindow.h"
#include "app/WindowTheme.h"
#include "app/Workflows.h"
#include "platform/core/Worker.h"
#include "platform/qt/WindowThread.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    korvex::platform::RegisterWindowThread();

    korvex::app::ApplicationState state;
    korvex::app::MainWindow window(state);
    korvex::app::ConnectWorkflows(window);
    korvex::app::ApplyWindowTheme(application);
    window.show();

    const int result = application.exec();
    // Workers end at their next wait; the browser the program started keeps running.
    korvex::platform::StopAllWorkers();
    return result;
}
