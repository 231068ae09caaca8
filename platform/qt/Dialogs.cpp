/*
 * Shows message boxes and file dialogs with Qt's widgets and opens web pages through the desktop.
 * Callers ask Dialogs() for the service in use, which SetDialogs can exchange, so a reference
 * fetched before an exchange still leads to the earlier service. Both file dialogs pass their
 * filter through ToQtFileFilter first.
 */
#include "platform/qt/Dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>
#include <QUrl>

namespace korvex::platform {

namespace {

class WidgetDialogs final : public DialogService {
public:
    MessageAnswer ShowMessage(QWidget* parent, const QString& text, MessageIcon icon, MessageButtons buttons) override
    {
        QMessageBox box(parent);
        box.setText(text);
        switch (icon) {
        case MessageIcon::None: break;
        case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
        case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
        case MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
        }
        if (buttons == MessageButtons::OkCancel)
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        else
            box.setStandardButtons(QMessageBox::Ok);
        // exec() blocks in its own event loop until the box is closed. Escape counts as Cancel
        // when that button is there; with Ok alone it counts as Ok.
        return box.exec() == QMessageBox::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
    }

    QString AskOpenFile(QWidget* parent, const QString& filter) override
    {
        return QFileDialog::getOpenFileName(parent, QString(), QString(), ToQtFileFilter(filter));
    }

    QString AskSaveFile(QWidget* parent, const QString& filter) override
    {
        return QFileDialog::getSaveFileName(parent, QString(), QString(), ToQtFileFilter(filter));
    }

    void OpenAddress(const QString& address) override { QDesktopServices::openUrl(QUrl(address)); }
};

WidgetDialogs widgetDialogs;
DialogService* current = &widgetDialogs;

}  // namespace

DialogService& Dialogs()
{
    return *current;
}

void SetDialogs(DialogService* service)
{
    current = service ? service : &widgetDialogs;
}

QString ToQtFileFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Takes the parts in pairs: "A|*.a;*.b|B|*.c" becomes "A (*.a *.b);;B (*.c)". A last
    // description without a pattern is left out, and an empty filter yields an empty text.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')');
    return filters.join(QStringLiteral(";;"));
}

}  // namespace korvex::platform
