#include "app/CommentCollection.h"

#include "app/MainWindow.h"
#include "app/ReportList.h"
#include "app/TextToInteger.h"
#include "app/TimestampFormatter.h"
#include "app/WindowCalls.h"
#include "dataservice/DataServiceClient.h"
#include "devtools/elements/ElementTexts.h"
#include "devtools/session/PageSession.h"
#include "json/scriptjson/ScriptJson.h"
#include "platform/core/AppConfig.h"
#include "platform/core/Pause.h"
#include "platform/core/Worker.h"

#include <QLineEdit>

#include <cstdint>

namespace korvex::app {

namespace {

const QString kCollectingStatus = QStringLiteral("采集中...");
const QString kCollectedStatus = QStringLiteral("评论采集完成");

struct Comment {
    std::string secUid;
    std::string time;
    std::string nickname;
    std::string uid;
    std::string text;
};

Comment ReadComment(json::ScriptJson& page, int index)
{
    const std::string item = "result.comments[" + std::to_string(index) + "]";
    Comment comment;
    comment.secUid = page.GetText(item + ".user['sec_uid']");
    // A comment without a time gets an empty cell rather than the epoch.
    const std::string created = page.GetObject(item + "['create_time']").ToJson();
    comment.time = created.empty() ? std::string() : TimestampFormatter(created + "000");
    comment.nickname = page.GetText(item + ".user.nickname");
    comment.uid = page.GetText(item + ".user.uid");
    comment.text = page.GetText(item + ".text");
    return comment;
}

// Sets cells of a row named by its key; a row that has gone meanwhile is left alone.
bool SetCells(ReportList* list, std::uint64_t key, std::initializer_list<std::pair<int, std::string>> cells)
{
    return platform::RunOnWindowThread([&] {
        const int row = list->RowOfKey(key);
        for (const auto& [column, text] : cells)
            list->SetCell(row, column, QString::fromStdString(text));
    });
}

// One comment: the row shows number, nickname and uid while its region is looked up.
bool AddCommentRow(MainWindow& window, const Comment& comment, const std::string& profilePageAddress)
{
    ReportList* list = window.CommentList();
    const auto key = ReadOnWindow([&] {
        const int row = list->InsertRow();
        list->SetCell(row, 0, QString::number(list->RowCount()));
        list->SetCell(row, 1, QString::fromStdString(comment.nickname));
        list->SetCell(row, 2, QString::fromStdString(comment.uid));
        return list->RowKey(row);
    });
    if (!key)
        return false;
    const std::string region = LookUpRegion(window.State().browser, profilePageAddress, comment.secUid);
    return SetCells(list, *key, {{3, region}, {4, comment.secUid}, {5, comment.text}, {6, comment.time}});
}

}  // namespace

std::string ProfilePageUrl(const std::string& profilePageAddress, const std::string& secUid)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = profilePageAddress + "/user/";
    for (unsigned char c : secUid) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 0x0F];
        }
    }
    return url;
}

std::string LookUpRegion(devtools::PageSession& session, const std::string& profilePageAddress, const std::string& secUid)
{
    std::optional<devtools::PageSession::Lease> lease = session.Acquire();
    if (!lease)
        return {};
    lease->Page().Navigate(ProfilePageUrl(profilePageAddress, secUid));
    devtools::WaitForPage(*lease, 60'000);
    if (platform::StopRequested())
        return {};
    return devtools::GetElementHtml(lease->Page(), kRegionSelector, 0);
}

void StartCommentCollection(MainWindow& window)
{
    window.State().commentWorker = platform::StartWorker([&window] { CommentWorker(window); });
}

void StopCommentCollection(MainWindow& window)
{
    ApplicationState& state = window.State();
    if (state.collectingRow.load() < 0)
        return;
    // By key: the list may have been cleared and refilled since, so the number can name another video.
    if (const int row = window.VideoList()->RowOfKey(state.collectingKey.load()); row >= 0)
        window.VideoList()->SetCell(row, 3, kCollectedStatus);
    platform::StopWorker(state.commentWorker);
}

void CommentWorker(MainWindow& window)
{
    const platform::AppConfig config = platform::LoadAppConfig();
    const dataservice::DataServiceClient client(config);
    json::ScriptJson page;
    const std::string& profilePageAddress = config.profilePageAddress;

    struct Start {
        std::uint64_t key;
        std::string videoId;
        std::string pages;
    };
    const auto start = ReadOnWindow([&] {
        ReportList* videos = window.VideoList();
        const int row = videos->CurrentRow();
        const std::uint64_t key = videos->RowKey(row);
        window.State().collectingRow = row;
        window.State().collectingKey = key;
        videos->SetCell(row, 3, kCollectingStatus);
        return Start{key, videos->Cell(row, 2).toStdString(), window.CommentPagesBox()->text().toStdString()};
    });
    if (!start)
        return;

    std::string cursor = "0";
    const long long pages = TextToInteger(start->pages);
    for (long long pageNumber = 1; pageNumber <= pages; ++pageNumber) {
        const std::string answer = client.GetComments(start->videoId, cursor);
        if (platform::StopRequested())
            return;
        page.Clear();
        page.Load(answer);
        const int count = page.Count("result.comments");
        cursor = page.GetText("result.cursor");
        for (int i = 0; i < count; ++i) {
            if (!AddCommentRow(window, ReadComment(page, i), profilePageAddress))
                return;
            platform::Pause(1000);
            if (platform::StopRequested())
                return;
        }
    }
    SetCells(window.VideoList(), start->key, {{3, kCollectedStatus.toStdString()}});
}

}  // namespace korvex::app
