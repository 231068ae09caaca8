/*
 * Stands in for the program's dialog service while an instance lives: each call is recorded and
 * returns a prepared answer at once, without opening a window.
 */
#include "ScriptedDialogs.h"

namespace korvex::test {

ScriptedDialogs::ScriptedDialogs()
{
    platform::SetDialogs(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    platform::SetDialogs(nullptr);
}

platform::MessageAnswer ScriptedDialogs::ShowMessage(QWidget*, const QString& text, platform::MessageIcon icon,
                                                     platform::MessageButtons buttons)
{
    messages.push_back({text, icon, buttons});
    // An empty script answers Ok; otherwise each message uses up one answer, so after {Cancel} the
    // second message gets Ok.
    if (answers.empty())
        return platform::MessageAnswer::Ok;
    const platform::MessageAnswer answer = answers.front();
    answers.pop_front();
    return answer;
}

QString ScriptedDialogs::AskOpenFile(QWidget*, const QString& filter)
{
    fileFilters << filter;
    return fileToOpen;
}

QString ScriptedDialogs::AskSaveFile(QWidget*, const QString& filter)
{
    fileFilters << filter;
    return fileToSave;
}

void ScriptedDialogs::OpenAddress(const QString& address)
{
    openedAddresses << address;
}

}  // namespace korvex::test
