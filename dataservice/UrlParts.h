#pragma once

#include <string>
#include <string_view>

// The parts of an absolute URL as the request helper connects to them. A URL without scheme is
// taken as http.
namespace korvex::dataservice {

// Lower-cased host; an IPv6 literal keeps its brackets ("[::1]").
std::string UrlHost(std::string_view url);

// The explicit port, else 443 for https and 80 otherwise.
int UrlPort(std::string_view url);

// The path with its query, case preserved; "/" when the URL has none.
std::string UrlPath(std::string_view url);

}  // namespace korvex::dataservice
