// What goes to the browser for each answer a handler can give, without a browser.
#include "devtools/interception/FetchAnswer.h"
#include "devtools/interception/FetchHeaders.h"
#include "devtools/interception/ReasonPhrase.h"
#include "devtools/interception/SyntheticResponse.h"
#include "json/jsondom/JsonDocument.h"

#include <gtest/gtest.h>

namespace korvex::devtools {
namespace {

// The plain call gives a GET without a body; the cases below vary from this one request, and its
// id returns in the expected commands.
PausedRequest RequestStage(std::string method = "GET", std::string postData = {})
{
    PausedRequest request;
    request.requestId = "interception-job-1.0";
    request.url = "http://127.0.0.1/a";
    request.method = std::move(method);
    request.resourceType = "Fetch";
    request.requestHeaders = R"({"Accept":"*/*"})";
    request.postData = std::move(postData);
    return request;
}

// Takes over the request part and adds what a response brings, so both stages share id, address
// and request headers.
PausedRequest ResponseStage(int status)
{
    PausedRequest request = RequestStage();
    request.responseStage = true;
    request.statusCode = status;
    // In the raw string \n is two characters, the JSON escape. Once parsed it is a line break
    // between two values of one header.
    request.responseHeaders = R"({"Content-Type":"text/plain","Set-Cookie":"a=1\nb=2"})";
    request.body = "b2xk";  // "old"
    request.bodyIsBase64 = true;
    return request;
}

// One row is a held request, the handler's answer to it, and the protocol command that must come
// out.
struct AnswerCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    PausedRequest request;
    std::string answer;  // "" for the info as received, unchanged
    std::string method;
    // Compared as text, so the order of the members counts as well as their values.
    std::string params;
};

class FetchAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(FetchAnswers, BuildTheCommandThatAnswersTheHeldRequest)
{
    const AnswerCase& c = GetParam();
    // An empty answer stands for a handler that hands back what it was given, so the info built
    // for this very request is used.
    const std::string answer = c.answer.empty() ? InterceptionInfo(c.request) : c.answer;
    const FetchAnswer built = BuildFetchAnswer(c.request, answer);
    EXPECT_EQ(built.method, c.method);
    EXPECT_EQ(built.params, c.params);
}

// The object is left open on purpose: a case adds its own members and the closing brace.
const std::string kId = R"({"requestId":"interception-job-1.0")";

// The rows show an order of precedence: mnqqsb fails the request even with a url and a body beside
// it, and ztnr answers it without the server. A url equal to the request's own counts as no
// change, and a post body on a GET is dropped. Bodies travel as base64 of their UTF-8 bytes: the
// two characters of NotFoundInUtf8 are 3 + 4 = 7 bytes, which make 12 base64 characters. An answer
// that is not JSON lets the request go on.
INSTANTIATE_TEST_SUITE_P(
    Answers, FetchAnswers,
    ::testing::Values(
        AnswerCase{"UnchangedRequest", RequestStage(), "", "Fetch.continueRequest", kId + "}"},
        AnswerCase{"UnchangedResponse", ResponseStage(200), "", "Fetch.continueRequest", kId + "}"},
        AnswerCase{"NotJson", RequestStage(), "no answer", "Fetch.continueRequest", kId + "}"},
        AnswerCase{"Fail", RequestStage(), R"({"mnqqsb":true,"url":"http://x/","ztnr":"hello"})",
                   "Fetch.failRequest", kId + R"(,"errorReason":"Aborted"})"},
        AnswerCase{"OtherUrl", RequestStage(), R"({"qqt":{"Accept":"*/*"},"url":"http://127.0.0.1/b"})",
                   "Fetch.continueRequest", kId + R"(,"url":"http://127.0.0.1/b"})"},
        AnswerCase{"SameUrlIsNoChange", RequestStage(), R"({"qqt":{"Accept":"*/*"},"url":"http://127.0.0.1/a"})",
                   "Fetch.continueRequest", kId + "}"},
        AnswerCase{"OtherHeaders", RequestStage(), R"({"qqt":{"Accept":"*/*","X-Test":"1\n2"}})",
                   "Fetch.continueRequest",
                   kId + R"(,"headers":[{"name":"Accept","value":"*/*"},{"name":"X-Test","value":"1"},)"
                         R"({"name":"X-Test","value":"2"}]})"},
        AnswerCase{"OtherPostBody", RequestStage("POST", "a=1"), R"({"qqt":{"Accept":"*/*"},"postData":"b=\u4e2d"})",
                   "Fetch.continueRequest", kId + R"(,"postData":"Yj3kuK0="})"},
        AnswerCase{"PostBodyOnGetIsIgnored", RequestStage(), R"({"qqt":{"Accept":"*/*"},"postData":"b=2"})",
                   "Fetch.continueRequest", kId + "}"},
        AnswerCase{"HelloWithoutHeaders", RequestStage(), R"({"qqt":{"Accept":"*/*"},"ztnr":"hello"})",
                   "Fetch.fulfillRequest",
                   kId + R"(,"responseCode":200,"responsePhrase":"OK","responseHeaders":[],"body":"aGVsbG8="})"},
        AnswerCase{"NotFoundInUtf8", ResponseStage(404),
                   R"({"xyt":{"Content-Type":"text/plain; charset=UTF-8"},"ztnr":"\u4e2d\ud83d\ude00","isbase64":false})",
                   "Fetch.fulfillRequest",
                   kId + R"(,"responseCode":404,"responsePhrase":"Not Found",)"
                         R"("responseHeaders":[{"name":"Content-Type","value":"text/plain; charset=UTF-8"}],)"
                         R"("body":"5Lit8J+YgA=="})"},
        AnswerCase{"UnknownStatusHasNoPhrase", ResponseStage(299), R"({"xyt":{},"ztnr":"b2xk","isbase64":true})",
                   "Fetch.fulfillRequest", kId + R"(,"responseCode":299,"responsePhrase":" ","responseHeaders":[],"body":"b2xk"})"},
        AnswerCase{"RepeatedHeadersGoOutEach",
                   ResponseStage(200),
                   R"({"xyt":{"Content-Type":"text/plain","Set-Cookie":"a=1\nb=2","X":"y"},"ztnr":"b2xk","isbase64":true})",
                   "Fetch.fulfillRequest",
                   kId + R"(,"responseCode":200,"responsePhrase":"OK","responseHeaders":[)"
                         R"({"name":"Content-Type","value":"text/plain"},{"name":"Set-Cookie","value":"a=1"},)"
                         R"({"name":"Set-Cookie","value":"b=2"},{"name":"X","value":"y"}],"body":"b2xk"})"}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST(SyntheticResponses, TheHeadIsTheStatusLineTheHeaderLinesAndABlankLine)
{
    json::JsonDocument headers;
    // X-N is a number on purpose: it must appear as 7 in its header line and not be skipped for
    // lack of a string.
    ASSERT_TRUE(headers.Parse(R"({"Content-Type":"text/plain; charset=UTF-8","X-N":7})"));
    // The last argument says that the body is base64, so aGk= comes out as hi; the calls below
    // pass false and their body is taken as it is.
    const SyntheticResponse notFound = MakeSyntheticResponse(false, 404, headers, "aGk=", true);
    EXPECT_EQ(notFound.head, "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain; charset=UTF-8\r\nX-N: 7\r\n\r\n");
    EXPECT_EQ(notFound.body, "hi");

    json::JsonDocument none;
    // The first argument marks the request stage, where the 404 passed in is ignored. A document
    // that was not parsed adds no header lines.
    const SyntheticResponse hello = MakeSyntheticResponse(true, 404, none, "hello", false);
    EXPECT_EQ(hello.head + hello.body, "HTTP/1.1 200 OK\r\n\r\nhello") << "the request stage always answers 200";
    // The space after the code stays even without a phrase, so the status line keeps its
    // three-part form.
    EXPECT_EQ(MakeSyntheticResponse(false, 299, none, "", false).head, "HTTP/1.1 299 \r\n\r\n");
}

TEST(ReasonPhrases, KnownCodesHaveTheirPhraseOthersNone)
{
    EXPECT_EQ(ReasonPhrase(200), "OK");
    // This text differs from the standard phrase Found; the check pins the wording in use.
    EXPECT_EQ(ReasonPhrase(302), "Move Temporarily");
    EXPECT_EQ(ReasonPhrase(418), "I'm a teapot");
    EXPECT_EQ(ReasonPhrase(600), "Unparseable Response Headers");
    EXPECT_EQ(ReasonPhrase(100), "Continue");
    // Covers values below, between and above the known codes, and a negative one; an unknown code
    // gives an empty string and not an error.
    for (int code : {0, 99, 299, 508, 601, -1})
        EXPECT_EQ(ReasonPhrase(code), "") << code;
}

TEST(FetchHeaderLists, RepeatedHeadersBecomeOneMemberAndGoBackOut)
{
    json::JsonDocument array;
    ASSERT_TRUE(array.Parse(R"([{"name":"Set-Cookie","value":"a=1"},{"name":"Content-Type","value":"text/html"},)"
                            R"({"name":"set-cookie","value":"b=2"}])"));
    // Names are matched without regard to case: set-cookie joins Set-Cookie, keeping the spelling
    // and the place of the first, and the values are put together with a line break.
    const std::string object = HeaderArrayToObject(array);
    EXPECT_EQ(object, R"({"Set-Cookie":"a=1\nb=2","Content-Type":"text/html"})");
    // A document without an array still gives a valid, empty object.
    EXPECT_EQ(HeaderArrayToObject(json::JsonDocument()), "{}");
}

TEST(InterceptionInfos, CarryTheMembersOfTheirStageInOrder)
{
    // At the request stage there is no response part; postData appears because this request has a
    // body.
    EXPECT_EQ(InterceptionInfo(RequestStage("POST", "a=1")),
              R"({"qqt":{"Accept":"*/*"},"qqlx":"POST","wjlx":"Fetch","postData":"a=1"})");
    // This request has no body, so postData is left out, while the response headers, the body and
    // its base64 flag follow the request's members.
    EXPECT_EQ(InterceptionInfo(ResponseStage(200)),
              R"({"qqt":{"Accept":"*/*"},"qqlx":"GET","wjlx":"Fetch",)"
              R"("xyt":{"Content-Type":"text/plain","Set-Cookie":"a=1\nb=2"},"ztnr":"b2xk","isbase64":true})");
}

TEST(FetchCommands, CarryTheSessionOnlyWhenThereIsOne)
{
    const FetchAnswer answer = ContinueUnchanged(RequestStage());
    // An empty session leaves the member out altogether instead of sending an empty string.
    EXPECT_EQ(FetchCommandText(answer, ""),
              R"({"method":"Fetch.continueRequest","params":{"requestId":"interception-job-1.0"}})");
    EXPECT_EQ(FetchCommandText(answer, "S1"),
              R"({"method":"Fetch.continueRequest","sessionId":"S1","params":{"requestId":"interception-job-1.0"}})");
}

}  // namespace
}  // namespace korvex::devtools
