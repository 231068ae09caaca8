#pragma once

class QCoreApplication;

namespace korvex::platform {

// Installs Qt's own Chinese texts (the standard buttons, the file dialogs and their questions) into
// `application`, whatever the system's locale: every other text of the program is Chinese, so what
// Qt draws for it must be too. The translation lives as long as the application. False when Qt's
// translation file is not installed; Qt's English texts then stay.
bool InstallQtTranslations(QCoreApplication& application);

}  // namespace korvex::platform
