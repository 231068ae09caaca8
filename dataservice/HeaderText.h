#pragma once

#include <string>
#include <string_view>

// Header and cookie texts: header lines are "name: value" joined with CR LF, cookie texts are
// "name=value" items joined with "; ".
namespace korvex::dataservice {

// Capitalises every "-"-separated part of each header name ("content-type" → "Content-Type").
// Lines without ":" are dropped; the kept lines are joined with CR LF, none after the last.
std::string NormaliseHeaderNames(std::string_view headers);

// The items of `newer`, then the items of `older` whose names `newer` lacks; items ending in
// "=deleted" and repeated items are dropped.
std::string MergeCookies(std::string_view older, std::string_view newer);

// The cookies set by a raw response header text: the name=value part of every Set-Cookie line,
// joined with "; ".
std::string CollectCookies(std::string_view rawHeaders);

}  // namespace korvex::dataservice
