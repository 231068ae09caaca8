// Draws the statistics view over the comments of the sample service's first videos, as a
// collection would have listed them, and saves it as a PNG for the README.
//
//   QT_QPA_PLATFORM=offscreen TZ=Asia/Shanghai korvex_statistics_screenshot docs/statistics-view.png

#include "app/ApplicationState.h"
#include "app/MainWindow.h"
#include "app/ReportList.h"
#include "app/StatisticsView.h"
#include "app/engine/TimestampFormatter.h"
#include "tools/sampleservice/SampleData.h"

#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: korvex_statistics_screenshot FILE.png\n", stderr);
        return 2;
    }
    korvex::app::ApplicationState state;
    korvex::app::MainWindow window(state);
    std::vector<std::vector<std::string>> rows;
    for (int video = 7001; video <= 7012; ++video) {
        const std::string id = std::to_string(video);
        for (const auto& comment : korvex::sampleservice::VideoComments(id)) {
            const std::string secUid = comment.secUid.value_or("");
            const std::string time =
                comment.createTime ? korvex::engine::TimestampFormatter(std::to_string(*comment.createTime) + "000")
                                   : std::string();
            rows.push_back({std::to_string(rows.size() + 1), comment.nickname.value_or(""), comment.uid.value_or(""),
                            korvex::sampleservice::RegionFor(secUid), secUid, comment.text.value_or(""), time, id});
        }
    }
    window.CommentList()->AppendRows(rows);
    korvex::app::StatisticsView view(window);
    view.resize(900, 760);
    view.show();
    QApplication::processEvents();
    view.Refresh();
    // The whole view, its choice of rows and its figures above the charts included.
    if (!view.grab().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
