#pragma once

#include "tools/sampleservice/SampleData.h"
#include "tools/sampleservice/ServiceSettings.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korvex::sampleservice {

// One request the service received on /api.php or /user/. The APP-TOKEN's value is never kept,
// only whether it was accepted.
struct RecordedRequest {
    std::string method;
    std::string target;
    std::string path;
    std::map<std::string, std::string> query;
    std::string keyword;  // the decoded keyword of a search, else empty
    std::map<std::string, std::string> headers;
    bool tokenAccepted = false;  // always false for profile pages, which need no token
};

// A local stand-in for the outside data service, serving sample data on 127.0.0.1:
//   GET /api.php?type=search|getaweme|comment...   (needs the APP-TOKEN header)
//   GET /user/<sec_uid>                           a profile page with or without the region element
//   GET /control?mode=&scope=&delayMs=&status=&count=&passFirst=&redirectTo=&videosPerPage=&commentsPerPage=&shape=
//   GET /control/requests                         the requests received, as JSON
//   GET /control/reset                            normal answers, default page sizes, empty log
class SampleDataService {
public:
    explicit SampleDataService(std::string appToken = kSampleAppToken, ServiceSettings settings = {});
    ~SampleDataService();
    SampleDataService(const SampleDataService&) = delete;
    SampleDataService& operator=(const SampleDataService&) = delete;

    // Listens on 127.0.0.1:port (0 picks a free port) and serves on a thread of its own.
    bool Start(int port = 0);
    int Port() const;
    std::string BaseAddress() const;
    // Ends the service; answers that are being delayed end at once. Safe to call more than once.
    void Stop();

    ServiceSettings Settings() const;
    void SetSettings(const ServiceSettings& settings);
    std::vector<RecordedRequest> Requests() const;
    void ClearRequests();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace korvex::sampleservice
