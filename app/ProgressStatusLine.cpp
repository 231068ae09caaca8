/*
 * A timer on the window's thread calls Refresh, which takes snapshots of the search and the
 * collection and builds one line and one window title from them. The whole line is kept in
 * fullText_, while the label itself shows only what fits. Widgets are touched only when a text has
 * changed.
 */
#include "app/ProgressStatusLine.h"

#include "app/ApplicationState.h"
#include "app/engine/ProgressText.h"

#include <QFontMetrics>
#include <QResizeEvent>

#include <chrono>
#include <string>
#include <utility>

namespace korvex::app {

namespace {

constexpr std::chrono::milliseconds kRefreshInterval{250};
constexpr const char* kBetween = "　｜　";

}  // namespace

ProgressStatusLine::ProgressStatusLine(ApplicationState& state, QString caption, QWidget* parent)
    : QLabel(parent), state_(state), caption_(std::move(caption))
{
    setObjectName(QStringLiteral("状态栏"));
    setTextFormat(Qt::PlainText);
    timer_.setInterval(kRefreshInterval);
    connect(&timer_, &QTimer::timeout, this, &ProgressStatusLine::Refresh);
    timer_.start();
}

void ProgressStatusLine::Refresh()
{
    // One time for both snapshots, so their figures belong to the same moment.
    const auto now = std::chrono::steady_clock::now();
    const engine::SearchSnapshot search = state_.searchProgress.Take(now);
    const engine::CollectionSnapshot collection =
        state_.collectionProgress.Take(now, static_cast<long long>(state_.collectionQueue.size()));

    // The search leads only when it runs alone; when both run, or neither does, the collection
    // comes first. The separator is left out while the line is empty.
    std::string line = engine::SearchLine(search);
    const std::string collectionLine = engine::CollectionLine(collection);
    // The one that runs leads; the other keeps showing how it ended.
    if (!collectionLine.empty())
        line = search.running && !collection.running ? line + (line.empty() ? "" : kBetween) + collectionLine
                                                     : collectionLine + (line.empty() ? "" : kBetween) + line;
    // The browser's initialisation, or how it ended, closes the line.
    if (!state_.browserStatus.empty())
        line += (line.empty() ? "" : kBetween) + state_.browserStatus;
    // The title has room for one: a running collection wins over a running search, and with
    // neither it stays empty and the caption stands alone.
    std::string title;
    if (collection.running)
        title = engine::CollectionTitle(collection);
    else if (search.running)
        title = engine::SearchTitle(search);

    const QString text = QString::fromStdString(line);
    if (text != fullText_) {
        fullText_ = text;
        setToolTip(fullText_);
        ShowCut();
    }
    const QString windowTitle =
        title.empty() ? caption_ : QString::fromStdString(title) + QStringLiteral(" - ") + caption_;
    if (window()->windowTitle() != windowTitle)
        window()->setWindowTitle(windowTitle);
}

void ProgressStatusLine::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // The text is unchanged but the width is not, so it has to be cut anew.
    ShowCut();
}

void ProgressStatusLine::ShowCut()
{
    // Cut from fullText_ and not from the label's own text, or a widened line could not get its
    // lost end back.
    setText(fontMetrics().elidedText(fullText_, Qt::ElideRight, contentsRect().width()));
}

}  // namespace korvex::app
