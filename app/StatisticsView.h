#pragma once

#include "app/stats/CommentTally.h"

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <string>
#include <vector>

class QChart;
class QComboBox;
class QLabel;

namespace korvex::app {

class MainWindow;

// "统计图表": where the comment list's commenters are and when they wrote, as two charts — comments
// per region (the largest kNamedRegions named, the rest as "其他", then "未知" and the failed
// lookups apart) and comments over time (per hour when the comments span less than three days, per
// day otherwise) — over all rows or one video's rows, as chosen in the view. It follows the list:
// a change is shown at most every kMinRefreshMs, or four times as long as the last count took, so
// that a list of a million rows leaves the window's thread free most of the time. A row still being
// filled (nothing but its number, user and uid) is not counted yet. The window's thread only.
class StatisticsView : public QWidget {
    Q_OBJECT

public:
    static constexpr std::size_t kNamedRegions = 10;
    static constexpr int kMinRefreshMs = 300;

    // A window of its own, owned by `window`.
    explicit StatisticsView(MainWindow& window);

    // What a chart shows, read back from it: a bar's or a point's name and value, in table order.
    struct Shown {
        QString name;
        double value = 0;
    };
    std::vector<Shown> RegionBars() const;
    std::vector<Shown> TimePoints() const;
    // The figures the charts were drawn from.
    const stats::CommentTally& Tally() const { return tally_; }
    // Counts the chosen rows and redraws now.
    void Refresh();
    // The two charts as a PNG file; false when it cannot be written.
    bool SaveImage(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildCharts();
    void ListChanged();
    void DrawRegions();
    void DrawTimes();
    void AddVideoChoices(const std::vector<std::string>& videoIds);
    void AskAndSave();

    MainWindow& window_;
    QComboBox* scope_ = nullptr;
    QLabel* summary_ = nullptr;
    QWidget* charts_ = nullptr;
    QChart* regionChart_ = nullptr;
    QChart* timeChart_ = nullptr;
    stats::CommentTally tally_;
    QTimer refreshTimer_;
    QElapsedTimer sinceRefresh_;
    qint64 lastRefreshMs_ = 0;
    bool stale_ = true;
};

// Shows the statistics view of the window, making it the first time.
void ShowStatistics(MainWindow& window);

}  // namespace korvex::app
