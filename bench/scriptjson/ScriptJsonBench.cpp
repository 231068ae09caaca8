// Reads pages of 20 comments the way the comment collection does: Clear and Load the page, Count
// the comments, read the cursor, and per comment the sec_uid, the creation time (GetObject, then
// ToJson), the nickname, the uid and the text. Prints the time per page and per comment.
//
//   bench_scriptjson [pages]

#include "json/scriptjson/ScriptJson.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCommentsPerPage = 20;

// Builds by appending: GCC 12 warns wrongly (-Wrestrict) about "literal" + std::string at -O3.
std::string Join(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) {
        text += part;
    }
    return text;
}

// One comment with the members the service sends besides the ones read: a user with avatar
// links, counters and flags, so that the page has a realistic size (about 3 KB per comment).
std::string Comment(int page, int i) {
    const std::string n = std::to_string(page * kCommentsPerPage + i);
    const std::string created = std::to_string(1700000000 + page * 100 + i);
    std::string avatar;
    for (int link = 0; link < 3; ++link) {
        avatar += Join({link ? "," : "", "\"https://p", std::to_string(link),
                        "-pc.douyinpic.com/aweme/100x100/aweme-avatar/tos-cn-avt-0015_", n,
                        "abcdef0123456789.jpeg?from=2956013662\""});
    }
    return Join({R"({"cid": "72)", n, R"(", "text": "样例评论)", n,
                 R"(：今天去杭州西湖玩，拍得真好😀👍 \ud83c\udf38 订单号 12345678901234567890",)",
                 R"( "aweme_id": "7312345678901234567", "create_time": )", created,
                 R"(, "digg_count": 12, "status": 1, "reply_id": "0", "reply_comment_total": 3,)",
                 R"( "text_extra": [], "is_author_digged": false, "ip_label": "浙江", "label_text": "",)",
                 R"( "user": {"uid": "9)", n, R"(00000000", "short_id": "0", "nickname": "样例用户)", n,
                 R"(🌸", "signature": "生活记录 | 旅行 | 美食\n合作请私信", "sec_uid": "MS4wLjABAAAA)", n,
                 R"(xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "unique_id": "user)", n,
                 R"(", "avatar_thumb": {"uri": "100x100/aweme-avatar/)", n, R"(", "url_list": [)", avatar,
                 R"(], "width": 720, "height": 720}, "avatar_medium": {"uri": "720x720/aweme-avatar/)", n,
                 R"(", "url_list": [)", avatar, R"(], "width": 720, "height": 720}, "follow_status": 0,)",
                 R"( "is_verified": true, "region": "CN", "language": "zh-Hans", "custom_verify": "",)",
                 R"( "enterprise_verify_reason": "", "user_canceled": false, "secret": 0}})"});
}

std::string Page(int page) {
    std::string text = Join({R"({"status_code": 0, "result": {"cursor": )",
                             std::to_string((page + 1) * kCommentsPerPage),
                             R"(, "has_more": 1, "total": 4321, "comments": [)"});
    for (int i = 0; i < kCommentsPerPage; ++i) {
        text += i ? "," : "";
        text += Comment(page, i);
    }
    text += R"(]}, "extra": {"now": 1700000000000, "fatal_item_ids": []}})";
    return text;
}

struct Fields {
    std::string secUid, created, nickname, uid, text;
};

// What the comment collection reads from one page; returns the number of comments read.
int ReadPage(korvex::json::ScriptJson& document, const std::string& page, std::string& cursor,
             std::vector<Fields>& out) {
    document.Clear();
    document.Load(page);
    const int count = document.Count("result.comments");
    cursor = document.GetText("result.cursor");
    for (int i = 0; i < count; ++i) {
        const std::string at = Join({"result.comments[", std::to_string(i), "]"});
        Fields fields;
        fields.secUid = document.GetText(at + ".user['sec_uid']");
        fields.created = document.GetObject(at + "['create_time']").ToJson();
        fields.nickname = document.GetText(at + ".user.nickname");
        fields.uid = document.GetText(at + ".user.uid");
        fields.text = document.GetText(at + ".text");
        out.push_back(std::move(fields));
    }
    return count;
}

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Processor time of this thread: on a busy machine it says what the work costs, while the
// elapsed time also counts the waits for a free core.
double CpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    const int pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    std::vector<std::string> texts;
    for (int page = 0; page < pages; ++page) {
        texts.push_back(Page(page));
    }

    korvex::json::ScriptJson document;
    std::vector<Fields> read;
    std::string cursor;
    // One page first, to check what is read and to warm up.
    if (ReadPage(document, texts[0], cursor, read) != kCommentsPerPage || cursor != "20" ||
        read[0].created != "1700000000" || read[0].secUid.empty() || read[0].text.find("😀👍 🌸") == std::string::npos) {
        std::fprintf(stderr, "the page was not read as expected\n");
        return 1;
    }

    std::vector<double> perPage;
    int comments = 0;
    const Clock::time_point start = Clock::now();
    const double cpuStart = CpuMilliseconds();
    for (const std::string& text : texts) {
        read.clear();
        const Clock::time_point begin = Clock::now();
        comments += ReadPage(document, text, cursor, read);
        perPage.push_back(Milliseconds(Clock::now() - begin));
    }
    const double total = Milliseconds(Clock::now() - start);
    const double cpuTotal = CpuMilliseconds() - cpuStart;

    korvex::json::ScriptJson loadOnly;
    const double loadStart = CpuMilliseconds();
    for (const std::string& text : texts) {
        loadOnly.Clear();
        loadOnly.Load(text);
    }
    const double loadTotal = CpuMilliseconds() - loadStart;

    std::sort(perPage.begin(), perPage.end());
    std::printf("pages: %d of %d comments, %.1f KB per page\n", pages, kCommentsPerPage,
                static_cast<double>(texts[0].size()) / 1024.0);
    std::printf("per page, processor time: %.3f ms (goal: under 5 ms)\n", cpuTotal / pages);
    std::printf("per page, elapsed:        %.3f ms mean, %.3f ms median, %.3f ms slowest\n", total / pages,
                perPage[perPage.size() / 2], perPage.back());
    std::printf("per comment, processor time: %.1f us (the page's Load, Count and cursor shared out)\n",
                cpuTotal * 1000.0 / comments);
    std::printf("of which Clear and Load, processor time: %.3f ms per page\n", loadTotal / pages);
    return 0;
}
