#include "devtools/page/WinHttpFetch.h"

#include "platform/core/Worker.h"
#include "platform/curl/CurlHandles.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <vector>

namespace korvex::devtools {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDefaultTimeoutMs = 5000;
constexpr long kStackConnectTimeoutMs = 60000;
constexpr long kStackIdleTimeoutMs = 30000;
constexpr int kPollStepMs = 20;

struct Transfer {
    std::string body;
    Clock::time_point lastActivity = Clock::now();
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    transfer->body.append(data, size * count);
    transfer->lastActivity = Clock::now();
    return size * count;
}

std::size_t OnHeader(char*, std::size_t size, std::size_t count, void* user)
{
    static_cast<Transfer*>(user)->lastActivity = Clock::now();
    return size * count;
}

std::string DefaultHeaders(const std::string& url)
{
    return "Referer: " + url +
           "\r\nAccept: */*\r\nAccept-Language: zh-cn\r\n"
           "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)\r\n"
           "Content-Type: application/x-www-form-urlencoded";
}

bool HasControlCharacter(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && u != '\t') || u == 0x7F;
    });
}

// The header lines for libcurl: each line with a ":" becomes name and value (the value keeps its
// leading blank). A line holding a control character could smuggle in a header or a request and
// is dropped.
bool AppendHeaderLines(platform::CurlHeaderList& list, std::string_view text)
{
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        start = end + 1;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0 || HasControlCharacter(line))
            continue;
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = line.substr(colon + 1);
        const bool blankValue = value.find_first_not_of(" \t") == std::string_view::npos;
        // libcurl reads "Name:" as "remove this header"; "Name;" sends it empty.
        const std::string entry = blankValue ? std::string(name) + ";" : std::string(name) + ":" + std::string(value);
        if (!list.Append(entry))
            return false;
    }
    return true;
}

std::string UpperCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Runs the transfer on a multi handle, so that a stop request or a silent server ends it at once.
// Until the connection is known to be up, the connect time-out counts on top of the idle one.
bool Perform(CURL* easy, Transfer& transfer, long connectTimeoutMs, long idleTimeoutMs)
{
    platform::CurlMulti multi(curl_multi_init());
    if (!multi)
        return false;
    const platform::CurlMultiAttachment attachment(multi.get(), easy);
    if (!attachment.attached())
        return false;
    bool connected = false;
    bool finished = false;
    CURLcode outcome = CURLE_ABORTED_BY_CALLBACK;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK)
            break;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg == CURLMSG_DONE) {
                finished = true;
                outcome = message->data.result;
            }
        }
        if (finished || running == 0 || platform::StopRequested())
            break;
        if (!connected) {
            curl_off_t connectTime = 0;
            if (curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connectTime) == CURLE_OK && connectTime > 0) {
                connected = true;
                transfer.lastActivity = Clock::now();
            }
        }
        const long silentLimitMs = connected ? idleTimeoutMs : connectTimeoutMs + idleTimeoutMs;
        if (Clock::now() - transfer.lastActivity > std::chrono::milliseconds(silentLimitMs))
            break;
        curl_multi_poll(multi.get(), nullptr, 0, kPollStepMs, nullptr);
    }
    return finished && outcome == CURLE_OK;
}

}  // namespace

std::string WinHttpFetch(const std::string& url, const WinHttpFetchOptions& options)
{
    if (url.empty() || HasControlCharacter(url) || !platform::EnsureCurlInitialised())
        return {};
    platform::CurlEasy easy(curl_easy_init());
    if (!easy)
        return {};
    CURL* handle = easy.get();
    Transfer transfer;

    const std::string method = options.method.empty() ? "GET" : UpperCase(options.method);
    const std::string& body = options.bodyBytes ? *options.bodyBytes : options.body;

    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, options.noRedirect ? 0L : 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);

    long connectTimeoutMs = kStackConnectTimeoutMs;
    long idleTimeoutMs = kStackIdleTimeoutMs;
    if (options.timeoutSeconds != -1) {
        const long limit = options.timeoutSeconds > 0 ? static_cast<long>(options.timeoutSeconds) * 1000L
                                                      : static_cast<long>(kDefaultTimeoutMs);
        connectTimeoutMs = limit;
        idleTimeoutMs = limit;
    }
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs);

    // Only the proxy of the options is used. An empty text keeps libcurl from taking one from
    // http_proxy and the like, which would send the requests for the browser's local DevTools
    // endpoints away; an empty exception list keeps no_proxy from bypassing the proxy given.
    curl_easy_setopt(handle, CURLOPT_PROXY, options.proxy.c_str());
    curl_easy_setopt(handle, CURLOPT_NOPROXY, "");
    if (!options.proxy.empty()) {
        if (!options.proxyUser.empty()) {
            curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, options.proxyUser.c_str());
            curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, options.proxyPassword.c_str());
        }
    }

    if (method == "HEAD") {
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else if (!body.empty() || method != "GET") {
        // A request other than GET always states its body length, also when it is 0.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(handle, CURLOPT_COPYPOSTFIELDS, body.c_str());
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    platform::CurlHeaderList headers;
    if (!AppendHeaderLines(headers, options.headers ? *options.headers : DefaultHeaders(url)))
        return {};
    if (!options.cookie.empty() && !HasControlCharacter(options.cookie) &&
        !AppendHeaderLines(headers, "Cookie: " + options.cookie))
        return {};
    // No "Expect: 100-continue" round trip before a large body.
    headers.Append("Expect:");
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());

    if (!Perform(handle, transfer, connectTimeoutMs, idleTimeoutMs))
        return {};
    return std::move(transfer.body);
}

}  // namespace korvex::devtools
