// The export of a full CommentList (window offscreen; the export's worker writes a snapshot of the
// rows while the window's thread goes on) against the time libxlsxwriter alone takes to write the
// same cells, in the same run.
//
//   QT_QPA_PLATFORM=offscreen bench_export [rows]

#include "app/ApplicationState.h"
#include "app/CommentExport.h"
#include "app/MainWindow.h"
#include "app/ReportList.h"
#include "app/workbook/CommentWorkbook.h"
#include "bench/support/PlainWorkbook.h"
#include "bench/support/SampleComments.h"
#include "platform/qt/Dialogs.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class SaveTo final : public korvex::platform::DialogService {
public:
    explicit SaveTo(QString path) : path_(std::move(path)) { korvex::platform::SetDialogs(this); }
    ~SaveTo() override { korvex::platform::SetDialogs(nullptr); }
    korvex::platform::MessageAnswer ShowMessage(QWidget*, const QString& text, korvex::platform::MessageIcon,
                                                korvex::platform::MessageButtons) override
    {
        lastMessage = text;
        return korvex::platform::MessageAnswer::Ok;
    }
    QString AskOpenFile(QWidget*, const QString&) override { return {}; }
    QString AskSaveFile(QWidget*, const QString&) override { return path_; }
    void OpenAddress(const QString&) override {}
    QString lastMessage;

private:
    QString path_;
};

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The rows are made as they are needed on both sides, so that the memory figures show the list, not
// a copy of its input. Making a row is timed on its own and taken off the writer's time.
double LibxlsxwriterAlone(const std::string& path, int rowCount, double makingRows)
{
    std::vector<std::string> row;
    const auto start = Clock::now();
    korvex::bench::WriteWithLibxlsxwriter(
        path, rowCount,
        [&row](int i) -> const std::vector<std::string>& {
            row = korvex::bench::SampleCommentRow(i);
            return row;
        },
        true);
    return Seconds(start) - makingRows;
}

// The resident memory of the process now, in MB.
long ResidentMegabytes()
{
    long pages = 0;
    long resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const int rowCount = argc > 1 ? std::atoi(argv[1]) : 100'000;

    QTemporaryDir folder;
    auto start = Clock::now();
    std::size_t made = 0;
    for (int i = 0; i < rowCount; ++i)
        made += korvex::bench::SampleCommentRow(i).size();
    const double makingRows = Seconds(start);

    korvex::app::ApplicationState state;
    korvex::app::MainWindow window(state);
    const long before = ResidentMegabytes();
    start = Clock::now();
    for (int i = 0; i < rowCount; ++i) {
        const std::vector<std::string> row = korvex::bench::SampleCommentRow(i);
        const int index = window.CommentList()->InsertRow();
        for (int c = 0; c < 7; ++c)
            window.CommentList()->SetCell(index, c, QString::fromStdString(row[static_cast<std::size_t>(c)]));
    }
    const double filling = Seconds(start) - makingRows;
    const long listMegabytes = ResidentMegabytes() - before;

    const double alone = LibxlsxwriterAlone(folder.filePath("alone.xlsx").toStdString(), rowCount, makingRows);

    // A part of the export on its own: reading the rows' cells out of a snapshot.
    start = Clock::now();
    std::size_t bytes = 0;
    {
        const korvex::app::ReportSnapshot snapshot = window.CommentList()->Snapshot();
        std::vector<std::string_view> cells;
        for (int r = 0; r < snapshot.RowCount(); ++r) {
            snapshot.Cells(r, cells);
            for (const std::string_view cell : cells)
                bytes += cell.size();
        }
    }
    const double reading = Seconds(start);
    SaveTo dialogs(folder.filePath("export.xlsx"));
    auto* exportButton = window.findChild<QPushButton*>(QStringLiteral("按钮4"));
    start = Clock::now();
    korvex::app::ExportComments(window);
    // Until the window has the export's report; the window's thread has nothing else to do here.
    while (!exportButton->isEnabled())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double exported = Seconds(start);

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%d rows (%zu cells made)\n", rowCount, made);
    std::printf("  filling CommentList cell by cell: %.2f s, %ld MB of the process for the list\n", filling,
                listMegabytes);
    std::printf("  export from CommentList: %.2f s (%s)\n", exported, dialogs.lastMessage.toStdString().c_str());
    std::printf("  libxlsxwriter alone:     %.2f s\n", alone);
    std::printf("  ratio:                   %.2f\n", exported / alone);
    std::printf("  of which, alone: reading the cells out of a snapshot %.2f s (%zu bytes)\n", reading, bytes);
    std::printf("  peak memory of the process (window with its rows, export included): %ld MB\n",
                usage.ru_maxrss / 1024);
    return 0;
}
