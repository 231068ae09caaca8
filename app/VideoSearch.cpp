#include "app/VideoSearch.h"

#include "app/MainWindow.h"
#include "app/ReportList.h"
#include "app/TextToInteger.h"
#include "app/TimestampFormatter.h"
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
            TimestampFormatter(page.GetObject(item + "['create_time']").ToJson() + "000")};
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
        list->SetCell(row, 3, QStringLiteral("采集完成"));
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
        std::string cursor = "0";
        std::string placeId;
        if (!byKeyword) {
            const std::string answer = client.Search(keyword, 2, "0");
            if (platform::StopRequested())
                return;
            page.Clear();
            page.Load(answer);
            placeId = page.GetText("result['poi_info_list'][0]['simple_poi_info']['poi_id']");
            if (placeId.empty()) {
                platform::RunOnWindowThread([&] {
                    platform::Dialogs().ShowMessage(&window, QString::fromUtf8(kNoPlaceFoundMessage),
                                                    platform::MessageIcon::Error, platform::MessageButtons::Ok);
                });
                ResetStartCaption(window);
                return;
            }
        }
        const long long pages = TextToInteger(settings->second);
        for (long long pageNumber = 1; pageNumber <= pages; ++pageNumber) {
            const std::string answer = byKeyword ? client.Search(keyword, 1, cursor) : client.GetPlaceVideos(placeId, cursor);
            if (platform::StopRequested())
                return;
            page.Clear();
            page.Load(answer);
            cursor = page.GetText("result.cursor");
            if (!ListVideos(window, page))
                return;
        }
    }
    ResetStartCaption(window);
}

}  // namespace korvex::app
