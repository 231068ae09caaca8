#include "app/VideoSearch.h"

#include "app/MainWindow.h"
#include "app/ReportList.h"
#include "app/WindowTexts.h"
#include "app/engine/SearchJournal.h"
#include "app/engine/SearchRunLog.h"
#include "app/engine/TextToInteger.h"
#include "app/engine/VideoSearch.h"
#include "platform/core/AppConfig.h"
#include "platform/core/TextLines.h"
#include "platform/core/Worker.h"
#include "platform/qt/Dialogs.h"
#include "platform/qt/WindowThread.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <string>
#include <utility>

namespace korvex::app {

namespace {

// Shows what the search finds in the window. Runs on the search's worker, which hands every change
// to the window's thread and goes on at once; a change not yet applied when the search is stopped
// is dropped.
class VideoListFeed : public engine::SearchObserver {
public:
    explicit VideoListFeed(MainWindow& window) : window_(window) {}

    // One row with all its cells in one window call, so a clearing in between cannot split it. A
    // video the list already holds (from an earlier search or an import) is not listed again.
    void VideoFound(const engine::FoundVideo& video, const engine::SearchFigures&) override
    {
        MainWindow* window = &window_;
        platform::ReportToWindowThread(window, [window, video] {
            ReportList* list = window->VideoList();
            if (!video.id.empty() && list->HoldsCell(2, video.id))
                return;
            const int row = list->InsertRow(
                {std::to_string(list->RowCount() + 1), video.description, video.id, kSearchedStatus, video.time});
            if (video.commentCount)
                window->State().shownComments[list->RowKey(row)] = *video.commentCount;
            window->State().journal.AddVideoRow(
                list->RowKey(row), {video.id, video.description, kSearchedStatus, video.time, video.commentCount});
        });
    }

    // A stopped search has had its caption reset by the click that stopped it, and says nothing.
    void SearchEnded(const engine::SearchEnd& end, const engine::SearchFigures&) override
    {
        if (end.reason == engine::SearchEndReason::Stopped)
            return;
        if (end.reason == engine::SearchEndReason::NoPlace)
            Tell(QString::fromUtf8(kNoPlaceFoundMessage));
        MainWindow* window = &window_;
        platform::ReportToWindowThread(
            window, [window] { window->StartButton()->setText(QString::fromUtf8(kStartSearchCaption)); });
        if (end.lostPages.empty())
            return;
        std::string reasons;
        for (const engine::LostPage& lost : end.lostPages)
            reasons += (reasons.empty() ? "" : "；") + engine::LostPageText(lost);
        Tell(QString::fromUtf8(kPagesLostMessage) + QString::fromStdString(reasons));
    }

private:
    void Tell(const QString& message)
    {
        MainWindow* window = &window_;
        platform::ReportToWindowThread(window, [window, message] {
            platform::Dialogs().ShowMessage(window, message, platform::MessageIcon::Error, platform::MessageButtons::Ok);
        });
    }

    MainWindow& window_;
};

}  // namespace

void ToggleVideoSearch(MainWindow& window)
{
    QPushButton* button = window.StartButton();
    if (button->text() != QString::fromUtf8(kStartSearchCaption)) {
        button->setText(QString::fromUtf8(kStartSearchCaption));
        platform::StopWorker(window.State().searchWorker);
        return;
    }
    button->setText(QString::fromUtf8(kStopSearchCaption));
    engine::SearchInputs inputs;
    inputs.keywords = platform::SplitLines(window.KeywordBox()->toPlainText().toStdString());
    inputs.mode = window.KeywordModeButton()->isChecked() ? engine::SearchMode::Keyword : engine::SearchMode::Place;
    inputs.pages = engine::TextToInteger(window.VideoPagesBox()->text().toStdString());
    window.State().searchWorker = platform::StartWorker([&window, inputs = std::move(inputs)] {
        // The log before the window: an end line is written while a message waits for the user.
        engine::SearchRunLog log(inputs.mode);
        engine::SearchJournal journal(window.State().journal.Get(), inputs.mode, inputs.pages,
                                      JournalProblemTeller(window));
        VideoListFeed feed(window);
        engine::SearchFanOut observers({&window.State().searchProgress, &log, &journal, &feed});
        engine::VideoSearch(inputs, platform::LoadAppConfig()).Run(observers);
    });
}

}  // namespace korvex::app
