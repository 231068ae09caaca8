#pragma once

#include <QString>

class QWidget;

namespace korvex::platform {

enum class MessageIcon { None, Information, Warning, Error };
enum class MessageButtons { Ok, OkCancel };
enum class MessageAnswer { Ok, Cancel };

// Message boxes, file dialogs and opening a web page go through this interface so that tests can answer them.
// Filters are written "description|pattern", as in "文本文件（*.txt）|*.txt".
class DialogService {
public:
    virtual ~DialogService() = default;
    virtual MessageAnswer ShowMessage(QWidget* parent, const QString& text, MessageIcon icon, MessageButtons buttons) = 0;
    // The chosen file, or an empty text when the user cancels.
    virtual QString AskOpenFile(QWidget* parent, const QString& filter) = 0;
    virtual QString AskSaveFile(QWidget* parent, const QString& filter) = 0;
    // Opens a web address in the user's default browser.
    virtual void OpenAddress(const QString& address) = 0;
};

// The dialogs in use: the real ones unless a test has put its own in place.
DialogService& Dialogs();

// Puts `service` in place of the real dialogs; nullptr restores them. The caller keeps ownership.
void SetDialogs(DialogService* service);

// "文本文件（*.txt）|*.txt" → "文本文件（*.txt） (*.txt)", the form Qt's file dialogs take.
QString ToQtFileFilter(const QString& filter);

}  // namespace korvex::platform
