/*
 * Runs one browser and one fixture server for a whole test program and remembers part of what that
 * server was asked. A global googletest environment creates the bed before the first test and
 * deletes it after the last, and AddRoutes hands the server its pages. Handlers for the counted
 * text files record each request under a lock, and the two query functions read the same record
 * from the test's side. The counts and the header live as long as the process, so one test sees
 * what earlier tests left behind.
 */
#include "tests/devtools/commands/support/CommandsTestBed.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace korvex::devtools::testing {

namespace {

// Null except between the environment's SetUp and TearDown, so neither a static initializer nor a
// test's constructor at namespace scope may use it.
BrowserTestBed* bed = nullptr;

// What the server saw: requests by path, and the last X-Extra header.
std::mutex seenLock;
// Grows for the whole run and is not reset between tests; compare a count before and after an
// action instead of expecting an absolute number.
std::map<std::string, int> served;
std::string lastExtraHeader;

// Handlers run on the server's own threads while tests read, hence the lock. A request without
// X-Extra leaves the previous value in place, so an old header can outlive later requests.
void Count(const httplib::Request& request)
{
    std::lock_guard guard(seenLock);
    ++served[request.path];
    if (request.has_header("X-Extra"))
        lastExtraHeader = request.get_header_value("X-Extra");
}

// The listeners capture on the document, so an event is noted before handlers nearer its target
// run. The onsubmit handler returns false to keep the form from navigating, which would throw away
// __events and __submitted.
constexpr const char* kInputPage = R"html(<!doctype html><meta charset="utf-8">
<style>body{margin:0;height:5000px} input,textarea{display:block}</style>
<form id="form" onsubmit="window.__submitted = (window.__submitted || 0) + 1; return false;"><input id="text"></form>
<textarea id="area"></textarea>
<script>
window.__events = [];
const note = text => __events.push(text);
for (const type of ['keydown', 'keypress', 'keyup'])
  document.addEventListener(type, e => note(type + ':' + e.key + ':' + (e.shiftKey ? 'shift' : '-')), true);
for (const type of ['mousedown', 'mouseup', 'auxclick'])
  document.addEventListener(type, e => note(type + ':' + e.button), true);
for (const type of ['touchstart', 'touchmove', 'touchend'])
  document.addEventListener(type, e => { const t = e.changedTouches[0]; note(type + ':' + Math.round(t.clientX) + ',' + Math.round(t.clientY)); }, true);
</script>)html";

// Fills every kind of storage of its origin; window.__filled is set once all of it is written.
constexpr const char* kFillPage = R"html(<!doctype html><meta charset="utf-8"><script>
document.cookie = 'kept=1; path=/';
localStorage.setItem('local', '1');
(async () => {
  await new Promise((resolve, reject) => {
    const open = indexedDB.open('filled', 1);
    open.onupgradeneeded = () => open.result.createObjectStore('items');
    open.onsuccess = () => { open.result.close(); resolve(); };
    open.onerror = reject;
  });
  await (await caches.open('filled')).put('/cached-entry', new Response('entry'));
  window.__filled = true;
})();
</script>)html";

// Each event overwrites the last one, so angles 1, 2 and 3 are kept as the text "1,2,3"; before
// the first event the variable is undefined.
constexpr const char* kRecordOrientation =
    "<script>addEventListener('deviceorientation', e => { window.__orientation = [e.alpha, e.beta, e.gamma].join(','); "
    "});</script>";

std::string Document(const std::string& body)
{
    return "<!doctype html><html><head><meta charset=\"utf-8\"><style>body{margin:0} "
           "iframe{display:block;width:100%;height:200px;border:0}</style></head><body><input type=\"file\" "
           "id=\"file\"><script src=\"/app.js\"></script>" +
           std::string(kRecordOrientation) + body + "</body></html>";
}

void AddRoutes(httplib::Server& routes)
{
    routes.Get("/frames.html", [](const httplib::Request&, httplib::Response& response) {
        // The bed is read when the request arrives, not when the route is added: AddRoutes is
        // passed to the constructor whose result is not yet stored in the pointer.
        SendHtml(response, Document("<iframe allow=\"geolocation; accelerometer; gyroscope; magnetometer\" src=\"" +
                                    bed->CrossSiteUrl("/child.html") + "\"></iframe>"));
    });
    routes.Get("/child.html", [](const httplib::Request&, httplib::Response& response) {
        SendHtml(response, Document("<p>child</p>"));
    });
    routes.Get("/plain.html", [](const httplib::Request&, httplib::Response& response) {
        SendHtml(response, "<!doctype html><title>plain</title>");
    });
    routes.Get("/app.js", [](const httplib::Request&, httplib::Response& response) {
        response.set_header("Cache-Control", "no-store");
        response.set_content("function hit(n) {\n  return n + 1;\n}\n", "text/javascript");
    });
    routes.Get("/input.html", [](const httplib::Request&, httplib::Response& response) {
        SendHtml(response, kInputPage);
    });
    routes.Get("/upload.html", [](const httplib::Request&, httplib::Response& response) {
        SendHtml(response, "<!doctype html><input type=\"file\" id=\"files\" multiple>");
    });
    routes.Get("/fill.html", [](const httplib::Request&, httplib::Response& response) {
        SendHtml(response, kFillPage);
    });
    // One pattern serves exactly three names, and Count files each under its full path, such as
    // "/blocked.txt".
    routes.Get(R"(/(allowed|blocked|headers)\.txt)", [](const httplib::Request& request, httplib::Response& response) {
        Count(request);
        response.set_header("Cache-Control", "no-store");
        response.set_content("text", "text/plain");
    });
    routes.Get("/cached.txt", [](const httplib::Request& request, httplib::Response& response) {
        Count(request);
        // Within the hour the browser may answer a repeated load from its cache. Such a load never
        // reaches Count, so an unchanged count shows that the cache was used.
        response.set_header("Cache-Control", "max-age=3600");
        response.set_content("cached", "text/plain");
    });
    routes.Get("/download.bin", [](const httplib::Request&, httplib::Response& response) {
        response.set_header("Cache-Control", "no-store");
        response.set_header("Content-Disposition", "attachment; filename=\"dl.bin\"");
        response.set_content("downloaded bytes", "application/octet-stream");
    });
}

class Environment : public ::testing::Environment {
public:
    void SetUp() override { bed = new BrowserTestBed(AddRoutes, BrowserTestBed::Debugger::On); }
    void TearDown() override
    {
        delete bed;
        bed = nullptr;
    }
};

// Registered during static initialization, so it is in place before the tests run. Googletest owns
// the object and deletes it; the pointer exists only to give the call a place at namespace scope.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace

// Dereferences the pointer unchecked, so call it only while the environment is set up.
BrowserTestBed& CommandsBed()
{
    return *bed;
}

// A path that was never counted is inserted with 0 and returns 0. That includes pages whose
// handlers don't call Count, such as /plain.html, however often they were loaded.
int ServedCount(const std::string& path)
{
    std::lock_guard guard(seenLock);
    return served[path];
}

std::string LastExtraHeader()
{
    std::lock_guard guard(seenLock);
    return lastExtraHeader;
}

}  // namespace korvex::devtools::testing
