/*
 * Turns each request for search results, comments or a place's videos into one GET and returns the
 * body with a failure kind and a reason the user can read. The public calls only build the query;
 * Fetch adds address and token, sends it, decodes the body, classifies the outcome and logs it.
 * Values from outside are encoded before they enter the query. A base address that cannot be used
 * is noticed at construction but reported by each call, before anything is sent.
 */
#include "dataservice/DataServiceClient.h"

#include "dataservice/Encoding.h"
#include "dataservice/HeaderList.h"
#include "dataservice/HttpRequest.h"
#include "dataservice/TextOps.h"
#include "dataservice/Utf8Text.h"
#include "platform/core/Log.h"

#include <chrono>
#include <tuple>
#include <utility>

namespace korvex::dataservice {

namespace {

constexpr std::string_view kUserAgent = "Mozilla/5.0 (Windows NT 10.0; 6re)";

// Line breaks (CR LF pairs), spaces (ASCII and ideographic) and tabs are removed.
std::string CleanKeyword(std::string_view keyword)
{
    std::string cleaned = text::RemoveAll(keyword, text::kCrLf);
    cleaned = text::RemoveAll(cleaned, " ");
    cleaned = text::RemoveAll(cleaned, text::kIdeographicSpace);
    return text::RemoveAll(cleaned, "\t");
}

std::string KeywordParameter(std::string_view keyword)
{
    // "西 湖" is cleaned to "西湖", percent-encoded to "%E8%A5%BF%E6%B9%96", and those ASCII bytes are
    // then Base64-encoded.
    return Base64Encode(ToBytes(UrlEncode(CleanKeyword(keyword), true, true)));
}

// What the user is told of a failed request.
std::pair<ServiceFailure, std::string> FailureOf(const HttpOutcome& outcome)
{
    switch (outcome.failure) {
    case HttpFailure::None:
        // The transfer itself worked, so the status decides: 204 is a success, 404 a failure of
        // kind HttpStatus.
        if (outcome.status >= 200 && outcome.status < 300)
            return {ServiceFailure::None, {}};
        // A refused token keeps the kind HttpStatus and differs only in its text; a caller that
        // must tell it apart passes the answer's status to TokenRefused.
        if (TokenRefused(outcome.status))
            return {ServiceFailure::HttpStatus, TokenRefusedText("HTTP " + std::to_string(outcome.status), {})};
        return {ServiceFailure::HttpStatus, "数据服务返回 HTTP " + std::to_string(outcome.status)};
    case HttpFailure::TimedOut:
        return {ServiceFailure::TimedOut, "数据服务无响应（" + outcome.message + "）"};
    case HttpFailure::RedirectRefused:
        return {ServiceFailure::RedirectRefused, "数据服务重定向到其他主机，已拒绝（" + outcome.message + "）"};
    case HttpFailure::Stopped:
        return {ServiceFailure::Stopped, "已停止"};
    case HttpFailure::Setup:
    case HttpFailure::Transport:
        break;
    }
    // Setup and Transport arrive here. Without a default case the compiler can warn when a new
    // HttpFailure is not handled.
    return {ServiceFailure::Transport, "无法连接数据服务（" + outcome.message + "）"};
}

// Cursors and ids come from the service's answers or from a file: encoded, none can add a parameter
// of its own or end the query.
std::string QueryValue(std::string_view value)
{
    // The bytes are encoded as they stand, without UTF-8 validation: "a&b=1" becomes "a%26b%3D1"
    // and stays one value.
    return UrlEncode(value, true, false);
}

std::string WithoutTrailingSlashes(std::string address)
{
    // Fetch appends "/api.php", so a slash left here would be doubled: "host//" becomes "host". An
    // empty address ends the loop at once.
    while (address.ends_with('/'))
        address.pop_back();
    return address;
}

}  // namespace

bool TokenRefused(long status)
{
    return status == 401 || status == 403;
}

std::string TokenRefusedText(const std::string& what, const std::string& serviceWords)
{
    return "数据服务拒绝了令牌（" + what + (serviceWords.empty() ? "" : "：" + serviceWords) +
           "），请检查配置项 AppToken";
}

DataServiceClient::DataServiceClient() : DataServiceClient(platform::LoadAppConfig()) {}

// The address is checked as configured, before its trailing slashes go; Fetch tests the stored
// result.
DataServiceClient::DataServiceClient(const platform::AppConfig& config)
    : baseAddress_(WithoutTrailingSlashes(config.serviceBaseAddress)),
      appToken_(config.appToken),
      addressProblem_(platform::ServiceBaseAddressProblem(config.serviceBaseAddress))
{
}

ServiceAnswer DataServiceClient::Search(std::string_view keyword, int mode, std::string_view cursor) const
{
    // Fetch puts "?type=" in front, so the first word of the query is the value of `type`; the
    // other calls follow the same pattern.
    std::string query = "search&keyword=" + KeywordParameter(keyword);
    query += "&search_source=";
    query += mode == 1 ? "video_search" : "poi";
    query += "&cursor=";
    query += QueryValue(cursor);
    return Fetch(query, AnswerText::Utf8OrGbk);
}

ServiceAnswer DataServiceClient::GetComments(std::string_view awemeId, std::string_view cursor) const
{
    return Fetch("comment&aweme_id=" + QueryValue(awemeId) + "&cursor=" + QueryValue(cursor), AnswerText::Utf8);
}

ServiceAnswer DataServiceClient::GetPlaceVideos(std::string_view poiId, std::string_view cursor) const
{
    return Fetch("getaweme&poi_id=" + QueryValue(poiId) + "&cursor=" + QueryValue(cursor), AnswerText::Utf8);
}

// The answer is a text of the program's, read up to its first NUL byte.
ServiceAnswer DataServiceClient::Fetch(const std::string& query, AnswerText kind) const
{
    // Returning before the headers are built keeps the token from being used at all; status 0 says
    // no answer came.
    if (!addressProblem_.empty()) {
        platform::LogWarning("dataservice", addressProblem_);
        return {{}, ServiceFailure::Configuration, addressProblem_, 0};
    }
    HeaderList headers;
    headers.Add("User-Agent", kUserAgent);
    headers.Add("APP-TOKEN", appToken_);
    const std::string url = baseAddress_ + "/api.php?type=" + query;
    HttpOutcome outcome;
    const auto started = std::chrono::steady_clock::now();
    // HttpRequest fills `outcome` through the pointer, so it is read only after the call returns.
    const Bytes body = HttpRequest({
        .url = url,
        .method = 0,
        .extraHeaders = headers.ToHeaderText(),
        .outcome = &outcome,
        .sameOriginRedirectsOnly = true,
        .whileWaiting = waitWatcher_,
    });
    ServiceAnswer answer;
    if (kind == AnswerText::Utf8) {
        answer.text = Utf8ToText(body);
    } else {
        const std::string bytes = BytesAsString(body);
        // Cut at the first NUL here; without one, find gives npos and substr keeps everything.
        // `bytes` needs a name because the view points into it.
        answer.text = Utf8OrGbkToText(std::string_view(bytes).substr(0, bytes.find('\0')));
    }
    // The text is already set at this point, so a failed request still hands its body to the
    // caller.
    std::tie(answer.failure, answer.reason) = FailureOf(outcome);
    answer.status = outcome.status;
    // The run log names every request; the token travels in a header and never in the address.
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    const std::string summary = "GET " + url + " status " + std::to_string(outcome.status) + ", " +
                                std::to_string(body.size()) + " bytes, " + std::to_string(elapsed.count()) + " ms";
    // A stop was asked for by the program itself, so it is logged as information and not as a
    // warning.
    if (answer.Ok() || answer.failure == ServiceFailure::Stopped)
        platform::LogInfo("dataservice", summary);
    else
        platform::LogWarning("dataservice", summary + " failed" + (outcome.message.empty() ? "" : ": " + outcome.message));
    return answer;
}

}  // namespace korvex::dataservice
