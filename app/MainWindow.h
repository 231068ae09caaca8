#pragma once

#include "app/ApplicationState.h"

#include <QRect>
#include <QWidget>

#include <array>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace korvex::app {

class ProgressStatusLine;
class ReportList;

// The main window: every control under its given name, at its given place at the window's first
// size, which is also its smallest. Space added beyond it goes to the two lists; the strip of
// kBottomStrip pixels below them stays free for a line along the window's bottom. Handlers run on
// the window's thread and never wait there; workers reach the controls only through calls handed
// to the window's thread (WindowThread.h).
class MainWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize kFirstSize{1080, 660};
    static constexpr int kBottomStrip = 28;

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
    void StatisticsClicked();
    // A double-click on a VideoList row while the browser is ready, with the row it landed on.
    void CollectCommentsRequested(int row);
    // The window is closing: what it started for itself (the browser's initialisation) ends now.
    void Closing();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A list with its group box and the buttons along the group's top: as the window grows, the
    // group and the list take their share of the new width and all of the new height, and the
    // buttons keep their distance to the group's right edge.
    struct ListSide {
        QWidget* group = nullptr;
        QWidget* list = nullptr;
        std::vector<QWidget*> buttons;
        QRect firstGroup;
        QRect firstList;
        std::vector<QRect> firstButtons;
    };

    void BuildControls();
    void PlaceListSides();
    // Along the bottom strip, the window's width.
    void PlaceStatusLine();
    void ConnectHandlers();
    // Whether the browser is initialised; when not, says that it must be first.
    bool BrowserReadyElseTell();
    void OnStartClicked();
    void OnVideoListDoubleClicked(int row);
    void OnStopCommentsClicked();
    // Opens "设置" without waiting for it; after a save it says what waits for a new browser start.
    void OpenSettings();
    // The boxes' texts and options are saved shortly after they change, so that a crash keeps them.
    void SaveTextsWhenChanged();
    void SaveTextsNow();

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
    std::array<ListSide, 2> listSides_;
    ProgressStatusLine* statusLine_ = nullptr;
    bool textsSaved_ = false;
    QTimer* saveTimer_ = nullptr;
};

}  // namespace korvex::app
