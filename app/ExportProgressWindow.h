#pragma once

#include <QWidget>

class QProgressBar;

namespace korvex::app {

// The small window shown while an export runs, with its one progress bar "进度条1".
class ExportProgressWindow : public QWidget {
    Q_OBJECT

public:
    explicit ExportProgressWindow(QWidget* parent = nullptr);

    QProgressBar* ProgressBar() const { return progressBar_; }

private:
    QProgressBar* progressBar_;
};

}  // namespace korvex::app
