/*
 * Turns a caller's raw header lines, URL, method code and cookies into the verb, agent string and
 * header block of a request. The functions share no state and each works on its own arguments. A
 * block grows in a fixed order: the caller's lines, then missing defaults, then cookies.
 */
#include "dataservice/RequestHeaders.h"

#include "dataservice/HeaderText.h"
#include "dataservice/TextOps.h"

#include <array>

namespace korvex::dataservice {

namespace {

constexpr std::array<std::string_view, 8> kVerbs = {"GET", "POST", "HEAD", "PUT", "OPTIONS", "DELETE", "TRACE",
                                                    "CONNECT"};
constexpr int kPost = 1;

void AppendLine(std::string& headers, std::string_view line)
{
    headers += text::kCrLf;
    headers += line;
}

void CompleteDefaults(std::string& headers, std::string_view url, int method)
{
    // Seeding an empty block directly keeps it from starting with CR LF; the Accept test below
    // then finds the line and adds nothing.
    if (headers.empty())
        headers = "Accept: */*";
    if (!text::ContainsNoCase(headers, "Accept:"))
        AppendLine(headers, "Accept: */*");
    if (!text::ContainsNoCase(headers, "Referer:"))
        AppendLine(headers, "Referer: " + std::string(url));
    if (!text::ContainsNoCase(headers, "Accept-Language:"))
        AppendLine(headers, "Accept-Language: zh-cn");
    if (method == kPost && !text::ContainsNoCase(headers, "Content-Type:"))
        AppendLine(headers, "Content-Type: application/x-www-form-urlencoded");
}

}  // namespace

std::string_view VerbName(int method)
{
    // The code indexes the table, so -1 or 8 must be caught here; both give GET.
    if (method < 0 || method >= static_cast<int>(kVerbs.size()))
        return kVerbs[0];
    return kVerbs[static_cast<std::size_t>(method)];
}

std::string AgentString(std::string_view headerText)
{
    for (std::string_view line : text::Split(headerText, text::kCrLf)) {
        const std::size_t colon = line.find(':');
        // The name is trimmed before comparing, so "user-agent : x" matches too; a line without a
        // colon is skipped.
        if (colon == std::string_view::npos || !text::EqualsNoCase(text::Trim(line.substr(0, colon)), "User-Agent"))
            continue;
        const std::string_view value = text::Trim(line.substr(colon + 1));
        if (!value.empty())
            return std::string(value);
        // The first User-Agent line decides: when its value is empty, later ones are not
        // consulted.
        break;
    }
    return std::string(kDefaultAgent);
}

std::string RequestHeaderText(std::string_view extraHeaders, bool normaliseNames, bool completeHeaders,
                              std::string_view url, int method, const std::optional<std::string>& cookiesIn)
{
    std::string headers = normaliseNames ? NormaliseHeaderNames(extraHeaders) : std::string(extraHeaders);
    if (completeHeaders)
        CompleteDefaults(headers, url, method);
    if (cookiesIn && !cookiesIn->empty()) {
        // Text that already holds "Cookie:" goes in as it stands; "a=1" becomes "Cookie: a=1".
        if (cookiesIn->find("Cookie:") != std::string::npos)
            AppendLine(headers, *cookiesIn);
        else
            AppendLine(headers, "Cookie: " + *cookiesIn);
    }
    return headers;
}

}  // namespace korvex::dataservice
