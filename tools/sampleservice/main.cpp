// korvex-sampleservice: serves sample data in the data service's answer format on 127.0.0.1 for the
// end-to-end tests, the benchmarks and the demo run.

#include "tools/sampleservice/SampleDataService.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

using namespace korvex::sampleservice;

// Printed verbatim by --help. The defaults and limits in it are plain text, not taken from
// ServiceSettings, so a changed default or a new option, mode or shape has to be entered here by
// hand as well. As a raw string it needs no escapes for quotes and backslashes, but a closing
// parenthesis directly followed by a double quote would end it early.
constexpr const char* kUsage = R"(Usage: korvex-sampleservice [options]

A local sample data service for korvex. Every answer is sample data made up from the request;
nothing here is real data or the real service.

Options:
  --port N                 listen on 127.0.0.1:N; 0 (the default) picks a free port.
                           The first line on stdout is "PORT <n>".
  --token TEXT             the APP-TOKEN that /api.php accepts (default: the program's built-in token);
                           a missing or wrong token gets status 403 with a JSON error.
  --mode M                 normal | slow | broken | empty | error | hang | redirect (default normal);
                           hang accepts a request and never answers it; redirect answers 302
                           to the same target under --redirect-to
  --scope S                which requests the mode applies to: api | profile | all (default api)
  --delay-ms N             delay of the slow mode (default 2000)
  --error-status N         status of the error mode (default 500)
  --pass-first N           answer the first N requests in scope normally, then apply the mode
  --redirect-to URL        base address the redirect mode sends to (default http://127.0.0.1:1)
  --videos-per-page N      page size of keyword and place videos (default 10)
  --comments-per-page N    page size of comments (default 5)
  --comments-per-video N   comments of every video (default 24, at most 100000)
  --shape A                shape of the /api.php answers (default sample; see /control below)
  --help                   this text
It stops on SIGTERM or SIGINT.

GET /api.php (header APP-TOKEN required):
  type=search&keyword=K&search_source=video_search&cursor=C
      K is base64 of the URL-encoded UTF-8 keyword. Every keyword finds 25 videos, except the
      empty keyword and "novideos", which find none.
  type=search&keyword=K&search_source=poi&cursor=C
      A keyword containing one of 杭州 西湖 北京 上海 成都 hangzhou beijing shanghai finds that
      place in result.poi_info_list[0].simple_poi_info.poi_id; any other keyword gets an empty
      poi_info_list (for example 火星, abc, novideos); the empty keyword gets no poi_info_list.
  type=getaweme&poi_id=P&cursor=C
      Every non-empty poi_id has 18 videos.
  type=comment&aweme_id=A&cursor=C
      Every non-empty aweme_id has 24 comments (or --comments-per-video). Comment 4, 10, ...
      (the 4th of every six) has no text and no nickname; comment 6, 12, ... has no user and no create_time; comment 5, 11, ...
      is by a commenter whose sec_uid ends in "_noregion"; comment 3, 9, ... has a uid of 20 digits
      with leading zeros and a long digit string in its text; comment 2, 8, ... has quotes and a
      backslash. Comment 7, 19, ... is by the same commenter (sec_uid, uid, nickname) as the
      comment six before it (1, 13, ...). Every comment with a user has a comment id "cid" (19
      digits, those of one video differing only in the last two); the comments without one have
      none. Every comment but those of 2, 8, ... carries "ip_label", the commenter's IP region at
      the time of the comment ("浙江", the province the commenter's profile page shows; its own one
      for a comment without a user); comment 5, 11, ... has an empty one.
  The cursor is the offset of the page's first item ("0" or empty for the first page); the
  answer's result.cursor is the offset of the next page, and result.has_more is 1 while items
  are left, else 0. Past the end a page is empty. Every video carries statistics.comment_count
  (24, 124, 224 or 324), more than the service gives.
  Every 10th video from the 8th on (8, 18, ...) has no desc.

GET /user/<sec_uid>
  A sample profile page. Its region element (selector "#douyin-right-container > div._bEYe5zo >
  div > div > div.x2yFtBWw.Ll07vpAQ > div.p6_XFKN2 > p.wTV10cVL > span.a83NyFJ4") holds a text
  such as "IP属地：浙江". A sec_uid ending in "_noregion" gets a page without a region element.

Test control (no token needed):
  GET /control?mode=M&scope=S&delayMs=N&status=N&count=N&passFirst=N&redirectTo=U&videosPerPage=N&commentsPerPage=N&commentsPerVideo=N&shape=A
      changes the given settings; count=N applies the mode to the next N requests only;
      passFirst=N answers N requests normally before that (passFirst=1&count=1 fails the 2nd).
      shape=A shapes every /api.php answer until changed: sample; numbers (ids as JSON numbers);
      nohasmore; repeat (page 2 repeats page 1); overlap (each page begins with the last item
      of the page before); stuck (the cursor asked with comes back, has_more 1); web (searches
      as "data"[i]."aweme_info"); codebody (200 with {"code":status,"msg":...}, no result);
      statusbody (200 with {"status_code":status,"status_msg":...}); oddlabels (every comment's
      ip_label no text: a number, an object, null, an array or blanks, in turn).
  GET /control/requests    the requests received on /api.php and /user/ as JSON
  GET /control/reset       normal mode, default settings, empty request log
)";

// Reads a whole decimal number from 0 to 1000000000 and writes value only on success, so a default
// already in it survives bad input. Narrower limits, such as those of a port or a status, are left
// to the caller.
bool ReadInt(const char* text, int& value)
{
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    // The first test catches text with no digits, the empty string included; the second catches
    // leftovers, so "20ms" stops at "m" and fails. A number too big for long comes back from
    // strtol as the largest long, which the upper bound refuses, so errno need not be read. That
    // bound also keeps the cast to int below from overflowing.
    if (end == text || *end != '\0' || parsed < 0 || parsed > 1000000000)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

// Reads the arguments as pairs of option and value, writing into the caller's defaults; an option
// not given leaves its default alone, and one given twice keeps the last value. It stops at the
// first bad pair with the earlier ones already stored, so after false the outputs may be half
// changed and should not be used.
bool ParseArguments(int argc, char** argv, int& port, std::string& token, ServiceSettings& settings)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Every option here takes a value, so a last argument standing alone is an error even when
        // its name is known. The check also keeps the read of the next argument within argv.
        if (i + 1 >= argc)
            return false;
        // Steps over the value, so the loop's own increment lands on the next option. The value is
        // taken as it is, even if it begins with dashes.
        const char* value = argv[++i];
        bool ok = true;
        if (option == "--port")
            ok = ReadInt(value, port) && port <= 65535;
        else if (option == "--token")
            token = value;
        else if (option == "--mode") {
            const auto mode = ParseFailureMode(value);
            // An unknown word is told apart here, before value_or turns it into Normal; that
            // fallback is never served, since ok is then false and main exits.
            ok = mode.has_value();
            settings.mode = mode.value_or(FailureMode::Normal);
        } else if (option == "--scope") {
            const auto scope = ParseFailureScope(value);
            ok = scope.has_value();
            settings.scope = scope.value_or(FailureScope::Api);
        } else if (option == "--delay-ms")
            ok = ReadInt(value, settings.delayMs);
        else if (option == "--error-status")
            ok = ReadInt(value, settings.errorStatus) && settings.errorStatus >= 100 && settings.errorStatus <= 599;
        else if (option == "--redirect-to")
            settings.redirectTo = value;
        else if (option == "--pass-first")
            ok = ReadInt(value, settings.passFirst);
        else if (option == "--videos-per-page")
            ok = ReadInt(value, settings.videosPerPage);
        else if (option == "--comments-per-page")
            ok = ReadInt(value, settings.commentsPerPage);
        else if (option == "--comments-per-video")
            ok = ReadInt(value, settings.commentsPerVideo) && settings.commentsPerVideo <= kMaxCommentsPerVideo;
        else if (option == "--shape") {
            const auto shape = ParseAnswerShape(value);
            // For example "--shape numbers" stores AnswerShape::Numbers, while "--shape number"
            // has no value and ends the parsing.
            ok = shape.has_value();
            settings.shape = shape.value_or(AnswerShape::Sample);
        }
        else
            ok = false;
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // Looks for help before anything is parsed, since --help has no value and ParseArguments would
    // refuse it. It wins wherever it stands, even beside bad options or in the place of another
    // option's value, and exits with 0.
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
            std::cout << kUsage;
            return 0;
        }
    }
    int port = 0;
    std::string token = kSampleAppToken;
    ServiceSettings settings;
    // Bad arguments exit with 2 and a port that cannot be opened with 1, so a calling script can
    // tell them apart.
    if (!ParseArguments(argc, argv, port, token, settings)) {
        std::cerr << "korvex-sampleservice: bad arguments; see --help\n";
        return 2;
    }

    // Block the stop signals before any thread starts, so that only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // Threads inherit the mask of the thread that creates them, which is why this comes before
    // Start. Blocked signals stay pending: a SIGTERM that arrives while the service is still
    // starting is not lost but makes sigwait return at once. Left unblocked, it would end the
    // process by default, without reaching Stop.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    SampleDataService service(token, settings);
    if (!service.Start(port)) {
        std::cerr << "korvex-sampleservice: cannot listen on port " << port << "\n";
        return 1;
    }
    // Printed only once Start has succeeded, so whoever reads the line can connect straight away.
    // The port is asked of the service because the local variable still holds 0 when a free one
    // was picked. std::endl flushes, without which the line could sit in the buffer of a pipe
    // while main waits below.
    std::cout << "PORT " << service.Port() << std::endl;

    int received = 0;
    // Holds the main thread here while the service answers on its own thread. Either signal ends
    // the wait, and which one came makes no difference.
    sigwait(&stopSignals, &received);
    // Runs as ordinary code on the main thread, not inside a signal handler, so it may take locks
    // and wait for threads.
    service.Stop();
    return 0;
}
