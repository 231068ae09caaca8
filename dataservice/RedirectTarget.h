#pragma once

#include <string>
#include <string_view>

// Where a redirect leads, for requests whose headers must stay with the host they were meant for.
namespace korvex::dataservice {

// The absolute URL a "Location" value leads to from `currentUrl` (a relative value is resolved
// against it); empty when either cannot be read as a URL.
std::string RedirectTarget(const std::string& currentUrl, std::string_view location);

// "scheme://host:port" of an absolute URL, lower-cased, with the scheme's default port written
// out; empty when it cannot be read.
std::string UrlOrigin(const std::string& url);

}  // namespace korvex::dataservice
