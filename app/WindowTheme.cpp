#include "app/WindowTheme.h"

#include <QApplication>
#include <QFile>

// The theme lives in a static library, so its resources are registered by hand.
static void RegisterThemeResources()
{
    Q_INIT_RESOURCE(theme);
}

namespace korvex::app {

void ApplyWindowTheme(QApplication& application)
{
    RegisterThemeResources();
    QFile theme(QStringLiteral(":/theme/korvex.qss"));
    if (theme.open(QIODevice::ReadOnly))
        application.setStyleSheet(QString::fromUtf8(theme.readAll()));
}

}  // namespace korvex::app
