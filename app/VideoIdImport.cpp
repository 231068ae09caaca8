#include "app/VideoIdImport.h"

#include "app/ReportList.h"
#include "app/WindowTexts.h"
#include "dataservice/Charset.h"
#include "dataservice/Utf8Text.h"
#include "platform/core/TextLines.h"
#include "platform/qt/Dialogs.h"

#include <QFile>

namespace korvex::app {

std::string DecodeUserTextFile(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return dataservice::ValidUtf8(bytes.substr(3));
    if (dataservice::ValidUtf8(bytes) == bytes)
        return std::string(bytes);
    const dataservice::Bytes converted = dataservice::ConvertCharset(dataservice::ToBytes(bytes), "GBK", "UTF-8");
    return dataservice::ValidUtf8(dataservice::BytesAsString(converted));
}

void ImportVideoIds(ReportList* videoList)
{
    const QString path = platform::Dialogs().AskOpenFile(videoList->window(), QString::fromUtf8(kImportFileFilter));
    if (path.isEmpty())
        return;
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const std::string text = DecodeUserTextFile(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    for (const std::string& line : platform::SplitLines(text)) {
        const int row = videoList->InsertRow();
        const QString number = QString::number(videoList->RowCount());
        videoList->SetCell(row, 0, number);
        videoList->SetCell(row, 1, number);
        videoList->SetCell(row, 2, QString::fromStdString(line));
        videoList->SetCell(row, 3, QStringLiteral("导入完成"));
    }
}

}  // namespace korvex::app
