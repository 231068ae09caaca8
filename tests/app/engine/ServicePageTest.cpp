// How one answer of the service is taken: whether it is a success, whether its list goes on, and
// its ids digit for digit.
#include "app/engine/ServicePage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using korvex::engine::ServicePage;

// The ids would break a reader that goes through a double: 7700000000000000008 lies above 2^53,
// where neighbouring integers merge, and the 30-digit uid fits no 64-bit integer either. Exact
// must therefore hand back the digits themselves, whether the id came as a number or in quotes.
TEST(ServicePage, NumbersAreReadDigitForDigitAndTextsAsTheyStand)
{
    ServicePage page;
    ASSERT_TRUE(page.Load(R"({"result":{"comments":[
        {"cid":7700000000000000008,"user":{"uid":1234567890123456789,"sec_uid":"MS4w"},"create_time":1710000000},
        {"cid":"7700000000000000009","user":{"uid":123456789012345678901234567890},"create_time":"1710000000"},
        {"cid":true,"user":{"uid":null},"create_time":1.5e3}],"cursor":20}})"));
    EXPECT_EQ(page.Exact("/result/comments/0/cid"), "7700000000000000008");
    EXPECT_EQ(page.Exact("/result/comments/1/cid"), "7700000000000000009");
    EXPECT_EQ(page.Exact("/result/comments/0/user/uid"), "1234567890123456789");
    EXPECT_EQ(page.Exact("/result/comments/1/user/uid"), "123456789012345678901234567890");
    EXPECT_EQ(page.Exact("/result/comments/0/user/sec_uid"), "MS4w");
    EXPECT_EQ(page.Exact("/result/comments/2/cid"), "") << "a boolean is no id";
    EXPECT_EQ(page.Exact("/result/comments/2/user/uid"), "");
    EXPECT_EQ(page.Exact("/result/cursor"), "20");
    EXPECT_EQ(page.Integer("/result/comments/0/create_time"), 1710000000);
    EXPECT_EQ(page.Integer("/result/comments/1/create_time"), std::nullopt) << "a text is no time";
    // 1.5e3 equals 1500, yet Integer gives nothing for it, just as it does for a time in quotes.
    EXPECT_EQ(page.Integer("/result/comments/2/create_time"), std::nullopt);
    EXPECT_EQ(page.Count("/result/comments"), 3);
    // A value that is no array counts as 0 entries; its own value of 20 plays no part.
    EXPECT_EQ(page.Count("/result/cursor"), 0);
    EXPECT_FALSE(page.Load("{\"result\":"));
}

TEST(ServicePage, HasMoreIsReadInEveryFormTheServiceWrites)
{
    // The optional keeps three outcomes apart: more, no more, and not said. null and an absent
    // field both give the third, so a caller can tell silence from an explicit end.
    const struct {
        const char* answer;
        std::optional<bool> hasMore;
    } cases[] = {
        {R"({"result":{"has_more":0}})", false},
        {R"({"result":{"has_more":false}})", false},
        {R"({"result":{"has_more":"0"}})", false},
        {R"({"result":{"has_more":1}})", true},
        {R"({"result":{"has_more":true}})", true},
        {R"({"result":{"has_more":null}})", std::nullopt},
        {R"({"result":{}})", std::nullopt},
    };
    for (const auto& c : cases) {
        ServicePage page;
        ASSERT_TRUE(page.Load(c.answer)) << c.answer;
        EXPECT_EQ(page.HasMore(), c.hasMore) << c.answer;
    }
}

TEST(ServicePage, AnAnswerThatIsNoSuccessSaysSoInTheServicesOwnWords)
{
    // A code of 0 or no code at all is a success only where result is an object. A non-zero code
    // or a message is reported ahead of the missing result, as the 500 and "维护中" rows show. In the
    // 500 row the tab becomes a space and the closing newline is dropped.
    const struct {
        const char* answer;
        std::optional<std::string> refusal;
        bool tokenRefused;
    } cases[] = {
        {R"({"status_code":0,"result":{"comments":[],"has_more":0}})", std::nullopt, false},
        {R"({"result":{}})", std::nullopt, false},
        {R"({"status_code":2154,"status_msg":"请求太频繁","result":{}})", "数据服务返回错误（status_code 2154：请求太频繁）",
         false},
        {R"({"code":500,"message":"内部\t错误\n"})", "数据服务返回错误（code 500：内部 错误）", false},
        {R"({"code":401,"msg":"token expired"})", "数据服务拒绝了令牌（code 401：token expired），请检查配置项 AppToken", true},
        {R"({"status_code":403,"result":{}})", "数据服务拒绝了令牌（status_code 403），请检查配置项 AppToken", true},
        {R"({"msg":"维护中"})", "数据服务返回错误：维护中", false},
        {R"({"data":[]})", "数据服务的应答中没有数据（没有 result）", false},
        {R"({"result":[1]})", "数据服务的应答中没有数据（没有 result）", false},
        {R"([])", "数据服务的应答中没有数据（没有 result）", false},
    };
    for (const auto& c : cases) {
        ServicePage page;
        ASSERT_TRUE(page.Load(c.answer)) << c.answer;
        EXPECT_EQ(page.Refusal(), c.refusal) << c.answer;
        EXPECT_EQ(page.TokenRefused(), c.tokenRefused) << c.answer;
    }
}

TEST(ServiceWords, AreBoundedAndWithoutControlCharacters)
{
    // The run \r\n becomes a single space, and the blanks at the end are dropped.
    EXPECT_EQ(korvex::engine::ServiceWords(R"({"error":"a\u0007b\r\nc  "})"), "a b c");
    EXPECT_EQ(korvex::engine::ServiceWords(R"({"msg":{"text":"x"},"message":"y"})"), "y");
    EXPECT_EQ(korvex::engine::ServiceWords("<html>502</html>"), "");
    const std::string words = korvex::engine::ServiceWords("{\"msg\":\"" + std::string(300, 'x') + "\"}");
    EXPECT_EQ(words, std::string(100, 'x') + "…");
    // The cut falls within the 150 x's, so the Chinese characters behind them are gone: 100 bytes
    // of x and the 3 UTF-8 bytes of the ellipsis make 103.
    const std::string chinese = korvex::engine::ServiceWords("{\"msg\":\"" + std::string(150, 'x') + "错误\"}");
    EXPECT_EQ(chinese.size(), 100 + std::string("…").size());
}
