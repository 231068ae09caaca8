/*
 * Loads Qt's Chinese base texts into a translator and installs it, or logs a warning when they
 * cannot be loaded.
 */
#include "platform/qt/QtTranslations.h"

#include "platform/core/Log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace korvex::platform {

bool InstallQtTranslations(QCoreApplication& application)
{
    auto* translator = new QTranslator(&application);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
        delete translator;
        LogWarning("window", "Qt's Chinese texts (qtbase_zh_CN) are not in " + folder.toStdString() +
                                 "; standard buttons and dialogs stay in English (package qt6-translations-l10n)");
        return false;
    }
    // The application does not take ownership here; the parent given at construction keeps the
    // translator alive.
    return QCoreApplication::installTranslator(translator);
}

}  // namespace korvex::platform
