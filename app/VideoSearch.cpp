#include "app/VideoSearch.h"

#include "app/MainWindow.h"
#include "app/PageFetch.h"
#include "app/ReportList.h"
#include "app/ServiceTime.h"
#include "app/TextToInteger.h"
#include "app/WindowCalls.h"
#include "app/WindowTexts.h"
#include "dataservice/DataServiceClient.h"
#include "json/scriptjson/ScriptJson.h"
#include "platform/core/Pause.h"
#include "platform/core/TextLines.h"
#include "platform/core/Worker.h"
#include "platform/qt/Dialogs.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <string>
#include <vector>

namespace korvex::app {

namespace {

struct Video {
    std::string description;
    std::string id;
    std::string time;
};

Video ReadVideo(json::ScriptJson& page, long long index)
{
    const std::string item = "result['aweme_list'][" + std::to_string(index) + "]";
    return {page.GetText(item + ".desc"), page.GetText(item + "['aweme_id']"),
            ServiceTimeText(page, item + "['create_time']")};
}

// Appends one row with all its cells in one window call, so a clearing in between cannot split it.
bool AddVideoRow(MainWindow& window, const Video& video)
{
    return platform::RunOnWindowThread([&] {
        ReportList* list = window.VideoList();
        const int row = list->InsertRow();
        list->SetCell(row, 0, QString::number(list->RowCount()));
        list->SetCell(row, 1, QString::fromStdString(video.description));
        list->SetCell(row, 2, QString::fromStdString(video.id));
        list->SetCell(row, 3, QString::fromUtf8(kSearchedStatus));
        list->SetCell(row, 4, QString::fromStdString(video.time));
    });
}

// Lists the videos of one answer; false when the worker was told to stop.
bool ListVideos(MainWindow& window, json::ScriptJson& page)
{
    const long long count = page.Count("result['aweme_list']");
    for (long long i = 0; i < count; ++i) {
        if (!AddVideoRow(window, ReadVideo(page, i)))
            return false;
        platform::Pause(50);
        if (platform::StopRequested())
            return false;
    }
    return true;
}

void ResetStartCaption(MainWindow& window)
{
    platform::RunOnWindowThread([&] { window.StartButton()->setText(QString::fromUtf8(kStartSearchCaption)); });
}

// One message for every page the search could not fetch, when it ends.
void TellLostPages(MainWindow& window, const std::vector<std::string>& lostPages)
{
    if (lostPages.empty())
        return;
    std::string reasons;
    for (const std::string& lost : lostPages)
        reasons += (reasons.empty() ? "" : "；") + lost;
    platform::RunOnWindowThread([&] {
        platform::Dialogs().ShowMessage(&window, QString::fromUtf8(kPagesLostMessage) + QString::fromStdString(reasons),
                                        platform::MessageIcon::Error, platform::MessageButtons::Ok);
    });
}

}  // namespace

void ToggleVideoSearch(MainWindow& window)
{
    QPushButton* button = window.StartButton();
    if (button->text() == QString::fromUtf8(kStartSearchCaption)) {
        button->setText(QString::fromUtf8(kStopSearchCaption));
        window.State().searchWorker = platform::StartWorker([&window] { VideoSearchWorker(window); });
        return;
    }
    button->setText(QString::fromUtf8(kStartSearchCaption));
    platform::StopWorker(window.State().searchWorker);
}

void VideoSearchWorker(MainWindow& window)
{
    dataservice::DataServiceClient client;
    json::ScriptJson page;
    // Pages that failed every try, with their keyword and reason; paging for that keyword ends.
    std::vector<std::string> lostPages;

    const auto keywords = ReadOnWindow([&] { return window.KeywordBox()->toPlainText().toStdString(); });
    if (!keywords)
        return;
    for (const std::string& keyword : platform::SplitLines(*keywords)) {
        const auto settings = ReadOnWindow([&] {
            return std::pair(window.KeywordModeButton()->isChecked(), window.VideoPagesBox()->text().toStdString());
        });
        if (!settings)
            return;
        const bool byKeyword = settings->first;
        const auto lost = [&](long long pageNumber, const std::string& reason) {
            lostPages.push_back("“" + keyword + "”" +
                                (pageNumber > 0 ? " 第 " + std::to_string(pageNumber) + " 页" : std::string(" 地点")) +
                                "：" + reason);
        };
        std::string cursor = "0";
        std::string placeId;
        if (!byKeyword) {
            const FetchedPage place = FetchPage([&] { return client.Search(keyword, 2, "0"); }, page);
            if (place.outcome == FetchedPage::Outcome::Stopped)
                return;
            if (place.outcome == FetchedPage::Outcome::Failed) {
                lost(0, place.reason);
                continue;
            }
            placeId = page.GetText("result['poi_info_list'][0]['simple_poi_info']['poi_id']");
            if (placeId.empty()) {
                platform::RunOnWindowThread([&] {
                    platform::Dialogs().ShowMessage(&window, QString::fromUtf8(kNoPlaceFoundMessage),
                                                    platform::MessageIcon::Error, platform::MessageButtons::Ok);
                });
                ResetStartCaption(window);
                TellLostPages(window, lostPages);
                return;
            }
        }
        const long long pages = TextToInteger(settings->second);
        for (long long pageNumber = 1; pageNumber <= pages; ++pageNumber) {
            const FetchedPage fetched = FetchPage(
                [&] { return byKeyword ? client.Search(keyword, 1, cursor) : client.GetPlaceVideos(placeId, cursor); },
                page);
            if (fetched.outcome == FetchedPage::Outcome::Stopped)
                return;
            if (fetched.outcome == FetchedPage::Outcome::Failed) {
                lost(pageNumber, fetched.reason);
                break;
            }
            cursor = page.GetText("result.cursor");
            if (!ListVideos(window, page))
                return;
        }
    }
    ResetStartCaption(window);
    TellLostPages(window, lostPages);
}

}  // namespace korvex::app
