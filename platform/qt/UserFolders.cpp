#include "platform/qt/UserFolders.h"

#include "platform/core/ProgramFolders.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace korvex::platform {

void UseUserFoldersWhenInstalled()
{
    // The standard places are named after the application, which a program started under another
    // file name would otherwise change.
    QCoreApplication::setApplicationName(QStringLiteral("korvex"));
    const QString settings = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    SetUserFolders(settings.toStdString(), data.toStdString());
}

}  // namespace korvex::platform
