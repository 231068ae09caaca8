#include "dataservice/DataServiceClient.h"

#include "dataservice/Encoding.h"
#include "dataservice/HeaderList.h"
#include "dataservice/HttpRequest.h"
#include "dataservice/TextOps.h"
#include "dataservice/Utf8Text.h"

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
    return Base64Encode(ToBytes(UrlEncode(CleanKeyword(keyword), true, true)));
}

std::string WithoutTrailingSlashes(std::string address)
{
    while (address.ends_with('/'))
        address.pop_back();
    return address;
}

}  // namespace

DataServiceClient::DataServiceClient() : DataServiceClient(platform::LoadAppConfig()) {}

DataServiceClient::DataServiceClient(const platform::AppConfig& config)
    : baseAddress_(WithoutTrailingSlashes(config.serviceBaseAddress)), appToken_(config.appToken)
{
}

std::string DataServiceClient::Search(std::string_view keyword, int mode, std::string_view cursor) const
{
    std::string query = "search&keyword=" + KeywordParameter(keyword);
    query += "&search_source=";
    query += mode == 1 ? "video_search" : "poi";
    query += "&cursor=";
    query += cursor;
    return Fetch(query);
}

std::string DataServiceClient::GetComments(std::string_view awemeId, std::string_view cursor) const
{
    return Fetch("comment&aweme_id=" + std::string(awemeId) + "&cursor=" + std::string(cursor));
}

std::string DataServiceClient::GetPlaceVideos(std::string_view poiId, std::string_view cursor) const
{
    return Fetch("getaweme&poi_id=" + std::string(poiId) + "&cursor=" + std::string(cursor));
}

// The answer is a text of the program's, so its UTF-8 is validated up to the first NUL byte.
std::string DataServiceClient::Fetch(const std::string& query) const
{
    HeaderList headers;
    headers.Add("User-Agent", kUserAgent);
    headers.Add("APP-TOKEN", appToken_);
    return Utf8ToText(HttpRequest({
        .url = baseAddress_ + "/api.php?type=" + query,
        .method = 0,
        .extraHeaders = headers.ToHeaderText(),
    }));
}

}  // namespace korvex::dataservice
