/*
 * Checks MaskSecrets on texts in and out: it replaces with *** the values of cookie and token
 * members in JSON, the same headers in raw or JSON-escaped header blocks, and any secrets passed
 * in by value. The table covers what is recognised by name and place, including broken JSON; the
 * tests after it cover known secrets and very deep nesting. Everything around a masked value must
 * stay as it was, so whole texts are compared.
 */
#include "platform/core/SecretMask.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using korvex::platform::MaskSecrets;

namespace {

// name also becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores only.
struct MaskCase {
    const char* name;
    std::string text;
    std::string masked;
};

// GoogleTest finds this by its name and argument type, and then prints a failing case by its name
// instead of by its raw bytes.
void PrintTo(const MaskCase& maskCase, std::ostream* out)
{
    *out << maskCase.name;
}

// A number is replaced by a quoted "***", so the JSON stays valid. In an array under a secret name
// each string is masked, and in its objects the "value" member. Member names must match as a
// whole: "myCookie" and a\"Cookie are left alone. Escapes are followed in pairs: in "a\\" the
// second backslash is used up, so the next quote ends the value, and \\n is a backslash and an n,
// not a line break that could start a header. A value cut off by the end of the text is masked up
// to there.
const std::vector<MaskCase> kCases = {
    {"CookieMember", R"({"Cookie":"a=b; c=d","Host":"x"})", R"({"Cookie":"***","Host":"x"})"},
    {"NamesInAnyCase", R"({"app-token":"t1","SET-COOKIE":"s1","cookie":"c1"})",
     R"({"app-token":"***","SET-COOKIE":"***","cookie":"***"})"},
    {"EscapedQuotesInsideTheValue", R"({"Set-Cookie":"a=\"b,\\\"c\"; Path=/","next":"seen"})",
     R"({"Set-Cookie":"***","next":"seen"})"},
    {"EscapedBackslashEndsTheValue", R"({"Cookie":"a\\","x":"y"})", R"({"Cookie":"***","x":"y"})"},
    {"BlanksAndLineBreaksAroundTheColon", "{\n  \"Cookie\" :\t\"a=b\",\n  \"x\": \"y\"\n}",
     "{\n  \"Cookie\" :\t\"***\",\n  \"x\": \"y\"\n}"},
    {"NumberValue", R"({"APP-TOKEN":12345,"id":7})", R"({"APP-TOKEN":"***","id":7})"},
    {"ArrayValue", R"({"Set-Cookie":["a=1",{"v":"b=2"}],"n":"m"})", R"({"Set-Cookie":["***",{"v":"***"}],"n":"m"})"},
    {"NamesThatOnlyContainTheWord", R"({"cookieCount":3,"myCookie":"seen","cookiesEnabled":true})",
     R"({"cookieCount":3,"myCookie":"seen","cookiesEnabled":true})"},
    {"EscapedQuoteInsideAName", R"({"a\"Cookie":"seen"})", R"({"a\"Cookie":"seen"})"},
    {"CookieObjectsOfGetCookies",
     R"({"result":{"cookies":[{"name":"sid","value":"v1","domain":".douyin.com"},{"value":"v2","name":"b"}]}})",
     R"({"result":{"cookies":[{"name":"sid","value":"***","domain":".douyin.com"},{"value":"***","name":"b"}]}})"},
    {"ValueOutsideCookieObjects", R"({"result":{"result":{"type":"string","value":"seen"},"cookies":[]},"value":1})",
     R"({"result":{"result":{"type":"string","value":"seen"},"cookies":[]},"value":1})"},
    {"ObjectInsideACookieObject", R"({"cookies":[{"value":"v","partitionKey":{"value":"seen"}}]})",
     R"({"cookies":[{"value":"***","partitionKey":{"value":"seen"}}]})"},
    {"CookieMemberHoldingACookieObject",
     R"({"associatedCookies":[{"blockedReasons":[],"cookie":{"name":"a","value":"v"}}]})",
     R"({"associatedCookies":[{"blockedReasons":[],"cookie":{"name":"a","value":"***"}}]})"},
    {"TextsOfACookiesArray", R"({"cookies":["a=b","c=d"]})", R"({"cookies":["***","***"]})"},
    {"RawHeaderBlock", "GET / HTTP/1.1\r\nHost: x\r\nCookie: a=b; c=\"d\"\r\nAPP-TOKEN:t\r\nAccept: */*\r\n\r\n",
     "GET / HTTP/1.1\r\nHost: x\r\nCookie: ***\r\nAPP-TOKEN:***\r\nAccept: */*\r\n\r\n"},
    {"HeaderLineFirstAndLast", "set-cookie: a=b\nX: y\nCookie: last", "set-cookie: ***\nX: y\nCookie: ***"},
    {"HeaderNameNotAtALineStart", "the Cookie: header and \"Cookie\" alone", "the Cookie: header and \"Cookie\" alone"},
    {"HeaderBlockInAJsonString",
     R"({"headersText":"HTTP/1.1 200 OK\r\nSet-Cookie: sid=abc; Path=/\r\nContent-Type: text/html\r\n"})",
     R"({"headersText":"HTTP/1.1 200 OK\r\nSet-Cookie: ***\r\nContent-Type: text/html\r\n"})"},
    {"HeaderLineInAJsonStringWithEscapedQuotes", R"({"h":"Cookie: a=\"q\"; b=c\nHost: h","n":1})",
     R"({"h":"Cookie: ***\nHost: h","n":1})"},
    {"HeaderLineEndsAtTheClosingQuote", R"(["APP-TOKEN: t","seen"])", R"(["APP-TOKEN: ***","seen"])"},
    {"EscapedBackslashBeforeN", R"({"h":"x\\nCookie: seen"})", R"({"h":"x\\nCookie: seen"})"},
    {"UnclosedString", R"({"Cookie":"a=b)", R"({"Cookie":"***)"},
    {"UnbalancedBrackets", R"(]]}{"x":[1,2}}]]]}"Cookie":"z"{)", R"(]]}{"x":[1,2}}]]]}"Cookie":"***"{)"},
    {"TrailingBackslash", "{\"Cookie\":\"a\\", "{\"Cookie\":\"***"},
    {"Empty", "", ""},
};

class MaskSecretsCases : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskSecretsCases, MasksTheSecretsAndKeepsTheRest)
{
    EXPECT_EQ(MaskSecrets(GetParam().text), GetParam().masked);
}

INSTANTIATE_TEST_SUITE_P(Texts, MaskSecretsCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.name); });

TEST(MaskSecrets, KnownSecretsAreMaskedWhereverTheyAppear)
{
    // The empty entry must be skipped, since an empty string would be found at every position.
    const std::vector<std::string> secrets = {"3c9f0d81", ""};
    // Neither "url" nor "t" is a secret name, so only the value gives the secret away. Two
    // occurrences back to back are replaced separately, which gives six stars.
    EXPECT_EQ(MaskSecrets(R"({"url":"https://x/?t=3c9f0d81&u=3c9f0d81","t":"3c9f0d813c9f0d81"})", secrets),
              R"({"url":"https://x/?t=***&u=***","t":"******"})");
    EXPECT_EQ(MaskSecrets("no secret here", secrets), "no secret here");
}

// The open arrays and objects are counted in a list, so a deep text costs no stack.
TEST(MaskSecrets, DeepNestingNeedsNoRecursion)
{
    // At one call per bracket, 200000 levels could exhaust a usual stack. The object in the middle
    // shows that cookie objects and names are still recognised at that depth.
    constexpr std::size_t kDepth = 200000;
    const std::string open(kDepth, '[');
    const std::string text = open + R"({"cookies":[{"value":"v"}],"Cookie":"c"})" + std::string(kDepth, ']');
    EXPECT_EQ(MaskSecrets(text), open + R"({"cookies":[{"value":"***"}],"Cookie":"***"})" + std::string(kDepth, ']'));
}

}  // namespace
