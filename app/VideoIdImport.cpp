#include "app/VideoIdImport.h"

#include "app/ReportList.h"
#include "app/WindowTexts.h"
#include "dataservice/Utf8Text.h"
#include "platform/core/TextLines.h"
#include "platform/qt/Dialogs.h"

#include <QFile>

namespace korvex::app {

void ImportVideoIds(ReportList* videoList)
{
    const QString path = platform::Dialogs().AskOpenFile(videoList->window(), QString::fromUtf8(kImportFileFilter));
    if (path.isEmpty())
        return;
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const std::string text = dataservice::Utf8OrGbkToText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    for (const std::string& line : platform::SplitLines(text)) {
        const int row = videoList->InsertRow();
        const QString number = QString::number(videoList->RowCount());
        videoList->SetCell(row, 0, number);
        videoList->SetCell(row, 1, number);
        videoList->SetCell(row, 2, QString::fromStdString(line));
        videoList->SetCell(row, 3, QString::fromUtf8(kImportedStatus));
    }
}

}  // namespace korvex::app
