#include "dataservice/HttpRequest.h"

#include "platform/curl/CurlHandles.h"
#include "dataservice/HeaderText.h"
#include "dataservice/RedirectTarget.h"
#include "dataservice/RequestHeaders.h"
#include "dataservice/TextOps.h"
#include "dataservice/UrlParts.h"
#include "platform/core/Worker.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <stop_token>
#include <string_view>

namespace korvex::dataservice {

namespace {

using platform::CurlEasy;
using platform::CurlHeaderList;
using platform::CurlMulti;
using platform::CurlMultiAttachment;
using platform::CurlUrl;
using platform::EnsureCurlInitialised;

constexpr long kConnectTimeoutMs = 30000;
// Ends a redirect loop; libcurl itself would follow one for ever.
constexpr long kMaxRedirects = 30;
constexpr int kPollMs = 1000;

// Headers libcurl adds of its own unless the list names them; an entry "Name:" without a value
// names one and sends nothing, so the header block goes out exactly as built.
constexpr std::array<const char*, 5> kSuppressedHeaders = {"Accept:", "Expect:", "User-Agent:", "Content-Type:",
                                                           "Proxy-Connection:"};

using Clock = std::chrono::steady_clock;

struct Transfer {
    Bytes body;
    // The raw header text of the latest response; a new status line after a complete block
    // (a redirect, an interim 1xx, a proxy's CONNECT answer) starts it afresh.
    std::string headers;
    bool headersEnded = false;
    Clock::time_point lastData = Clock::now();

    // For sameOriginRedirectsOnly: the URL the current response answers, and its status and
    // Location while its header block arrives.
    bool sameOriginOnly = false;
    std::string currentUrl;
    long blockStatus = 0;
    std::string blockLocation;
    std::string refusedTarget;  // set when a redirect elsewhere ended the transfer
};

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t length = size * count;
    transfer->lastData = Clock::now();
    try {
        transfer->body.insert(transfer->body.end(), data, data + length);
    } catch (...) {
        return 0;
    }
    return length;
}

long StatusOfLine(std::string_view statusLine)
{
    const size_t blank = statusLine.find(' ');
    if (blank == std::string_view::npos)
        return 0;
    long status = 0;
    const std::string_view digits = statusLine.substr(blank + 1, 3);
    std::from_chars(digits.data(), digits.data() + digits.size(), status);
    return status;
}

// At the end of a response's header block: whether libcurl may follow where it points. A redirect
// that leaves the scheme, host and port ends the transfer before the headers go there.
bool RedirectAllowed(Transfer& transfer)
{
    const bool redirect = transfer.blockStatus >= 300 && transfer.blockStatus < 400 && transfer.blockStatus != 304;
    if (!transfer.sameOriginOnly || !redirect || transfer.blockLocation.empty())
        return true;
    const std::string target = RedirectTarget(transfer.currentUrl, transfer.blockLocation);
    const std::string origin = UrlOrigin(target);
    if (origin.empty() || origin != UrlOrigin(transfer.currentUrl)) {
        transfer.refusedTarget = origin.empty() ? transfer.blockLocation : origin;
        return false;
    }
    transfer.currentUrl = target;
    return true;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t length = size * count;
    transfer->lastData = Clock::now();
    std::string_view line(data, length);
    while (line.ends_with('\n') || line.ends_with('\r'))
        line.remove_suffix(1);
    try {
        if (line.starts_with("HTTP/") && (transfer->headers.empty() || transfer->headersEnded)) {
            transfer->headers = line;
            transfer->headersEnded = false;
            transfer->blockStatus = StatusOfLine(line);
            transfer->blockLocation.clear();
        } else if (line.empty()) {
            transfer->headersEnded = true;
            if (!RedirectAllowed(*transfer))
                return 0;
        } else if (!transfer->headersEnded) {
            transfer->headers += "\r\n";
            transfer->headers += line;
            if (line.size() > 9 && text::EqualsNoCase(line.substr(0, 9), "location:"))
                transfer->blockLocation = std::string(text::Trim(line.substr(9)));
        }
    } catch (...) {
        return 0;
    }
    return length;
}

int OnProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return platform::StopRequested() ? 1 : 0;
}

bool OnlyBlanks(std::string_view text)
{
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

// The header block as libcurl's list. A line break inside a line would start a header of its own
// on the wire, so lone CR and LF separate lines as well. Lines without ":" are not headers.
bool BuildHeaderList(std::string_view headerText, CurlHeaderList& list)
{
    size_t start = 0;
    while (start <= headerText.size()) {
        size_t end = headerText.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = headerText.size();
        const std::string_view line = headerText.substr(start, end - start);
        start = end + 1;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        // libcurl reads "Name:" as "do not send Name"; "Name;" sends it with an empty value.
        const bool empty = OnlyBlanks(line.substr(colon + 1));
        if (!list.Append(empty ? std::string(line.substr(0, colon)) + ";" : std::string(line)))
            return false;
    }
    for (const char* suppressed : kSuppressedHeaders) {
        if (!list.Append(suppressed))
            return false;
    }
    return true;
}

// The URL libcurl connects to: the one it read, without credentials, which would add an
// Authorization line that the caller did not build.
CurlUrl ConnectionTarget(const std::string& url)
{
    CurlUrl target = ParseHttpUrl(url);
    if (target && (curl_url_set(target.get(), CURLUPART_USER, nullptr, 0) != CURLUE_OK ||
                   curl_url_set(target.get(), CURLUPART_PASSWORD, nullptr, 0) != CURLUE_OK))
        return {};
    return target;
}

// The three proxy forms: SOCKS; the proxy unchanged for a secure URL; an HTTP proxy otherwise.
// An empty text turns off every proxy, including those named in the environment.
std::string ProxyText(const HttpRequestArgs& args, bool secure)
{
    if (args.proxy.empty())
        return {};
    if (args.socksProxy)
        return "socks5h://" + args.proxy;
    if (secure)
        return args.proxy;
    return "http://" + args.proxy;
}

bool SetBody(CURL* easy, std::string_view verb, const Bytes& body)
{
    static const char kNoBody[] = "";
    if (verb == "GET")
        return curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L) == CURLE_OK;
    // A HEAD response has no body to wait for, so a HEAD request carries none either.
    if (verb == "HEAD")
        return curl_easy_setopt(easy, CURLOPT_NOBODY, 1L) == CURLE_OK;
    bool ok = curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_POSTFIELDS,
                                body.empty() ? kNoBody : reinterpret_cast<const char*>(body.data())) == CURLE_OK;
    // POST stays libcurl's own, so that a redirect turns it into a GET as browsers do.
    if (verb != "POST")
        ok = ok && curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, std::string(verb).c_str()) == CURLE_OK;
    return ok;
}

bool Configure(CURL* easy, CURLU* target, const HttpRequestArgs& args, bool secure, const std::string& agent,
               const CurlHeaderList& headers, Transfer& transfer)
{
    const std::string proxy = ProxyText(args, secure);
    bool ok = curl_easy_setopt(easy, CURLOPT_CURLU, target) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    // Goes to a proxy's CONNECT; the origin sees only the header block.
    ok = ok && curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, args.noRedirect ? 0L : 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_NOPROXY, "") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress) == CURLE_OK;
    return ok;
}

struct TransferEnd {
    bool done = false;
    CURLcode code = CURLE_OK;
    bool idle = false;
    bool stopped = false;
};

// Runs the transfer until it ends, the calling worker is asked to stop, or no data has come for
// `idleLimit`. A stop request wakes the wait at once; the progress callback then aborts the
// transfer.
TransferEnd RunTransfer(CURLM* multi, const Transfer& transfer, std::chrono::milliseconds idleLimit,
                        const std::function<void(std::chrono::milliseconds)>& whileWaiting)
{
    std::stop_callback wake(platform::CurrentStopToken(), [multi] { curl_multi_wakeup(multi); });
    TransferEnd end;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            break;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                end.done = true;
                end.code = message->data.result;
            }
        }
        if (end.done || running == 0)
            break;
        if (platform::StopRequested()) {
            end.stopped = true;
            break;
        }
        const auto silent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - transfer.lastData);
        if (silent >= idleLimit) {
            end.idle = true;
            break;
        }
        if (whileWaiting)
            whileWaiting(silent);
        const long waitMs = std::clamp<long>(static_cast<long>((idleLimit - silent).count()), 1, kPollMs);
        if (curl_multi_poll(multi, nullptr, 0, static_cast<int>(waitMs), nullptr) != CURLM_OK)
            break;
    }
    // A transfer the progress callback aborted ended because of the stop as well.
    if (platform::StopRequested() && (!end.done || end.code == CURLE_ABORTED_BY_CALLBACK))
        end.stopped = true;
    return end;
}

HttpOutcome OutcomeOf(const TransferEnd& end, CURL* easy, const Transfer& transfer, const char* errorText,
                      std::chrono::milliseconds idleLimit)
{
    HttpOutcome outcome;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &outcome.status);
    if (!transfer.refusedTarget.empty()) {
        outcome = {HttpFailure::RedirectRefused, transfer.blockStatus, "redirect to " + transfer.refusedTarget + " refused"};
    } else if (end.stopped) {
        outcome.failure = HttpFailure::Stopped;
        outcome.message = "stopped";
    } else if (end.idle) {
        outcome.failure = HttpFailure::TimedOut;
        outcome.message = "no data for " + std::to_string(idleLimit.count()) + " ms";
    } else if (!end.done) {
        outcome.failure = HttpFailure::Transport;
        outcome.message = "the transfer could not be run";
    } else if (end.code != CURLE_OK) {
        outcome.failure = end.code == CURLE_OPERATION_TIMEDOUT ? HttpFailure::TimedOut : HttpFailure::Transport;
        outcome.message = curl_easy_strerror(end.code);
        if (errorText[0] != '\0')
            outcome.message += std::string(": ") + errorText;
    }
    return outcome;
}

void Report(HttpOutcome* out, HttpOutcome outcome)
{
    if (out)
        *out = std::move(outcome);
}

}  // namespace

Bytes HttpRequest(const HttpRequestArgs& args)
{
    Report(args.outcome, {HttpFailure::Setup, 0, "the request could not be set up"});
    if (!EnsureCurlInitialised())
        return {};
    const std::string headerText = RequestHeaderText(args.extraHeaders, args.normaliseHeaderNames,
                                                     args.completeHeaders, args.url, args.method, args.cookiesIn);
    const std::string_view verb = VerbName(args.method);

    // Everything the easy handle points to is declared before it, so that it outlives the handle.
    // Every decision on where the request goes reads `target`, the same URL libcurl connects to.
    const CurlUrl target = ConnectionTarget(args.url);
    CurlHeaderList headers;
    if (!target || !BuildHeaderList(headerText, headers))
        return {};
    const bool secure = UrlPart(target.get(), CURLUPART_SCHEME) == "https";
    const bool fillPostBytes = verb != "GET" && args.postBytes && args.postBytes->empty();
    Bytes body;
    if (verb != "GET")
        body = args.postBytes && !args.postBytes->empty() ? *args.postBytes : ToBytes(args.postText);
    Transfer transfer;
    transfer.sameOriginOnly = args.sameOriginRedirectsOnly && !args.noRedirect;
    transfer.currentUrl = UrlPart(target.get(), CURLUPART_URL);
    char errorText[CURL_ERROR_SIZE] = {};

    CurlEasy easy(curl_easy_init());
    CurlMulti multi(curl_multi_init());
    if (!easy || !multi ||
        !Configure(easy.get(), target.get(), args, secure, AgentString(headerText), headers, transfer) ||
        !SetBody(easy.get(), verb, body) || curl_easy_setopt(easy.get(), CURLOPT_ERRORBUFFER, errorText) != CURLE_OK)
        return {};
    CurlMultiAttachment attachment(multi.get(), easy.get());
    if (!attachment.attached())
        return {};

    if (fillPostBytes)
        *args.postBytes = body;
    transfer.lastData = Clock::now();
    const TransferEnd end = RunTransfer(multi.get(), transfer, args.idleTimeout, args.whileWaiting);
    Report(args.outcome, OutcomeOf(end, easy.get(), transfer, errorText, args.idleTimeout));

    if (args.headersOut)
        *args.headersOut = transfer.headers;
    if (args.cookiesOut) {
        std::string cookies = CollectCookies(transfer.headers);
        if (args.mergeCookies && args.cookiesIn)
            cookies = MergeCookies(*args.cookiesIn, cookies);
        *args.cookiesOut = std::move(cookies);
    }
    return std::move(transfer.body);
}

}  // namespace korvex::dataservice
