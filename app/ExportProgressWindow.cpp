/*
 * Builds the export's progress window with its bar at zero; the caller sets the maximum and moves
 * it.
 */
#include "app/ExportProgressWindow.h"

#include <QProgressBar>

namespace korvex::app {

// Qt::Window gives it a frame of its own despite the parent.
ExportProgressWindow::ExportProgressWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("ExportProgressWindow"));
    setWindowTitle(QStringLiteral("正在导出，请稍候......"));
    setGeometry(50, 50, 419, 87);
    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("进度条1"));
    progressBar_->setGeometry(8, 16, 400, 24);
    progressBar_->setValue(0);
}

}  // namespace korvex::app
