#pragma once

#include "platform/curl/CurlHandles.h"

#include <string>
#include <string_view>

// The parts of an absolute URL, read by libcurl's own URL parser: where a request goes is decided
// by the same reading that the connection then uses. A text that does not begin with "http:" or
// "https:" (any case) is taken as http, as if "http://" stood before it.
namespace korvex::dataservice {

// The URL as libcurl reads it; null when libcurl refuses it (no host, a bad port, blanks or control
// characters). Only http and https come out.
platform::CurlUrl ParseHttpUrl(std::string_view url);

// One part of a parsed URL as libcurl gives it; empty when the URL has no such part.
std::string UrlPart(CURLU* url, CURLUPart part, unsigned flags = 0);

// Lower-cased host; an IPv6 literal keeps its brackets ("[::1]"). Empty when the URL cannot be read.
std::string UrlHost(std::string_view url);

// The explicit port, else 443 for https and 80 for http. 0 when the URL cannot be read.
int UrlPort(std::string_view url);

// What the request line asks for: the path with its query, case preserved, without a fragment
// (which never leaves the client); "/" when the URL has no path or cannot be read.
std::string UrlPath(std::string_view url);

// Whether the URL is read as https.
bool IsSecureUrl(std::string_view url);

}  // namespace korvex::dataservice
