#pragma once

#include <QLabel>
#include <QString>
#include <QTimer>

namespace korvex::app {

struct ApplicationState;

// The line along the window's bottom: what the search and the collection do now, their figures,
// the time taken and the estimate of the time left, the last failure, then what the browser's
// initialisation does or how it ended; while one runs, the window's
// title leads with the short form ("采集中 45/200 · 剩余约 3 分"). It reads the trackers of `state`
// four times a second on the window's thread, so the workers pay nothing for it but a short lock
// per event. A line longer than the widget is cut with "…"; its tooltip holds it whole.
class ProgressStatusLine : public QLabel {
    Q_OBJECT

public:
    // `caption` is the window's own title, shown alone while nothing runs.
    ProgressStatusLine(ApplicationState& state, QString caption, QWidget* parent);

    // What the line says, uncut; the timer refreshes it.
    const QString& FullText() const { return fullText_; }

    // Reads the trackers now and shows what they say.
    void Refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowCut();

    ApplicationState& state_;
    QString caption_;
    QString fullText_;
    QTimer timer_;
};

}  // namespace korvex::app
