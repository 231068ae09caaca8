#pragma once

#include "tools/sampleservice/ServiceSettings.h"

#include <optional>
#include <string>
#include <vector>

// Deterministic sample data, derived only from the request's parameters, so that tests can predict
// every answer by calling these functions themselves.
namespace korvex::sampleservice {

inline constexpr const char* kSampleAppToken = "3c9f0d81e2b74a56c08f1d3e9b2a7c64";
inline constexpr int kVideosPerKeyword = 25;
inline constexpr int kVideosPerPlace = 18;
inline constexpr int kCommentsPerVideo = kDefaultCommentsPerVideo;
inline constexpr const char* kNoVideosKeyword = "novideos";
inline constexpr const char* kNoRegionSuffix = "_noregion";

struct SampleVideo {
    std::string awemeId;
    std::optional<std::string> desc;
    long long createTime = 0;
    long long commentCount = 0;  // "statistics"."comment_count": what the video's page shows, more than the service gives
};

// A field left empty (std::nullopt) is missing from the answer; hasUser false leaves out "user".
struct SampleComment {
    int position = 0;  // 0-based place in the video's list
    std::optional<std::string> cid;
    std::optional<std::string> text;
    std::optional<long long> createTime;
    bool hasUser = true;
    std::optional<std::string> nickname;
    std::optional<std::string> uid;
    std::optional<std::string> secUid;
    // "ip_label", the commenter's region at the time of the comment ("浙江"); missing when none.
    std::optional<std::string> ipLabel;
};

// Keywords that contain one of these names find a place; every other keyword finds none.
const std::vector<std::string>& PlaceNames();

// The place id found for a keyword, empty when no place matches.
std::string PlaceIdFor(const std::string& keyword);

std::vector<SampleVideo> KeywordVideos(const std::string& keyword);
std::vector<SampleVideo> PlaceVideos(const std::string& poiId);
// Comment 7, 19, ... (1-based) is by the commenter of the comment six before it, so a video has
// commenters met twice; every comment with a user has a cid, the others none. The cids of a video
// differ only in their last two digits, so that a double cannot tell them apart (up to 100 comments;
// a longer list, for benchmarks, goes on with longer cids). Most comments carry an "ip_label",
// the province their commenter's profile page shows (comments without a user one of their own);
// comment 2, 8, ... has none, and comment 5, 11, ..., whose commenter's page shows no region, an
// empty one.
std::vector<SampleComment> VideoComments(const std::string& awemeId, int count = kCommentsPerVideo);

// The province a commenter's profile page shows after "IP属地："; empty when it shows none.
std::string ProvinceFor(const std::string& secUid);

// The region text a profile page shows, such as "IP属地：浙江"; empty when the page has none.
std::string RegionFor(const std::string& secUid);

struct Answer {
    int status = 200;
    std::string body;
};

// The answers of /api.php, in the given shape (the error-body shapes are the service's, not these).
// A cursor is an offset into the full list; an empty cursor means the first page and any other
// text that is not a number gets a 400 answer.
Answer KeywordSearchAnswer(const std::string& keyword, const std::string& cursor, int pageSize,
                           AnswerShape shape = AnswerShape::Sample);
Answer PlaceSearchAnswer(const std::string& keyword);
Answer PlaceVideosAnswer(const std::string& poiId, const std::string& cursor, int pageSize,
                         AnswerShape shape = AnswerShape::Sample);
Answer CommentsAnswer(const std::string& awemeId, const std::string& cursor, int pageSize,
                      AnswerShape shape = AnswerShape::Sample, int commentsPerVideo = kCommentsPerVideo);
Answer ErrorAnswer(int status, const std::string& message);
// Status 200 with a body that is no success: {"code": code, "msg": ...} without result (codebody),
// or {"status_code": code, "status_msg": ...} beside an empty result (statusbody).
Answer RefusalAnswer(AnswerShape shape, int code);

}  // namespace korvex::sampleservice
