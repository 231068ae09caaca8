// Restoring the comment list from the journal after a crash: opening the file, reading the rows of
// the session that ended uncleanly, and showing them in the list (window offscreen). Writing them
// first, a page of 20 per commit as a collection does, is timed too.
//
//   QT_QPA_PLATFORM=offscreen bench_journal [rows]

#include "app/ApplicationState.h"
#include "app/MainWindow.h"
#include "app/ReportList.h"
#include "app/journal/Journal.h"
#include "bench/support/SampleComments.h"

#include <QApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using korvex::journal::CommentRecord;
using korvex::journal::Journal;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Builds a record from row i alone, so every run writes the same data. A thousand consecutive
// comments share a first field, as i = 2500 gives "73012", and the last field grows by one per
// comment.
CommentRecord MakeComment(int i)
{
    const std::vector<std::string> row = korvex::bench::SampleCommentRow(i);
    return {"7301" + std::to_string(i / 1000), row[0], row[1], row[2], row[3], row[4], row[5], row[6], 1710000000 + i};
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const int rowCount = argc > 1 ? std::atoi(argv[1]) : 100'000;
    QTemporaryDir folder;
    const std::string file = folder.filePath("journal.sqlite3").toStdString();

    auto start = Clock::now();
    {
        korvex::journal::JournalOpening opening = Journal::Open(file, 1000);
        if (!opening.journal) {
            std::fprintf(stderr, "%s\n", opening.problem.c_str());
            return 1;
        }
        for (int i = 0; i < rowCount; ++i) {
            opening.journal->AddComment(MakeComment(i));
            // Commits after i = 19, 39 and so on. With 45 rows that makes two commits of 20, and
            // the last 5 wait for the commit after the loop.
            if (i % 20 == 19)
                opening.journal->Commit();
        }
        // The block then ends and destroys the journal with no explicit call to end the session,
        // before the same file is opened again. The writing time includes that destruction.
        opening.journal->Commit();
    }
    const double writing = Seconds(start);

    korvex::app::ApplicationState state;
    korvex::app::MainWindow window(state);
    // Restarted only now, so that building the window counts neither as writing nor as restoring.
    start = Clock::now();
    korvex::journal::JournalOpening opening = Journal::Open(file, 2000);
    const korvex::journal::RestorableSession restorable = opening.journal->Restorable();
    const double reading = Seconds(start);
    std::vector<std::vector<std::string>> rows;
    rows.reserve(restorable.comments.size());
    int number = 0;
    // The rows are numbered afresh from 1, and the fields follow the column order of the list.
    for (const CommentRecord& c : restorable.comments)
        rows.push_back({std::to_string(++number), c.nickname, c.uid, c.region, c.secUid, c.text, c.time});
    window.CommentList()->AppendRows(rows);
    // Handles the events that the new rows have posted before the clock is read, so the figure is
    // not just the time of the append.
    QCoreApplication::processEvents();
    const double restoring = Seconds(start);

    std::printf("%d comments\n", rowCount);
    std::printf("  written to the journal, a commit per 20: %.2f s (%.1f us per comment)\n", writing,
                writing * 1e6 / rowCount);
    // Both times run from the same start, so the second contains the first: 0.40 s and 0.55 s mean
    // 0.15 s for showing the rows.
    std::printf("  restored: read from the journal %.2f s, shown in the list %.2f s in all (%d rows)\n", reading,
                restoring, window.CommentList()->RowCount());
    return 0;
}
