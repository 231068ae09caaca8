#pragma once

#include "tools/sampleservice/SampleDataService.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <rapidjson/document.h>

#include <memory>
#include <string>

namespace korvex::sampleservice::testing {

// The keyword parameter the data service's client sends: base64 of the URL-encoded UTF-8 keyword.
std::string EncodeKeyword(const std::string& keyword);

rapidjson::Document ParseJson(const std::string& body);

// A running in-process service and a client that sends the right token.
class SampleServiceTest : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    httplib::Result Api(const std::string& query, const std::string& token = kSampleAppToken);
    httplib::Result Get(const std::string& target);
    // GET /api.php with the query, expecting status 200 and a JSON object with "result".
    rapidjson::Document ApiJson(const std::string& query);

    std::unique_ptr<SampleDataService> service;
    std::unique_ptr<httplib::Client> client;
};

}  // namespace korvex::sampleservice::testing
