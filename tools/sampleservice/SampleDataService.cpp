/*
 * Runs an HTTP server on the loopback address in a thread of its own and answers from the sample
 * data. An API or profile request is first recorded, then its regular answer is built, and Respond
 * sends that answer or spoils it as the current failure mode demands. The /control routes and the
 * public methods change the same settings and request log while requests are running, so both sit
 * behind one mutex in Impl. Start binds the port and launches the thread; Stop wakes waiting
 * handlers, ends the server and joins the thread, and the destructor calls it.
 */
#include "tools/sampleservice/SampleDataService.h"

#include "tools/sampleservice/ProfilePage.h"
#include "tools/sampleservice/QueryText.h"

#include <httplib.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <strings.h>
#include <thread>

namespace korvex::sampleservice {

namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";
constexpr const char* kHtmlType = "text/html; charset=utf-8";
// Limits the memory of a long run: beyond this the oldest record goes, while the total keeps
// counting.
constexpr std::size_t kLogLimit = 100000;

bool IsHiddenHeader(const std::string& name)
{
    // The token's value is a secret; the rest are httplib's own bookkeeping.
    for (const char* hidden : {"APP-TOKEN", "REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"}) {
        // HTTP header names do not depend on case, so "app-token" must be hidden as well.
        if (strcasecmp(name.c_str(), hidden) == 0)
            return true;
    }
    return false;
}

// Accepts a number only when it fills the whole text: "-1" passes, while "", "5x", "+5" and values
// outside int give nullopt.
std::optional<int> ParseInt(const std::string& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

void Send(httplib::Response& response, const Answer& answer, const char* contentType)
{
    response.status = answer.status;
    response.set_content(answer.body, contentType);
}

// Passing the length keeps text with a null character whole, which a decoded %00 can put into a
// query value.
void WriteText(rapidjson::Writer<rapidjson::StringBuffer>& writer, const std::string& text)
{
    writer.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
}

void WriteMap(rapidjson::Writer<rapidjson::StringBuffer>& writer, const std::map<std::string, std::string>& values)
{
    writer.StartObject();
    for (const auto& [name, value] : values) {
        WriteText(writer, name);
        WriteText(writer, value);
    }
    writer.EndObject();
}

// The keys are the parameter names of /control, so remaining appears as "count" and errorStatus as
// "status". The two counters show what is left, not what was first set.
std::string SettingsJson(const ServiceSettings& settings)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("mode");
    writer.String(FailureModeName(settings.mode));
    writer.Key("scope");
    writer.String(FailureScopeName(settings.scope));
    writer.Key("delayMs");
    writer.Int(settings.delayMs);
    writer.Key("status");
    writer.Int(settings.errorStatus);
    writer.Key("count");
    writer.Int(settings.remaining);
    writer.Key("passFirst");
    writer.Int(settings.passFirst);
    writer.Key("redirectTo");
    WriteText(writer, settings.redirectTo);
    writer.Key("videosPerPage");
    writer.Int(settings.videosPerPage);
    writer.Key("commentsPerPage");
    writer.Int(settings.commentsPerPage);
    writer.Key("commentsPerVideo");
    writer.Int(settings.commentsPerVideo);
    writer.Key("shape");
    writer.String(AnswerShapeName(settings.shape));
    writer.EndObject();
    return buffer.GetString();
}

// total can exceed the length of the list once old records have been dropped. The list is read by
// reference, so the caller holds the mutex during the call.
std::string RequestsJson(const std::deque<RecordedRequest>& requests, std::size_t total)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("count");
    writer.Uint64(total);
    writer.Key("requests");
    writer.StartArray();
    for (const auto& request : requests) {
        writer.StartObject();
        writer.Key("method");
        WriteText(writer, request.method);
        writer.Key("target");
        WriteText(writer, request.target);
        writer.Key("path");
        WriteText(writer, request.path);
        writer.Key("query");
        WriteMap(writer, request.query);
        writer.Key("keyword");
        WriteText(writer, request.keyword);
        writer.Key("headers");
        WriteMap(writer, request.headers);
        writer.Key("tokenAccepted");
        writer.Bool(request.tokenAccepted);
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
    return buffer.GetString();
}

// Applies the parameters of GET /control to the settings; false names the first bad parameter.
bool ApplyControl(const httplib::Request& request, ServiceSettings& settings, std::string& bad)
{
    // All changes go into a copy, so a request with one bad parameter changes nothing, even when
    // earlier parameters were good.
    ServiceSettings updated = settings;
    if (request.has_param("mode")) {
        const auto mode = ParseFailureMode(request.get_param_value("mode"));
        if (!mode) {
            bad = "mode";
            return false;
        }
        updated.mode = *mode;
        // A new mode starts afresh: unlimited failures and none let through first. The numbers are
        // read further down, so count and passFirst in the same request still take effect.
        updated.remaining = -1;
        updated.passFirst = 0;
    }
    if (request.has_param("shape")) {
        const auto shape = ParseAnswerShape(request.get_param_value("shape"));
        if (!shape) {
            bad = "shape";
            return false;
        }
        updated.shape = *shape;
    }
    if (request.has_param("redirectTo"))
        updated.redirectTo = request.get_param_value("redirectTo");
    if (request.has_param("scope")) {
        const auto scope = ParseFailureScope(request.get_param_value("scope"));
        if (!scope) {
            bad = "scope";
            return false;
        }
        updated.scope = *scope;
    }
    const std::pair<const char*, int ServiceSettings::*> numbers[] = {
        {"delayMs", &ServiceSettings::delayMs},
        {"status", &ServiceSettings::errorStatus},
        {"count", &ServiceSettings::remaining},
        {"passFirst", &ServiceSettings::passFirst},
        {"videosPerPage", &ServiceSettings::videosPerPage},
        {"commentsPerPage", &ServiceSettings::commentsPerPage},
        {"commentsPerVideo", &ServiceSettings::commentsPerVideo},
    };
    for (const auto& [name, member] : numbers) {
        if (!request.has_param(name))
            continue;
        const auto value = ParseInt(request.get_param_value(name));
        // Only count may be negative, which means failures without limit.
        if (!value || (*value < 0 && member != &ServiceSettings::remaining)) {
            bad = name;
            return false;
        }
        updated.*member = *value;
    }
    // The range checks look at the merged settings, so they also catch a value that was already
    // there before this request.
    if (updated.commentsPerVideo > kMaxCommentsPerVideo) {
        bad = "commentsPerVideo";
        return false;
    }
    if (updated.errorStatus < 100 || updated.errorStatus > 599) {
        bad = "status";
        return false;
    }
    settings = updated;
    return true;
}

}  // namespace

// Holds all the state of the service. Handlers run on the server's threads, so settings, requests,
// requestCount, stopping and serving are touched only under the mutex; appToken does not change
// after construction.
struct SampleDataService::Impl {
    std::string appToken;
    httplib::Server server;
    std::thread thread;
    int port = 0;

    mutable std::mutex mutex;
    // Signals two events: stopping became true, for handlers that wait, and serving became false,
    // for Stop. Each waiter checks its own condition.
    std::condition_variable changed;
    ServiceSettings settings;
    std::deque<RecordedRequest> requests;
    std::size_t requestCount = 0;
    bool stopping = false;
    // True from just before the server thread starts until its listen call has returned.
    bool serving = false;

    Impl(std::string token, ServiceSettings initial) : appToken(std::move(token)), settings(initial) {}

    // Copies the request into the log. The record is built before the lock is taken, which keeps
    // the time under the mutex short.
    void Record(const httplib::Request& request, const std::map<std::string, std::string>& query,
                const std::string& keyword, bool tokenAccepted)
    {
        RecordedRequest record{request.method, request.target, request.path, query, keyword, {}, tokenAccepted};
        for (const auto& [name, value] : request.headers) {
            // A header sent twice is recorded with its first value only.
            if (!IsHiddenHeader(name))
                record.headers.emplace(name, value);
        }
        std::lock_guard lock(mutex);
        requests.push_back(std::move(record));
        if (requests.size() > kLogLimit)
            requests.pop_front();
        ++requestCount;
    }

    // The failure mode for this request, counting it against a limited run of failures.
    FailureMode TakeFailure(FailureScope kind, ServiceSettings& snapshot)
    {
        std::lock_guard lock(mutex);
        // The snapshot is taken before the counters change and under the same lock, so the delay,
        // status or redirect address that Respond uses belongs to the mode returned here.
        snapshot = settings;
        if (settings.mode == FailureMode::Normal || settings.remaining == 0)
            return FailureMode::Normal;
        // Requests outside the scope leave before the counters, so they use up neither passFirst
        // nor remaining.
        if (settings.scope != FailureScope::All && settings.scope != kind)
            return FailureMode::Normal;
        // With passFirst 2 and remaining 3, requests 1 and 2 pass, 3 to 5 fail, and from 6 on all
        // pass again.
        if (settings.passFirst > 0) {
            --settings.passFirst;
            return FailureMode::Normal;
        }
        const FailureMode mode = settings.mode;
        // The mode was saved above because the last counted failure switches the settings back to
        // Normal but must itself still fail. A negative remaining is never counted down.
        if (settings.remaining > 0 && --settings.remaining == 0)
            settings.mode = FailureMode::Normal;
        return mode;
    }

    // Waits on the condition variable instead of sleeping, so Stop can cut the delay short. The
    // mutex is free during the wait and other requests go on.
    void Delay(int milliseconds)
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return stopping; });
    }

    // Blocks this handler, and with it one server thread, until Stop sets stopping.
    void HoldUntilStopped()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return stopping; });
    }

    // Sends `answer`, or what the failure mode makes of it.
    void Respond(const httplib::Request& request, httplib::Response& response, FailureScope kind, Answer answer,
                 const char* contentType)
    {
        ServiceSettings snapshot;
        switch (TakeFailure(kind, snapshot)) {
        case FailureMode::Redirect:
            // The target holds path and query, so the client is sent to the same request at the
            // other address. The prepared answer is dropped.
            response.set_redirect(snapshot.redirectTo + request.target, 302);
            return;
        case FailureMode::Slow:
            Delay(snapshot.delayMs);
            break;
        case FailureMode::Hang:
            // The service is ending: what goes out now is no answer the client was waiting for.
            HoldUntilStopped();
            answer = ErrorAnswer(503, "sample failure mode: hang, service stopping");
            contentType = kJsonType;
            break;
        case FailureMode::Broken:
            // Half a body under the answer's unchanged status: the transfer itself is complete,
            // but the JSON or HTML breaks off, perhaps inside a character.
            answer.body.resize(answer.body.size() / 2);
            break;
        case FailureMode::Empty:
            // The status stays that of the answer, so an empty body can come with 200.
            answer.body.clear();
            break;
        case FailureMode::Error:
            answer = ErrorAnswer(snapshot.errorStatus, "sample failure mode: error");
            contentType = kJsonType;
            break;
        case FailureMode::Normal:
            break;
        }
        Send(response, answer, contentType);
    }

    // Chooses the answer from type and, for searches, search_source. It locks the mutex through
    // Settings, so it must not be called with the mutex held.
    Answer ApiAnswer(const std::map<std::string, std::string>& query, const std::string& keyword)
    {
        const auto value = [&query](const char* name) {
            // A missing parameter reads as an empty string: an empty cursor means the first page,
            // and an empty type ends in the 400 answer.
            const auto found = query.find(name);
            return found == query.end() ? std::string{} : found->second;
        };
        // One copy serves the whole answer, so page size and shape match even when /control
        // changes them meanwhile.
        const ServiceSettings current = Settings();
        const AnswerShape shape = current.shape;
        // These shapes refuse every request with an accepted token, before type is looked at.
        if (shape == AnswerShape::CodeBody || shape == AnswerShape::StatusBody)
            return RefusalAnswer(shape, current.errorStatus);
        const std::string type = value("type");
        if (type == "search") {
            const std::string source = value("search_source");
            if (source == "video_search")
                return KeywordSearchAnswer(keyword, value("cursor"), current.videosPerPage, shape);
            if (source == "poi")
                return PlaceSearchAnswer(keyword);
            return ErrorAnswer(400, "search_source must be video_search or poi");
        }
        if (type == "getaweme")
            return PlaceVideosAnswer(value("poi_id"), value("cursor"), current.videosPerPage, shape);
        if (type == "comment")
            return CommentsAnswer(value("aweme_id"), value("cursor"), current.commentsPerPage, shape,
                                  current.commentsPerVideo);
        return ErrorAnswer(400, "type must be search, getaweme or comment");
    }

    void HandleApi(const httplib::Request& request, httplib::Response& response)
    {
        // Parsed from the raw target because httplib's own parameters turn "+" into a blank, which
        // would damage base64 text.
        const auto query = ParseQuery(request.target);
        const auto keywordParam = query.find("keyword");
        const std::string keyword = keywordParam == query.end() ? std::string{} : DecodeKeyword(keywordParam->second);
        // Exactly one header is accepted; a request that sends the token twice is refused even if
        // both values are right.
        const bool tokenAccepted = request.get_header_value_count("APP-TOKEN") == 1 &&
                                   request.get_header_value("APP-TOKEN") == appToken;
        // Recording comes before the refusal, so requests with a wrong token show up in the log
        // too.
        Record(request, query, keyword, tokenAccepted);
        if (!tokenAccepted) {
            // Goes out through Send, not Respond, so a refused request neither meets a failure
            // mode nor uses up its count.
            Send(response, ErrorAnswer(403, "APP-TOKEN missing or wrong"), kJsonType);
            return;
        }
        Respond(request, response, FailureScope::Api, ApiAnswer(query, keyword), kJsonType);
    }

    void HandleProfile(const httplib::Request& request, httplib::Response& response)
    {
        // Profile pages ask for no token, so tokenAccepted is false here whatever the request
        // carries.
        Record(request, ParseQuery(request.target), {}, false);
        // The part of the path after "/user/"; the query is not in it.
        const std::string secUid = request.matches[1];
        Respond(request, response, FailureScope::Profile, Answer{200, ProfilePageHtml(secUid)}, kHtmlType);
    }

    void HandleControl(const httplib::Request& request, httplib::Response& response)
    {
        std::string bad;
        std::string body;
        {
            // One lock covers change and output, so the body shows the settings this request made
            // and not those of another one in between.
            std::lock_guard lock(mutex);
            if (ApplyControl(request, settings, bad))
                body = SettingsJson(settings);
        }
        // ApplyControl names a parameter exactly when it fails, so an empty name means success.
        if (!bad.empty()) {
            Send(response, ErrorAnswer(400, "bad control parameter: " + bad), kJsonType);
            return;
        }
        response.set_content(body, kJsonType);
    }

    ServiceSettings Settings() const
    {
        std::lock_guard lock(mutex);
        return settings;
    }

    // Registers the handlers; called once, before the server listens. They capture the Impl
    // pointer, which stays valid because Stop joins the server thread before Impl goes away.
    void Route()
    {
        server.Get("/api.php", [this](const httplib::Request& q, httplib::Response& r) { HandleApi(q, r); });
        server.Get(R"(/user/(.+))", [this](const httplib::Request& q, httplib::Response& r) { HandleProfile(q, r); });
        server.Get("/control", [this](const httplib::Request& q, httplib::Response& r) { HandleControl(q, r); });
        server.Get("/control/requests", [this](const httplib::Request&, httplib::Response& r) {
            // The log is turned into JSON under the lock, since requests may be recorded at the
            // same time.
            std::lock_guard lock(mutex);
            r.set_content(RequestsJson(requests, requestCount), kJsonType);
        });
        server.Get("/control/reset", [this](const httplib::Request&, httplib::Response& r) {
            std::lock_guard lock(mutex);
            // Goes back to the defaults of ServiceSettings, not to the settings given to the
            // constructor.
            settings = ServiceSettings{};
            requests.clear();
            requestCount = 0;
            r.set_content(SettingsJson(settings), kJsonType);
        });
        // Idle keep-alive connections hold a server thread; a short time-out lets Stop end soon.
        server.set_keep_alive_timeout(1);
    }
};

SampleDataService::SampleDataService(std::string appToken, ServiceSettings settings)
    : impl_(std::make_unique<Impl>(std::move(appToken), settings))
{
    impl_->Route();
}

SampleDataService::~SampleDataService()
{
    Stop();
}

// Port 0 lets the system choose a free port, which Port then tells. Returns false when already
// started or when the bind fails; no thread exists after a failed bind, so Start can be tried
// again.
bool SampleDataService::Start(int port)
{
    if (impl_->thread.joinable())
        return false;
    if (port == 0) {
        impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
        if (impl_->port <= 0)
            return false;
    } else {
        if (!impl_->server.bind_to_port("127.0.0.1", port))
            return false;
        impl_->port = port;
    }
    {
        // Set before the thread exists: a Stop right after Start must find serving true, and
        // stopping may still be true from an earlier Stop.
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = false;
        impl_->serving = true;
    }
    impl_->thread = std::thread([impl = impl_.get()] {
        impl->server.listen_after_bind();
        std::lock_guard lock(impl->mutex);
        // Reached once the server has ended; the notification releases the wait in Stop.
        impl->serving = false;
        impl->changed.notify_all();
    });
    // A Stop() before the loop runs would be lost and leave the thread listening for ever.
    for (int i = 0; i < 5000 && !impl_->server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

int SampleDataService::Port() const
{
    return impl_->port;
}

std::string SampleDataService::BaseAddress() const
{
    return "http://127.0.0.1:" + std::to_string(impl_->port);
}

// Does nothing without a running thread, so it can be called twice and again by the destructor.
void SampleDataService::Stop()
{
    if (!impl_->thread.joinable())
        return;
    std::unique_lock lock(impl_->mutex);
    // Comes before the server is stopped: handlers in Delay or HoldUntilStopped would otherwise
    // keep their threads, and the server could not end.
    impl_->stopping = true;
    impl_->changed.notify_all();
    // The server ignores a stop that comes before its accept loop has begun, so ask until it ends.
    while (impl_->serving) {
        // Handlers that are finishing and the server thread itself need the mutex, so it is free
        // while the server is asked to stop.
        lock.unlock();
        impl_->server.stop();
        lock.lock();
        // Waits at most 20 ms before asking again, and goes on at once when the server thread
        // reports its end.
        impl_->changed.wait_for(lock, std::chrono::milliseconds(20), [this] { return !impl_->serving; });
    }
    lock.unlock();
    impl_->thread.join();
}

// Returns a copy; under a limited run its counters show what is left, and the mode reads Normal
// once the run is used up.
ServiceSettings SampleDataService::Settings() const
{
    return impl_->Settings();
}

// Replaces everything at once, counters included. A request that has already taken its snapshot
// finishes with the old values.
void SampleDataService::SetSettings(const ServiceSettings& settings)
{
    std::lock_guard lock(impl_->mutex);
    impl_->settings = settings;
}

// Copies the log, oldest first, so the caller can read it without the lock while new requests
// arrive.
std::vector<RecordedRequest> SampleDataService::Requests() const
{
    std::lock_guard lock(impl_->mutex);
    return {impl_->requests.begin(), impl_->requests.end()};
}

// Empties log and total together and leaves the settings alone, unlike /control/reset.
void SampleDataService::ClearRequests()
{
    std::lock_guard lock(impl_->mutex);
    impl_->requests.clear();
    impl_->requestCount = 0;
}

}  // namespace korvex::sampleservice
