/*
 * Counts the comment list's rows into a tally and draws it as a region chart and a time chart.
 * List signals reach ListChanged, which marks the view stale and, while it is visible, sets a
 * single-shot timer for Refresh; showing the view or saving an image refreshes it first if it is
 * stale. Refresh replaces the tally, adds newly seen videos to the choices and has both charts
 * rebuilt from that tally. RegionBars and TimePoints read their values back from the chart
 * objects, so they depend on the order and label format the drawing methods use.
 */
#include "app/StatisticsView.h"

#include "app/MainWindow.h"
#include "app/ReportList.h"
#include "app/workbook/ExportFilter.h"
#include "platform/qt/Dialogs.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <unordered_set>

namespace korvex::app {

namespace {

constexpr int kSecUidColumn = 4;
// The cells a count reads of each row, in this order.
constexpr std::array<int, 5> kReadColumns = {static_cast<int>(kCommentRegionColumn), kSecUidColumn,
                                             static_cast<int>(kCommentTextColumn), static_cast<int>(kCommentTimeColumn),
                                             static_cast<int>(kCommentVideoIdCell)};
constexpr const char* kImageFilter = "PNG 图片（*.png）|*.png";

QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QString Text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// A bucket's wall-clock start as the chart's time axis, which shows local time, gives it back.
QDateTime AxisTime(long long wallClockSeconds)
{
    // Division truncates toward zero, so a negative time with a remainder needs one day less. For
    // -1 the quotient is 0, the day becomes -1 and the seconds 86399, which is 23:59:59 on
    // 1969-12-31.
    const long long day = wallClockSeconds / 86400 - (wallClockSeconds % 86400 < 0 ? 1 : 0);
    const long long seconds = wallClockSeconds - day * 86400;
    // The date and time are taken as local time, so the axis shows the same clock reading in
    // whatever time zone the machine is: 90000 becomes 1970-01-02 01:00 local.
    return QDateTime(QDate(1970, 1, 1).addDays(day), QTime(0, 0).addSecs(static_cast<int>(seconds)));
}

QChart* NewChart(const char* title)
{
    auto* chart = new QChart;
    chart->setTitle(Text(title));
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    return chart;
}

}  // namespace

StatisticsView::StatisticsView(MainWindow& window) : QWidget(&window, Qt::Window), window_(window)
{
    setObjectName(QStringLiteral("StatisticsView"));
    setWindowTitle(Text("评论统计"));
    resize(900, 720);

    scope_ = new QComboBox(this);
    scope_->setObjectName(Text("统计范围"));
    // The empty data string is what Refresh reads as no restriction to one video. This entry has
    // to stay at index 0, since AddVideoChoices looks for video ids from index 1 on.
    scope_->addItem(Text("全部评论"), QString());
    summary_ = new QLabel(this);
    auto* save = new QPushButton(Text("保存为图片"), this);
    save->setObjectName(Text("按钮_保存统计图"));
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(Text("范围："), this));
    top->addWidget(scope_);
    top->addWidget(summary_, 1);
    top->addWidget(save);

    // Creates charts_, which the layout below takes in, so it has to run first.
    BuildCharts();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(charts_, 1);

    refreshTimer_.setSingleShot(true);
    connect(&refreshTimer_, &QTimer::timeout, this, &StatisticsView::Refresh);
    // A new choice is counted at once, without the waiting time that changes of the list go
    // through.
    connect(scope_, &QComboBox::currentIndexChanged, this, &StatisticsView::Refresh);
    connect(save, &QPushButton::clicked, this, &StatisticsView::AskAndSave);
    const QAbstractItemModel* rows = window_.CommentList()->model();
    connect(rows, &QAbstractItemModel::rowsInserted, this, &StatisticsView::ListChanged);
    connect(rows, &QAbstractItemModel::dataChanged, this, &StatisticsView::ListChanged);
    connect(rows, &QAbstractItemModel::modelReset, this, &StatisticsView::ListChanged);
}

void StatisticsView::BuildCharts()
{
    // Both chart views sit in this one widget so that SaveImage can grab them as a single picture,
    // without the row of controls above.
    charts_ = new QWidget(this);
    charts_->setObjectName(QStringLiteral("charts"));
    regionChart_ = NewChart("评论者地区");
    timeChart_ = NewChart("评论时间");
    auto* layout = new QVBoxLayout(charts_);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QChart* chart : {regionChart_, timeChart_}) {
        auto* view = new QChartView(chart, charts_);
        view->setRenderHint(QPainter::Antialiasing);
        layout->addWidget(view, 1);
    }
}

// Changes that came while the view was hidden only set stale_, so the count is made up for here.
// stale_ starts as true, which makes the first showing draw the charts.
void StatisticsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (stale_)
        Refresh();
}

void StatisticsView::ListChanged()
{
    stale_ = true;
    // A timer already running covers this change too, since Refresh reads the whole list when it
    // fires. Restarting it on each change would let a steady stream of new rows put the refresh
    // off again and again.
    if (!isVisible() || refreshTimer_.isActive())
        return;
    // A count of a long list takes its time: the next waits four times as long, so the window's
    // thread stays free for the rest.
    const qint64 interval = std::max<qint64>(kMinRefreshMs, 4 * lastRefreshMs_);
    // Before the first refresh the interval counts as passed, so the wait is 0. Later, a refresh
    // that took 200 ms gives an interval of 800 ms: a change 500 ms after it waits 300 ms more,
    // one after 900 ms does not wait. A refresh of 20 ms gives 80, which is raised to
    // kMinRefreshMs.
    const qint64 since = sinceRefresh_.isValid() ? sinceRefresh_.elapsed() : interval;
    refreshTimer_.start(static_cast<int>(std::max<qint64>(0, interval - since)));
}

void StatisticsView::Refresh()
{
    QElapsedTimer took;
    took.start();
    // Refresh is also called directly, by a new choice or by SaveImage. A waiting timer would then
    // only repeat the same count.
    refreshTimer_.stop();
    stale_ = false;

    const ReportList* list = window_.CommentList();
    const FailedRegionRows& failed = window_.State().failedRegions;
    const std::string chosen = scope_->currentData().toString().toStdString();
    tally_ = {};
    std::vector<std::string> videoIds;
    std::string lastVideo;
    std::vector<std::string_view> cells;
    const int rowCount = list->RowCount();
    for (int row = 0; row < rowCount; ++row) {
        list->ReadCells(row, kReadColumns, cells);
        const std::string_view region = cells[0];
        const std::string_view video = cells[4];
        // Rows of one video follow each other: a new id is looked at once per run of rows.
        if (video != lastVideo) {
            lastVideo = video;
            // Ids are gathered before the choice is applied, so videos other than the chosen one
            // are still found. Rows in the order A, A, B, A give A, B, A here; AddVideoChoices
            // drops the repeat.
            videoIds.push_back(lastVideo);
        }
        if (!chosen.empty() && video != chosen)
            continue;
        if (region.empty() && cells[1].empty() && cells[2].empty() && cells[3].empty())
            continue;
        // The same rule as in ExportSnapshot: a failed lookup counts only while the row has no
        // region.
        tally_.Add(region, cells[3], region.empty() && failed.Holds(list->RowKey(row)));
    }
    AddVideoChoices(videoIds);
    DrawRegions();
    DrawTimes();

    const stats::TimeTable times = tally_.times.OverTime();
    QString summary = Text("共 %1 条评论").arg(tally_.Comments());
    if (tally_.regions.Failed() > 0)
        summary += Text(" · 地区查询失败 %1 条").arg(tally_.regions.Failed());
    if (tally_.times.Undated() > 0)
        summary += Text(" · 无发布时间 %1 条").arg(tally_.times.Undated());
    if (tally_.times.Dated() > 0)
        summary += times.step == stats::TimeStep::Hour ? Text(" · 时间按小时") : Text(" · 时间按天");
    summary_->setText(summary);

    // The time includes drawing the charts, not just counting. The clock for the next interval
    // starts at the end of the refresh, so the pause ListChanged works out lies wholly between two
    // refreshes.
    lastRefreshMs_ = took.elapsed();
    sinceRefresh_.start();
}

// Choices are only added, so the current choice keeps its place.
void StatisticsView::AddVideoChoices(const std::vector<std::string>& videoIds)
{
    std::unordered_set<std::string> known;
    for (int i = 1; i < scope_->count(); ++i)
        known.insert(scope_->itemData(i).toString().toStdString());
    // A change of the current index would call Refresh, which is the caller of this method, so the
    // box's signals are held back while items are added.
    const QSignalBlocker quiet(scope_);
    for (const std::string& id : videoIds) {
        // The insertion reports true only for an id not seen before, which rules out both existing
        // choices and repeats within videoIds.
        if (!id.empty() && known.insert(id).second)
            scope_->addItem(Text("视频 ") + Text(id), Text(id));
    }
}

void StatisticsView::DrawRegions()
{
    // Deletes the old series and their bar sets; the axes are not part of that and are removed
    // separately below.
    regionChart_->removeAllSeries();
    // A removed axis is the caller's again.
    for (QAbstractAxis* axis : regionChart_->axes()) {
        regionChart_->removeAxis(axis);
        delete axis;
    }
    const std::vector<stats::RegionRow> table = tally_.regions.Table(kNamedRegions);
    auto* bars = new QBarSet(Text("评论数"));
    auto* names = new QBarCategoryAxis;
    // The first category of a horizontal bar chart is drawn at the bottom: the largest goes last.
    qreal largest = 0;
    for (auto row = table.rbegin(); row != table.rend(); ++row) {
        // A share of 0.125 becomes "（12.5%）" after the name. RegionBars cuts the label at its last
        // "（", so the two have to change together.
        names->append(QStringLiteral("%1（%2%）").arg(Text(row->name)).arg(row->share * 100, 0, 'f', 1));
        bars->append(static_cast<qreal>(row->comments));
        largest = std::max(largest, static_cast<qreal>(row->comments));
    }
    auto* series = new QHorizontalBarSeries;
    series->append(bars);
    series->setLabelsVisible(true);
    regionChart_->addSeries(series);
    // The region names are short: shown whole, the chart gives them the room.
    names->setTruncateLabels(false);
    auto* counts = new QValueAxis;
    counts->setLabelFormat(QStringLiteral("%d"));
    // The extra tenth leaves room beyond the longest bar: 40 comments give about 44 before the
    // rounding to nice numbers. With no comments the range is 0 to 1 instead of having no width.
    counts->setRange(0, std::max<qreal>(1, largest * 1.1));
    counts->applyNiceNumbers();
    // An axis can be attached to a series only once both belong to the chart, so the attaching
    // comes last.
    regionChart_->addAxis(names, Qt::AlignLeft);
    regionChart_->addAxis(counts, Qt::AlignBottom);
    series->attachAxis(names);
    series->attachAxis(counts);
}

void StatisticsView::DrawTimes()
{
    timeChart_->removeAllSeries();
    // A removed axis is the caller's again.
    for (QAbstractAxis* axis : timeChart_->axes()) {
        timeChart_->removeAxis(axis);
        delete axis;
    }
    const stats::TimeTable table = tally_.times.OverTime();
    const bool hourly = table.step == stats::TimeStep::Hour;
    timeChart_->setTitle(hourly ? Text("每小时评论数") : Text("每日评论数"));
    auto* line = new QLineSeries;
    line->setPointsVisible(true);
    qreal largest = 0;
    for (const stats::TimeBucket& bucket : table.buckets) {
        // The x value is in milliseconds since the epoch, as QDateTimeAxis expects; TimePoints
        // turns it back into a date the same way.
        line->append(static_cast<qreal>(AxisTime(bucket.start).toMSecsSinceEpoch()),
                     static_cast<qreal>(bucket.comments));
        largest = std::max(largest, static_cast<qreal>(bucket.comments));
    }
    timeChart_->addSeries(line);
    auto* when = new QDateTimeAxis;
    when->setFormat(hourly ? QStringLiteral("MM-dd HH:mm") : QStringLiteral("yyyy-MM-dd"));
    // Ticks on the buckets' starts where they fit; a single bucket gets a step either side.
    const long long step = hourly ? 3600 : 86400;
    long long first = table.buckets.empty() ? 0 : table.buckets.front().start;
    long long last = table.buckets.empty() ? step : table.buckets.back().start;
    // An hourly bucket at 7200 alone gets the range 3600 to 10800. An empty table does not come in
    // here, as its range already runs from 0 to one step.
    if (first == last) {
        first -= step;
        last += step;
    }
    when->setRange(AxisTime(first), AxisTime(last));
    const long long steps = (last - first) / step;
    // Four daily buckets in a row span 3 steps and get 4 ticks, one on each start. From 6 steps on
    // there are 7 ticks, so over 10 days they lie 10/6 of a day apart and mostly fall between the
    // starts.
    when->setTickCount(static_cast<int>(steps < 7 ? steps + 1 : 7));
    auto* counts = new QValueAxis;
    counts->setLabelFormat(QStringLiteral("%d"));
    counts->setRange(0, std::max<qreal>(1, largest * 1.1));
    counts->applyNiceNumbers();
    timeChart_->addAxis(when, Qt::AlignBottom);
    timeChart_->addAxis(counts, Qt::AlignLeft);
    line->attachAxis(when);
    line->attachAxis(counts);
}

std::vector<StatisticsView::Shown> StatisticsView::RegionBars() const
{
    std::vector<Shown> shown;
    const QList<QAbstractSeries*> series = regionChart_->series();
    // DrawRegions puts the category axis on the left, so it is the one vertical axis, and the cast
    // below relies on that. Before the first Refresh there is neither series nor axis, and the
    // result is empty.
    const QList<QAbstractAxis*> axes = regionChart_->axes(Qt::Vertical);
    if (series.isEmpty() || axes.isEmpty())
        return shown;
    const auto* bars = static_cast<const QHorizontalBarSeries*>(series.front());
    const QStringList names = static_cast<QBarCategoryAxis*>(axes.front())->categories();
    const QBarSet* set = bars->barSets().front();
    // Walks backwards because DrawRegions appended the table in reverse; this restores the table's
    // order.
    for (qsizetype i = set->count() - 1; i >= 0; --i) {
        QString name = i < names.size() ? names[i] : QString();
        // Cutting at the last bracket leaves one inside the region's own name alone. A label
        // without a bracket would become empty.
        name.truncate(name.lastIndexOf(QChar(u'（')));
        shown.push_back({name, set->at(i)});
    }
    return shown;
}

std::vector<StatisticsView::Shown> StatisticsView::TimePoints() const
{
    std::vector<Shown> shown;
    const QList<QAbstractSeries*> series = timeChart_->series();
    if (series.isEmpty())
        return shown;
    // Uses the step of the tally the points were drawn from, so the text format fits them.
    const bool hourly = tally_.times.OverTime().step == stats::TimeStep::Hour;
    for (const QPointF& point : static_cast<const QLineSeries*>(series.front())->points()) {
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(point.x()));
        shown.push_back({when.toString(hourly ? QStringLiteral("yyyy-MM-dd HH:00") : QStringLiteral("yyyy-MM-dd")),
                         point.y()});
    }
    return shown;
}

bool StatisticsView::SaveImage(const QString& path)
{
    // Covers a hidden view and a refresh still waiting on the timer, so the picture shows the list
    // as it is now.
    if (stale_)
        Refresh();
    return charts_->grab().save(path, "PNG");
}

void StatisticsView::AskAndSave()
{
    QString path = platform::Dialogs().AskSaveFile(this, Text(kImageFilter));
    if (path.isEmpty())
        return;
    // "chart" becomes "chart.png", while a name that already has a suffix is kept as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".png");
    if (!SaveImage(path))
        platform::Dialogs().ShowMessage(this, Text("无法保存图片：") + path, platform::MessageIcon::Error,
                                        platform::MessageButtons::Ok);
}

void ShowStatistics(MainWindow& window)
{
    // Closing the view only hides it, so a later call finds the same child again, with its chosen
    // video and last figures.
    StatisticsView* view = window.findChild<StatisticsView*>(QString(), Qt::FindDirectChildrenOnly);
    if (view == nullptr)
        view = new StatisticsView(window);
    view->show();
    view->raise();
    view->activateWindow();
}

}  // namespace korvex::app
