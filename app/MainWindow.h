#pragma once

#include "app/ApplicationState.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace korvex::app {

class ReportList;

// The main window: every control under its given name, at its given place. Handlers run on the
// window's thread; workers reach the controls only through RunOnWindowThread.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    explicit MainWindow(ApplicationState& state, QWidget* parent = nullptr);

    ApplicationState& State() { return state_; }

    ReportList* VideoList() const { return videoList_; }
    ReportList* CommentList() const { return commentList_; }
    QLineEdit* ChromePathBox() const { return chromePath_; }
    QPlainTextEdit* KeywordBox() const { return keywords_; }
    QLineEdit* VideoPagesBox() const { return videoPages_; }
    QLineEdit* CommentPagesBox() const { return commentPages_; }
    QPlainTextEdit* ExportKeywordBox() const { return exportKeywords_; }
    QRadioButton* KeywordModeButton() const { return keywordMode_; }
    QRadioButton* PlaceModeButton() const { return placeMode_; }
    QCheckBox* ExportByTextBox() const { return exportByText_; }
    QCheckBox* ExportByRegionBox() const { return exportByRegion_; }
    QPushButton* StartButton() const { return startButton_; }

signals:
    // The workflows of the buttons and the list are connected here.
    void FindBrowserClicked();
    void InitialiseBrowserClicked();
    void StartSearchClicked();
    void ImportVideoIdsClicked();
    void ClearVideoListClicked();
    void ClearCommentListClicked();
    void StopCommentsClicked();
    void ExportClicked();
    // A double-click on a VideoList row while the browser is ready, with the row it landed on.
    void CollectCommentsRequested(int row);
    // The window is closing: waits on the window's thread must end now.
    void Closing();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void ConnectHandlers();
    // Whether the browser is initialised; when not, says that it must be first.
    bool BrowserReadyElseTell();
    void OnStartClicked();
    void OnVideoListDoubleClicked(int row);
    void OnStopCommentsClicked();

    ApplicationState& state_;
    ReportList* videoList_ = nullptr;
    ReportList* commentList_ = nullptr;
    QLineEdit* chromePath_ = nullptr;
    QPlainTextEdit* keywords_ = nullptr;
    QLineEdit* videoPages_ = nullptr;
    QLineEdit* commentPages_ = nullptr;
    QPlainTextEdit* exportKeywords_ = nullptr;
    QRadioButton* keywordMode_ = nullptr;
    QRadioButton* placeMode_ = nullptr;
    QCheckBox* exportByText_ = nullptr;
    QCheckBox* exportByRegion_ = nullptr;
    QPushButton* startButton_ = nullptr;
    bool textsSaved_ = false;
};

}  // namespace korvex::app
