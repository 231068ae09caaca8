/*
 * Runs one browser and one HTTP server for the whole test binary and hands tests their pages. A
 * global test environment creates both before the first test and deletes them after the last one;
 * the functions of ElementFixtures reach them through a single pointer. Ready must have returned
 * true before an address, the picture or an OpenedPage is asked for, since those use the pointer
 * unchecked. OpenedPage then opens a target, waits for its document and closes it again in its
 * destructor.
 */
#include "tests/devtools/elements/support/ElementFixtures.h"

#include "platform/core/Base64.h"
#include "tests/devtools/page/support/BrowserTestBed.h"
#include "tools/sampleservice/ProfilePage.h"

#include <gtest/gtest.h>

#include <memory>

namespace korvex::devtools::testing {

namespace {

// The same text stands twice in the elements page below, as an img address and as a background.
// Tests compare the bytes of both with this picture, so the three copies must stay equal.
constexpr const char* kPixelPngBase64 =
    "iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAADklEQVR4nGP4z8AAQv8BD/kD/YURmXYAAAAASUVORK5CYII=";

// The raw string needs its html delimiter: the button's onclick contains a closing parenthesis
// followed by a quote, which would end a string without one. Tests compare texts, attributes and
// the start of the head literally.
constexpr const char* kElementsPage = R"html(<!doctype html>
<html><head><meta charset="utf-8"><title>Elements</title></head>
<body style="margin:0;height:3000px">
<div id="list"><span class="item">one</span><span class="item">two</span><span class="item">three &amp; <b>bold</b></span></div>
<p id="single" title="it's">single quote</p>
<p id="double" title='say "hi"'>double quote</p>
<p id="a:b">colon id</p>
<p id="region">IP属地：浙江</p>
<div id="empty"></div>
<input id="name" value="start">
<input id="box" type="checkbox">
<select id="choice"><option>a</option><option selected>b</option><option>c</option></select>
<div id="target" data-kind="plain">target text</div>
<button id="button" onclick="window.clicks=(window.clicks||0)+1;throw new Error('handler')">press</button>
<div id="scroller" style="width:100px;height:80px;overflow:hidden"><div style="width:400px;height:300px"></div></div>
<div id="box10" style="position:absolute;left:10px;top:20px;width:30px;height:40px"></div>
<img id="pic" src="/pixel.png">
<img id="inline" src="data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAADklEQVR4nGP4z8AAQv8BD/kD/YURmXYAAAAASUVORK5CYII=">
<img id="nosrc">
<div id="bg" style="background-image:url('/pixel.png');width:2px;height:1px"></div>
<div id="inlinebg" style="background-image:url('data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAADklEQVR4nGP4z8AAQv8BD/kD/YURmXYAAAAASUVORK5CYII=')"></div>
<canvas id="canvas" width="4" height="3"></canvas>
<script>
var c = document.getElementById('canvas').getContext('2d');
c.fillStyle = '#00ff00';
c.fillRect(0, 0, 4, 3);
</script>
</body></html>
)html";

// Inside /outer.html the frame begins at (100, 50) without a border, so #spot lies at (110, 70)
// there; /nested.html adds the same offset again, giving (210, 120).
constexpr const char* kInnerPage = R"html(<!doctype html>
<html><body style="margin:0">
<div id="spot" style="position:absolute;left:10px;top:20px;width:5px;height:5px">spot</div>
</body></html>
)html";

// Every read of canvasnode.toDataURL is counted and answered with an empty picture.
constexpr const char* kCanvasCountPage = R"html(<!doctype html>
<html><body>
<img id="pic" src="/pixel.png">
<script>
window.canvasReads = 0;
Object.defineProperty(window, 'canvasnode', {
  configurable: true,
  get: function() { return window.countedCanvas; },
  set: function(canvas) {
    canvas.toDataURL = function() { window.canvasReads++; return 'data:,'; };
    window.countedCanvas = canvas;
  }
});
</script>
</body></html>
)html";

// The picture outlives the server that hands it out.
struct Fixtures {
    // Members are destroyed in reverse order, so being declared before bed is what keeps the bytes
    // alive until the server is gone.
    ImageBytes pixel;
    std::unique_ptr<BrowserTestBed> bed;
};

// Null before SetUp and after TearDown; Ready tests for that first.
Fixtures* fixtures = nullptr;

// The handlers keep a reference to f and look at its members when a request arrives. That matters
// for bed, which is assigned only after its constructor has returned.
void AddRoutes(Fixtures& f, httplib::Server& routes)
{
    routes.Get("/elements.html",
               [](const httplib::Request&, httplib::Response& response) { SendHtml(response, kElementsPage); });
    routes.Get("/inner.html",
               [](const httplib::Request&, httplib::Response& response) { SendHtml(response, kInnerPage); });
    routes.Get("/canvas-count.html",
               [](const httplib::Request&, httplib::Response& response) { SendHtml(response, kCanvasCountPage); });
    routes.Get("/outer.html", [](const httplib::Request& request, httplib::Response& response) {
        SendHtml(response, "<!doctype html><html><body style=\"margin:0\">"
                           "<iframe id=\"frame\" src=\"" + request.get_param_value("inner") + "\" "
                           "style=\"position:absolute;left:100px;top:50px;border:0;width:300px;height:200px\">"
                           "</iframe><div style=\"height:3000px\"></div></body></html>");
    });
    routes.Get("/nested.html", [&f](const httplib::Request& request, httplib::Response& response) {
        // The inner address is relative, so the innermost page comes from the same site as the
        // /outer.html that holds it, also in the cross-site case.
        const std::string path = "/outer.html?inner=inner.html";
        // A missing parameter or a value other than cross gives the same-site frame.
        const std::string middle = request.get_param_value("site") == "cross" ? f.bed->CrossSiteUrl(path)
                                                                                : f.bed->Url(path);
        SendHtml(response, "<!doctype html><html><body style=\"margin:0\">"
                           "<iframe src=\"" + middle + "\" "
                           "style=\"position:absolute;left:100px;top:50px;border:0;width:400px;height:300px\">"
                           "</iframe></body></html>");
    });
    // The group takes one path segment without a slash: /profile/abc passes abc on to the page
    // builder.
    routes.Get(R"(/profile/([^/]+))", [](const httplib::Request& request, httplib::Response& response) {
        SendHtml(response, sampleservice::ProfilePageHtml(request.matches[1].str()));
    });
    routes.Get("/pixel.png", [&f](const httplib::Request&, httplib::Response& response) {
        // Built from a range and not from a C string, so zero bytes in the picture do not cut it
        // short.
        response.set_content(std::string(f.pixel.begin(), f.pixel.end()), "image/png");
    });
}

class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Assigned before the bed is created, because the route callback dereferences this
        // pointer.
        fixtures = new Fixtures;
        // A text that can't be decoded leaves the picture empty, which Ready then reports as
        // false.
        fixtures->pixel = platform::Base64Decode(kPixelPngBase64).value_or(ImageBytes{});
        fixtures->bed = std::make_unique<BrowserTestBed>(
            [](httplib::Server& routes) { AddRoutes(*fixtures, routes); });
    }

    void TearDown() override
    {
        delete fixtures;
        fixtures = nullptr;
    }
};

// Registration happens while globals are initialised, before the tests run. The framework takes
// ownership of the object, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const registered = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace

bool ElementFixtures::Ready()
{
    return fixtures != nullptr && fixtures->bed->Ready() && !fixtures->pixel.empty();
}

std::string ElementFixtures::Url(const std::string& path)
{
    return fixtures->bed->Url(path);
}

std::string ElementFixtures::CrossSiteUrl(const std::string& path)
{
    return fixtures->bed->CrossSiteUrl(path);
}

// The reference stays valid until TearDown deletes the fixtures.
const ImageBytes& ElementFixtures::PixelPng()
{
    return fixtures->pixel;
}

OpenedPage::OpenedPage(const std::string& url)
{
    id_ = fixtures->bed->Browser().NewTarget(url, page_);
    if (id_.empty())
        return;
    // The target first shows an empty document that is complete too; wait for the address itself.
    ready_ = WaitUntil([&] {
        EvaluationResult result;
        // State and address are compared as one string, so `url` must be written exactly as the
        // browser reports it; a difference in form would make the wait run out and leave ready_
        // false.
        return page_.Evaluate("document.readyState+' '+location.href", {}, &result) &&
               result.stringValue == "complete " + url;
    });
}

OpenedPage::~OpenedPage()
{
    // Without an id no target was opened. One that opened but did not become ready still has its
    // id and is closed here.
    if (id_.empty())
        return;
    page_.Disconnect();
    CloseTargetAndWait(fixtures->bed->Browser(), id_);
}

std::string OpenedPage::FrameContext(const std::string& urlEnd)
{
    std::string contextKey;
    // The result of the wait is not needed: if time runs out, contextKey is still empty, and that
    // is what the caller gets.
    WaitUntil([&] {
        FrameList list;
        page_.GetFrameList(list);
        for (const FrameRecord& frame : page_.frames) {
            // Skips the top frame, which has no parent, frames at other addresses, and frames
            // whose script context is not there yet; the last kind may pass on a later round.
            if (frame.parentKey.empty() || !frame.url.ends_with(urlEnd) || frame.contextKey.empty())
                continue;
            EvaluationResult result;
            if (page_.Evaluate("document.readyState", frame.contextKey, &result) && result.stringValue == "complete") {
                contextKey = frame.contextKey;
                return true;
            }
        }
        return false;
    });
    return contextKey;
}

}  // namespace korvex::devtools::testing
