#include "tests/devtools/commands/support/CommandsTestBed.h"

#include <gtest/gtest.h>

namespace korvex::devtools::testing {

namespace {

BrowserTestBed* bed = nullptr;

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

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace

BrowserTestBed& CommandsBed()
{
    return *bed;
}

}  // namespace korvex::devtools::testing
