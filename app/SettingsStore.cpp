#include "app/SettingsStore.h"

#include "platform/core/IniFile.h"
#include "platform/core/SettingsFile.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QWidget>

#include <functional>
#include <string_view>

namespace korvex::app {

namespace {

const QString kLineBreakMark = QStringLiteral("><br><");
const QString kQuoteMark = QStringLiteral("#引号");

// A named control of the window itself: the boxes of a dialog it has open (the settings dialog's
// token among them) are no edit texts of the window.
bool OfTheWindow(QWidget* control, QWidget* window)
{
    return !control->objectName().isEmpty() && control->window() == window->window();
}

// Every named edit box of the window, one line or multi-line, with a getter and a setter.
void ForEachEditBox(QWidget* window, const std::function<void(const QString& name, QString text,
                                                              const std::function<void(const QString&)>& set)>& visit)
{
    for (QLineEdit* box : window->findChildren<QLineEdit*>()) {
        if (OfTheWindow(box, window))
            visit(box->objectName(), box->text(), [box](const QString& text) { box->setText(text); });
    }
    for (QPlainTextEdit* box : window->findChildren<QPlainTextEdit*>()) {
        if (OfTheWindow(box, window))
            visit(box->objectName(), box->toPlainText(), [box](const QString& text) { box->setPlainText(text); });
    }
}

// Every named radio button and check box of the window.
QList<QAbstractButton*> OptionButtons(QWidget* window)
{
    QList<QAbstractButton*> buttons;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (OfTheWindow(button, window) && (qobject_cast<QRadioButton*>(button) || qobject_cast<QCheckBox*>(button)))
            buttons.push_back(button);
    }
    return buttons;
}

}  // namespace

QString EscapeSettingText(const QString& text)
{
    QString escaped = text;
    escaped.replace(QStringLiteral("\r\n"), kLineBreakMark);
    escaped.replace(QLatin1Char('\n'), kLineBreakMark);
    escaped.replace(QLatin1Char('"'), kQuoteMark);
    return escaped;
}

QString UnescapeSettingText(const QString& text)
{
    QString plain = text;
    plain.replace(kLineBreakMark, QStringLiteral("\n"));
    plain.replace(kQuoteMark, QStringLiteral("\""));
    return plain;
}

void SaveEditTexts(QWidget* window)
{
    platform::IniFile ini(platform::SettingsFilePath());
    ini.Load();
    ForEachEditBox(window, [&](const QString& name, const QString& text, const auto&) {
        ini.SetValue(kEditBoxSection, name.toStdString(), EscapeSettingText(text).toStdString());
    });
    for (QAbstractButton* button : OptionButtons(window))
        ini.SetValue(kOptionSection, button->objectName().toStdString(), button->isChecked() ? "1" : "0");
    ini.Save();
}

void RestoreEditTexts(QWidget* window)
{
    platform::IniFile ini(platform::SettingsFilePath());
    ini.Load();
    ForEachEditBox(window, [&](const QString& name, const QString&, const auto& set) {
        const QString stored = QString::fromStdString(ini.Value(kEditBoxSection, name.toStdString()));
        if (!stored.isEmpty())
            set(UnescapeSettingText(stored));
    });
    // Ticked ones first: ticking a radio button unticks the others of its group.
    for (const char* ticked : {"1", "0"}) {
        for (QAbstractButton* button : OptionButtons(window)) {
            if (ini.Value(kOptionSection, button->objectName().toStdString()) == ticked)
                button->setChecked(std::string_view(ticked) == "1");
        }
    }
}

}  // namespace korvex::app
