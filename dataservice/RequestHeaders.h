#pragma once

#include <optional>
#include <string>
#include <string_view>

// How the request helper builds the request line and the header block it sends.
namespace korvex::dataservice {

inline constexpr std::string_view kDefaultAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

// 0 GET, 1 POST, 2 HEAD, 3 PUT, 4 OPTIONS, 5 DELETE, 6 TRACE, 7 CONNECT; any other code is GET.
std::string_view VerbName(int method);

// The value of the header text's User-Agent line (name in any case), trimmed; the default agent
// string when there is no such line or it is empty.
std::string AgentString(std::string_view headerText);

// The header block of a request: the caller's lines (names capitalised when `normaliseNames`),
// then, when `completeHeaders`, the default lines it lacks (Accept, Referer, Accept-Language, and
// for a POST Content-Type), then the Cookie line when `cookiesIn` is non-empty. Lines are joined
// with CR LF.
std::string RequestHeaderText(std::string_view extraHeaders, bool normaliseNames, bool completeHeaders,
                              std::string_view url, int method, const std::optional<std::string>& cookiesIn);

}  // namespace korvex::dataservice
