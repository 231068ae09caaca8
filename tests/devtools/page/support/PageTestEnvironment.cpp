/*
 * Keeps one browser and fixture server alive for the whole test binary. A registered gtest
 * environment creates the global Fixtures before the first test and destroys it after the last,
 * and PageTestEnvironment forwards to it without state of its own. Route handlers run on server
 * threads and report finished delays by tag, which tests read through Served().
 */
#include "tests/devtools/page/support/PageTestEnvironment.h"

#include "tests/devtools/page/support/BrowserTestBed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

namespace korvex::devtools::testing {

namespace {

constexpr auto kSlowDelay = std::chrono::milliseconds(1500);
constexpr auto kHangLimit = std::chrono::seconds(120);

// State shared by the route handlers and the tests. The mutex guards the served tags and the
// ending flag; bed is set once in SetUp and not covered by it.
class Fixtures {
public:
    std::unique_ptr<BrowserTestBed> bed;

    void MarkServed(const std::string& tag)
    {
        std::lock_guard lock(lock_);
        served_.insert(tag);
    }
    bool Served(const std::string& tag) const
    {
        std::lock_guard lock(lock_);
        return served_.contains(tag);
    }
    // Holds a request until the environment ends.
    void Hang()
    {
        std::unique_lock lock(lock_);
        // The predicate handles spurious wakeups and returns at once for a request that arrives
        // after the release. The limit frees the server thread even if no release comes.
        released_.wait_for(lock, kHangLimit, [this] { return ending_; });
    }
    void ReleaseHanging()
    {
        {
            // The flag changes under the lock, so a waiter that has just tested it cannot miss the
            // notification.
            std::lock_guard lock(lock_);
            ending_ = true;
        }
        released_.notify_all();
    }

private:
    mutable std::mutex lock_;
    std::condition_variable released_;
    std::set<std::string> served_;
    bool ending_ = false;
};

Fixtures* fixtures = nullptr;

void SendImage(httplib::Response& response)
{
    // A 1x1 GIF.
    static const std::string kGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00"
                                  "\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                                  43);
    response.set_header("Cache-Control", "no-store");
    response.set_content(kGif, "image/gif");
}

void AddRoutes(Fixtures& f, httplib::Server& routes)
{
    routes.Get("/plain.html", [](const httplib::Request&, httplib::Response& response) {
        SendHtml(response, "<!doctype html><html><head><title>Plain</title></head>"
                           "<body><p id=\"greeting\">hello</p></body></html>");
    });
    routes.Get("/child.html", [](const httplib::Request&, httplib::Response& response) {
        SendHtml(response, "<!doctype html><html><head><title>Child</title></head><body>child</body></html>");
    });
    routes.Get("/slow.html", [](const httplib::Request& request, httplib::Response& response) {
        // The tag travels on to the image request, so /slow.html?tag=t3 leads to
        // /slow-image?tag=t3 and then to Served("t3").
        SendHtml(response, "<!doctype html><html><body><img src=\"/slow-image?tag=" + request.get_param_value("tag") +
                               "\"></body></html>");
    });
    routes.Get("/slow-image", [&f](const httplib::Request& request, httplib::Response& response) {
        std::this_thread::sleep_for(kSlowDelay);
        // Marked after the delay but before the response is filled, so a true Served() means that
        // the wait is over, not that the browser already has the image.
        f.MarkServed(request.get_param_value("tag"));
        SendImage(response);
    });
    routes.Get("/late.html", [&f](const httplib::Request& request, httplib::Response& response) {
        std::this_thread::sleep_for(kSlowDelay);
        f.MarkServed(request.get_param_value("tag"));
        SendHtml(response, "<!doctype html><html><head><title>Late</title></head><body>late</body></html>");
    });
    routes.Get("/hang.html", [](const httplib::Request&, httplib::Response& response) {
        SendHtml(response, "<!doctype html><html><body><img src=\"/hang-image\"></body></html>");
    });
    routes.Get("/hang-image", [&f](const httplib::Request&, httplib::Response& response) {
        f.Hang();
        SendImage(response);
    });
    routes.Get("/frames.html", [&f](const httplib::Request& request, httplib::Response& response) {
        // The tag passes through the cross-site child to its slow image, so Served() here reports
        // on the image inside that frame. The bed is looked up per request because it does not
        // exist yet when the routes are added.
        const std::string cross = f.bed->CrossSiteUrl("/child-slow.html?tag=" + request.get_param_value("tag"));
        SendHtml(response, "<!doctype html><html><head><title>Frames</title></head><body>"
                           "<iframe name=\"same\" src=\"/child.html?same\"></iframe>"
                           "<iframe name=\"cross\" src=\"" + cross + "\"></iframe></body></html>");
    });
    routes.Get("/child-slow.html", [](const httplib::Request& request, httplib::Response& response) {
        SendHtml(response, "<!doctype html><html><head><title>Cross</title></head><body>cross"
                           "<img src=\"/slow-image?tag=" + request.get_param_value("tag") + "\"></body></html>");
    });
}

class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The global must be set before the bed is built, since the bed's constructor calls the
        // lambda that dereferences it.
        fixtures = new Fixtures;
        fixtures->bed = std::make_unique<BrowserTestBed>(
            [](httplib::Server& routes) { AddRoutes(*fixtures, routes); });
    }

    void TearDown() override
    {
        // A request held back would keep the server from stopping.
        fixtures->ReleaseHanging();
        // The bed goes first, while the mutex and tags its handlers use still exist. A plain
        // delete would destroy it last, because it is the first member declared.
        fixtures->bed.reset();
        delete fixtures;
        fixtures = nullptr;
    }
};

// Initialising this variable registers the environment before the tests run; gtest then owns the
// object and deletes it.
[[maybe_unused]] ::testing::Environment* const registered = ::testing::AddGlobalTestEnvironment(new Environment);

// Incremented before use, so the tags run t1, t2, t3 and stay distinct across threads.
std::atomic<int> lastTag{0};

}  // namespace

PageTestEnvironment& PageTestEnvironment::Get()
{
    static PageTestEnvironment environment;
    return environment;
}

bool PageTestEnvironment::Ready() const
{
    // The null check covers calls outside SetUp and TearDown; the other accessors dereference the
    // global directly and need the environment to be running.
    return fixtures != nullptr && fixtures->bed->Ready();
}

int PageTestEnvironment::DevToolsPort() const
{
    return fixtures->bed->DevToolsPort();
}

std::string PageTestEnvironment::PageUrl(const std::string& path) const
{
    return fixtures->bed->Url(path);
}

std::string PageTestEnvironment::CrossSiteUrl(const std::string& path) const
{
    return fixtures->bed->CrossSiteUrl(path);
}

bool PageTestEnvironment::Served(const std::string& tag) const
{
    return fixtures->Served(tag);
}

std::string PageTestEnvironment::NewTag()
{
    return "t" + std::to_string(++lastTag);
}

DevToolsBrowser PageTestEnvironment::Browser() const
{
    return fixtures->bed->Browser();
}

ScopedTarget::ScopedTarget(const std::string& url)
{
    DevToolsBrowser browser = PageTestEnvironment::Get().Browser();
    id_ = browser.NewTarget(url, page_);
    // A target that is not listed in time counts as not opened, and clearing the id also makes the
    // destructor leave it alone.
    if (!id_.empty() && !WaitUntil([&] { return page_.IsTargetListed(); }))
        id_.clear();
}

ScopedTarget::~ScopedTarget()
{
    if (id_.empty())
        return;
    // The page lets go of its connection before the target behind it is closed.
    page_.Disconnect();
    CloseTargetAndWait(PageTestEnvironment::Get().Browser(), id_);
}

}  // namespace korvex::devtools::testing
