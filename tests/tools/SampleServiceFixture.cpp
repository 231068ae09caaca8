/*
 * Runs the service inside the test process and talks to it over real HTTP on the loopback address.
 * SetUp starts the service first because the client needs its port, and the request helpers all go
 * through that one client. EncodeKeyword builds keyword parameters, and ParseJson leaves it to the
 * caller to ask for parse errors.
 */
#include "tests/tools/SampleServiceFixture.h"

#include <cctype>

namespace korvex::sampleservice::testing {

// URL-encodes first and then writes base64 over that text, not over the raw UTF-8. "abc" needs no
// escaping and becomes "YWJj".
std::string EncodeKeyword(const std::string& keyword)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string urlEncoded;
    // The byte has to be unsigned: a negative value is not allowed in isalnum and would give a
    // wrong index into kHex.
    for (unsigned char c : keyword) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            urlEncoded.push_back(static_cast<char>(c));
        } else {
            urlEncoded.push_back('%');
            urlEncoded.push_back(kHex[c >> 4]);
            urlEncoded.push_back(kHex[c & 15]);
        }
    }
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string base64;
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for texts shorter than two
    // characters.
    for (; i + 2 < urlEncoded.size(); i += 3) {
        // Three bytes form one 24-bit number that is cut into four 6-bit indexes: "abc" is
        // 0x616263, which gives 24, 22, 9 and 35, the letters Y, W, J and j.
        const unsigned n = (static_cast<unsigned char>(urlEncoded[i]) << 16) |
                           (static_cast<unsigned char>(urlEncoded[i + 1]) << 8) |
                           static_cast<unsigned char>(urlEncoded[i + 2]);
        for (int shift : {18, 12, 6, 0})
            base64.push_back(kAlphabet[(n >> shift) & 63]);
    }
    // One byte left over gives two characters and "==", two give three characters and "=". The
    // missing low bits are zero.
    const std::size_t left = urlEncoded.size() - i;
    if (left > 0) {
        unsigned n = static_cast<unsigned char>(urlEncoded[i]) << 16;
        if (left == 2)
            n |= static_cast<unsigned char>(urlEncoded[i + 1]) << 8;
        base64.push_back(kAlphabet[(n >> 18) & 63]);
        base64.push_back(kAlphabet[(n >> 12) & 63]);
        base64.push_back(left == 2 ? kAlphabet[(n >> 6) & 63] : '=');
        base64.push_back('=');
    }
    return base64;
}

rapidjson::Document ParseJson(const std::string& body)
{
    // After a failed parse the document is null, and asking a null value for a member is an
    // assertion failure in RapidJSON.
    rapidjson::Document document;
    document.Parse(body.c_str(), body.size());
    return document;
}

void SampleServiceTest::SetUp()
{
    service = std::make_unique<SampleDataService>();
    // Port 0 leaves the choice of a free port to the system, so tests can run side by side.
    ASSERT_TRUE(service->Start(0));
    ASSERT_GT(service->Port(), 0);
    client = std::make_unique<httplib::Client>("127.0.0.1", service->Port());
    // The targets are already encoded, or raw on purpose, so the client must send them as they
    // are.
    client->set_url_encode(false);
    client->set_connection_timeout(10);
    client->set_read_timeout(30);
}

void SampleServiceTest::TearDown()
{
    // The client goes first, so its connection is gone before the service stops. TearDown also
    // runs after a SetUp that failed.
    client.reset();
    if (service)
        service->Stop();
}

httplib::Result SampleServiceTest::Api(const std::string& query, const std::string& token)
{
    httplib::Headers headers{{"User-Agent", "Mozilla/5.0 (Windows NT 10.0; 6re)"}};
    // An empty token sends no header at all, which is a different case from a wrong token.
    if (!token.empty())
        headers.emplace("APP-TOKEN", token);
    return client->Get(("/api.php?" + query).c_str(), headers);
}

httplib::Result SampleServiceTest::Get(const std::string& target)
{
    return client->Get(target.c_str());
}

rapidjson::Document SampleServiceTest::ApiJson(const std::string& query)
{
    auto result = Api(query);
    rapidjson::Document document;
    // ASSERT macros work only in functions that return void, so failures are recorded here and the
    // test goes on with an empty document.
    if (!result) {
        ADD_FAILURE() << "no answer to " << query;
        return document;
    }
    EXPECT_EQ(result->status, 200) << query;
    EXPECT_EQ(result->get_header_value("Content-Type"), "application/json; charset=utf-8");
    document = ParseJson(result->body);
    EXPECT_FALSE(document.HasParseError()) << result->body;
    EXPECT_TRUE(document.IsObject() && document.HasMember("result") && document["result"].IsObject()) << result->body;
    return document;
}

}  // namespace korvex::sampleservice::testing
