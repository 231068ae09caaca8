/*
 * Turns the lines of a chosen text file into rows of the video list, recording each new row in the
 * journal under its row key and committing once at the end. Cancelling the file dialog changes
 * nothing.
 */
#include "app/VideoIdImport.h"

#include "app/MainWindow.h"
#include "app/ReportList.h"
#include "app/WindowTexts.h"
#include "app/engine/UserTextFile.h"
#include "platform/qt/Dialogs.h"

#include <QFile>

#include <string>
#include <vector>

namespace korvex::app {

void ImportVideoIds(MainWindow& window)
{
    ReportList* videoList = window.VideoList();
    const QString path = platform::Dialogs().AskOpenFile(videoList->window(), QString::fromUtf8(kImportFileFilter));
    if (path.isEmpty())
        return;
    const std::vector<std::string> lines =
        engine::ReadUserTextLines(QFile::encodeName(path).toStdString()).value_or(std::vector<std::string>());
    for (const std::string& line : lines) {
        // An id the list holds already, from the file or before it, is listed once.
        if (!line.empty() && videoList->HoldsCell(2, line))
            continue;
        // An empty line is not checked for duplicates and gets a row of its own. RowCount is read
        // after the insertion, so with 3 rows before, the new one is numbered 4.
        const int row = videoList->InsertRow();
        const QString number = QString::number(videoList->RowCount());
        videoList->SetCell(row, 0, number);
        videoList->SetCell(row, 1, number);
        videoList->SetCell(row, 2, QString::fromStdString(line));
        videoList->SetCell(row, 3, QString::fromUtf8(kImportedStatus));
        window.State().journal.AddVideoRow(videoList->RowKey(row), {line, number.toStdString(), kImportedStatus, {}});
    }
    // One commit after the loop makes the whole import durable and shows the journal's problem, if
    // there is one.
    window.State().journal.Commit(&window);
}

}  // namespace korvex::app
