#pragma once

#include <optional>
#include <string>

namespace korvex::sampleservice {

// How the service answers, for the failure tests:
//   normal  the sample answer
//   slow    the sample answer after delayMs milliseconds
//   broken  a truncated answer that is not valid JSON (HTML cut short on profile pages)
//   empty   status 200 with an empty body
//   error   status errorStatus with a JSON error body
//   hang      accepts the request and never answers while the service runs
//   redirect  status 302 to the same target under redirectTo (another service's base address)
enum class FailureMode { Normal, Slow, Broken, Empty, Error, Hang, Redirect };

// How the answers of /api.php are shaped, for the tests of answers as the real service gives them:
//   sample      the sample answers: ids as texts, "has_more" on every page
//   numbers     ids (aweme_id, cid, uid) as JSON numbers wherever they are plain digits
//   nohasmore   no "has_more" member
//   repeat      the second page repeats the first (same videos, same cids); the cursor goes on
//   overlap     every page after the first begins with the last item of the page before
//   stuck       every answer gives back the cursor it was asked with, and "has_more" 1
//   web         searches answer in the web shape, "data"[i]."aweme_info" in place of "aweme_list"
//   codebody    status 200, {"code": errorStatus, "msg": ...} and no result
//   statusbody  status 200, {"status_code": errorStatus, "status_msg": ...} beside the result
//   oddlabels   every comment's "ip_label" is no text: a number, an object, null, an array or blanks,
//               in turn
enum class AnswerShape { Sample, Numbers, NoHasMore, Repeat, Overlap, Stuck, Web, CodeBody, StatusBody, OddLabels };

// How many comments a video has unless set otherwise, and the most it can be set to.
inline constexpr int kDefaultCommentsPerVideo = 24;
inline constexpr int kMaxCommentsPerVideo = 100000;

// Which requests a failure mode applies to.
enum class FailureScope { Api, Profile, All };

struct ServiceSettings {
    FailureMode mode = FailureMode::Normal;
    FailureScope scope = FailureScope::Api;
    int delayMs = 2000;
    int errorStatus = 500;
    // How many of the next requests in scope get the failure mode before it returns to normal;
    // negative means every request until the mode is changed.
    int remaining = -1;
    // How many requests in scope are answered normally before the failures begin: with
    // remaining 1, passFirst N fails exactly the (N+1)th request.
    int passFirst = 0;
    std::string redirectTo = "http://127.0.0.1:1";
    int videosPerPage = 10;
    int commentsPerPage = 5;
    int commentsPerVideo = kDefaultCommentsPerVideo;  // 0 to kMaxCommentsPerVideo
    AnswerShape shape = AnswerShape::Sample;
};

std::optional<FailureMode> ParseFailureMode(const std::string& text);
std::optional<FailureScope> ParseFailureScope(const std::string& text);
std::optional<AnswerShape> ParseAnswerShape(const std::string& text);
const char* AnswerShapeName(AnswerShape shape);
const char* FailureModeName(FailureMode mode);
const char* FailureScopeName(FailureScope scope);

}  // namespace korvex::sampleservice
