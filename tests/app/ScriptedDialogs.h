#pragma once

#include "platform/qt/Dialogs.h"

#include <QStringList>

#include <deque>

namespace korvex::test {

// Answers the program's dialogs from a script and records what was asked, instead of a person.
// Installed for its lifetime.
class ScriptedDialogs : public platform::DialogService {
public:
    struct Message {
        QString text;
        platform::MessageIcon icon;
        platform::MessageButtons buttons;
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;

    platform::MessageAnswer ShowMessage(QWidget* parent, const QString& text, platform::MessageIcon icon,
                                        platform::MessageButtons buttons) override;
    QString AskOpenFile(QWidget* parent, const QString& filter) override;
    QString AskSaveFile(QWidget* parent, const QString& filter) override;
    void OpenAddress(const QString& address) override;

    std::deque<platform::MessageAnswer> answers;  // for OK/Cancel boxes; Ok when empty
    QString fileToOpen;
    QString fileToSave;

    std::vector<Message> messages;
    QStringList fileFilters;
    QStringList openedAddresses;
};

}  // namespace korvex::test
