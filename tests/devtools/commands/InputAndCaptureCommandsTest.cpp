// Input, capture, cookie and raw commands against a fake browser: the exact commands they send.
#include "devtools/commands/DevToolsCommands.h"
#include "tests/devtools/commands/support/FakePage.h"

#include <functional>
#include <set>

namespace korvex::devtools::testing {
namespace {

// Each row runs one call and lists the commands it must send, in order and with their exact
// params. To cover a further command, add a row.
TEST_F(FakePage, EachCommandIsWrittenAsTheBrowserExpectsIt)
{
    struct Row {
        const char* name;
        // True when the call gave what the fake browser's answer leads to: for captures and PDFs
        // an empty result, for cookies a count of zero.
        std::function<bool(DevToolsPage&)> run;
        std::vector<std::string> sent;  // method and params of each command, in order
    };
    const auto method = [](const std::string& command) { return FakeBrowser::MethodOf(command); };
    // The key rows fix several rules. A key with text sends one char event unless down and up are
    // asked for, while Escape has no text and sends both anyway. Shift is added as modifier 8 for
    // "!" without the caller passing it, and Control is modifier 2. Options that were not set are
    // left out of the params, as with the JPEG quality. A clip scale of 0 is sent as 1.0, and a
    // capture is preceded by a command that brings the page to the front.
    const std::vector<Row> rows = {
        {"press A", [](DevToolsPage& p) { return PressKey(p, *KeyRowOf("A")); },
         {R"(Input.dispatchKeyEvent {"type":"char","key":"A","text":"A","modifiers":0})"}},
        {"press ! needs shift", [](DevToolsPage& p) { return PressKey(p, *KeyRowOf("!")); },
         {R"(Input.dispatchKeyEvent {"type":"char","key":"!","text":"!","modifiers":8})"}},
        {"press Enter with down and up", [](DevToolsPage& p) { return PressKey(p, *KeyRowOf("\r\n"), 0, true); },
         {R"(Input.dispatchKeyEvent {"type":"keyDown","windowsVirtualKeyCode":13,"key":"Enter"})",
          R"(Input.dispatchKeyEvent {"type":"char","key":"Enter","text":"\r\n","modifiers":0})",
          R"(Input.dispatchKeyEvent {"type":"keyUp","windowsVirtualKeyCode":13,"key":"Enter"})"}},
        {"press Escape", [](DevToolsPage& p) { return PressKey(p, *KeyRowOf("Escape"), kControlKey); },
         {R"(Input.dispatchKeyEvent {"type":"keyDown","windowsVirtualKeyCode":27,"key":"Escape","modifiers":2})",
          R"(Input.dispatchKeyEvent {"type":"keyUp","windowsVirtualKeyCode":27,"key":"Escape","modifiers":2})"}},
        {"press the comma", [](DevToolsPage& p) { return PressKey(p, *KeyRowOf(",")); },
         {R"(Input.dispatchKeyEvent {"type":"char","key":",","text":",","modifiers":0})"}},
        {"middle button down", [](DevToolsPage& p) { return MouseDown(p, 10, 20, MouseButton::Middle); },
         {R"(Input.dispatchMouseEvent {"type":"mousePressed","x":10.0,"y":20.0,"button":"middle","clickCount":1})"}},
        {"wheel", [](DevToolsPage& p) { return MouseWheel(p, 1, 2, 0, 300); },
         {R"(Input.dispatchMouseEvent {"type":"mouseWheel","x":1.0,"y":2.0,"button":"none","deltaX":0.0,"deltaY":300.0})"}},
        {"touch point with rotation",
         [](DevToolsPage& p) {
             // Only the position and the rotation are set, and only those appear in the expected
             // point; the other fields must not be sent with default values.
             TouchPoint point{5, 6};
             point.rotationAngle = 30;
             return TouchEvent(p, {point}, "touchStart", 0, 12.5);
         },
         {R"(Input.dispatchTouchEvent {"type":"touchStart","touchPoints":[{"x":5.0,"y":6.0,"rotationAngle":30.0}],"modifiers":0,"timestamp":12.5})"}},
        {"touch end has no points", [](DevToolsPage& p) { return TouchEnd(p); },
         {R"(Input.dispatchTouchEvent {"type":"touchEnd","touchPoints":[],"modifiers":0})"}},
        {"jpeg without quality",
         [](DevToolsPage& p) { return CaptureScreenshot(p, {.clip = {}, .format = ImageFormat::Jpeg}).empty(); },
         {"Page.bringToFront (no params)", R"(Page.captureScreenshot {"format":"jpeg"})"}},
        {"clip of scale 0",
         [](DevToolsPage& p) { return CaptureScreenshot(p, {.clip = CaptureClip{1, 2, 3, 4, 0}}).empty(); },
         {"Page.bringToFront (no params)",
          R"(Page.captureScreenshot {"clip":{"x":1,"y":2,"width":3,"height":4,"scale":1.0}})"}},
        {"pdf with what is set", [](DevToolsPage& p) { return PrintToPdf(p, {.landscape = true, .scale = 0.5}).empty(); },
         {R"(Page.printToPDF {"landscape":true,"scale":0.5})"}},
        {"all cookies", [](DevToolsPage& p) {
             std::vector<Cookie> cookies;
             return GetCookies(p, cookies) == 0;
         },
         {"Network.getAllCookies (no params)"}},
        {"cookies of a url", [](DevToolsPage& p) {
             std::vector<Cookie> cookies;
             return GetCookies(p, cookies, "http://a.test/") == 0;
         },
         {R"(Network.getCookies {"urls":["http://a.test/"]})"}},
        {"raw command", [](DevToolsPage& p) { return !SendRawCommand(p, R"({"method":"Browser.getVersion"})").empty(); },
         {"Browser.getVersion (no params)"}},
    };
    for (const Row& row : rows) {
        // Takes the commands of the previous row away, so that this row is compared with its own
        // only.
        Sent();
        EXPECT_TRUE(row.run(page)) << row.name;
        std::vector<std::string> sent;
        // A command may arrive after the call has returned, so the count is waited for. The test
        // is "at least", so a surplus command does not stall the wait and shows up in the
        // comparison below.
        ASSERT_TRUE(browser.WaitForReceived(1, [&](const std::vector<std::string>& all) { return all.size() >= seen + row.sent.size(); }))
            << row.name;
        // Each command is rebuilt as its method followed by its params, the form used in the rows,
        // so one comparison covers order, method and params.
        for (const std::string& command : Sent())
            sent.push_back(method(command) + " " + ParamsOf({command}, method(command)));
        EXPECT_EQ(sent, row.sent) << row.name;
    }
}

TEST_F(FakePage, RawCommandsThatAreNoCommandSendNothing)
{
    Sent();
    // In turn: nothing, no JSON, JSON that is not an object, an object without a method, a method
    // that is not a string, and a valid object with text after it.
    for (const char* text : {"", "not json", "[1]", R"({"params":{}})", R"({"method":7})", "{\"method\":\"A\"} trailing"}) {
        EXPECT_EQ(SendRawCommand(page, text), "") << text;
        EXPECT_FALSE(PostRawCommand(page, text)) << text;
    }
    EXPECT_TRUE(Sent().empty());
}

TEST_F(FakePage, TypingStopsAtTheFirstCharacterWithoutAKey)
{
    Sent();
    // Characters are sent one by one, so a and b have already gone out when 中 is reached. They are
    // not taken back; the caller just gets false.
    EXPECT_FALSE(TypeText(page, "ab中c", {0, 0}));
    ASSERT_TRUE(browser.WaitForReceived(1, HasCount(seen + 2)));
    const auto commands = Sent();
    ASSERT_EQ(commands.size(), 2u) << "a and b, nothing after the character without a key";
    EXPECT_EQ(ParamsOf({commands[1]}, "Input.dispatchKeyEvent"), R"({"type":"char","key":"b","text":"b","modifiers":0})");
    // Empty text has nothing to send and counts as success. The byte FF on the next line can occur
    // nowhere in UTF-8, so that text is refused.
    EXPECT_TRUE(TypeText(page, "", {0, 0}));
    EXPECT_FALSE(TypeText(page, "\xff", {0, 0})) << "not UTF-8";
}

// The pause after a key is drawn from the whole range, its ends included, and never outside it.
TEST(TypingPause, EveryPauseLiesInItsRangeAndReachesBothEnds)
{
    struct Range {
        TypingPause pause;
        int low;
        int high;
    };
    // An empty pause means the default of 60 to 90. Negative ends are raised to 0, so -5..2
    // becomes 0..2 and -9..-1 becomes 0 alone. When the upper end lies below the lower one, as in
    // 90..60, the outcome is fixed at the smaller number, 60.
    const Range ranges[] = {
        {{}, 60, 90}, {{5, 8}, 5, 8}, {{7, 7}, 7, 7}, {{-5, 2}, 0, 2}, {{90, 60}, 60, 60}, {{-9, -1}, 0, 0},
    };
    for (const Range& range : ranges) {
        std::set<int> drawn;
        // The widest range has 31 values. If they are drawn evenly, each comes up about 645 times
        // in 20000 draws, so missing one is practically impossible.
        for (int i = 0; i < 20000; ++i)
            drawn.insert(TypingPauseMs(range.pause));
        // The set is ordered, so its first and last members are the smallest and largest pause.
        // With the count, as in 8 - 5 + 1 = 4 for 5..8, this leaves no gap in the range.
        EXPECT_EQ(*drawn.begin(), range.low) << range.pause.minMs << ".." << range.pause.maxMs;
        EXPECT_EQ(*drawn.rbegin(), range.high) << range.pause.minMs << ".." << range.pause.maxMs;
        EXPECT_EQ(drawn.size(), static_cast<std::size_t>(range.high - range.low + 1)) << "every value in between";
    }
}

TEST(KeyTableRows, EveryRowHasFiveColumnsAndTheLookupsFollowTheTable)
{
    const auto& table = KeyTable();
    for (std::string_view row : table)
        EXPECT_TRUE(ParseKeyRow(row).has_value()) << row;
    struct Lookup {
        std::string key;
        std::optional<std::string_view> row;
    };
    // The last column is the virtual key code, so a and A share 65. The fourth is 1 for characters
    // that need Shift, such as "!". Enter is found both by name and as "\r\n", but not as "\n"
    // alone. Text of several characters that is no key name, like "ab", has no row.
    for (const Lookup& lookup : std::vector<Lookup>{{"Escape", "27,Escape,0,0,27"},
                                                    {"\r\n", "13,Enter,1,0,13"},
                                                    {"Enter", "13,Enter,1,0,13"},
                                                    {"a", "97,a,1,0,65"},
                                                    {"A", "65,A,1,0,65"},
                                                    {"!", "33,!,1,1,49"},
                                                    {",", "44,,,1,0,188"},
                                                    {"\"", "34,\",1,1,222"},
                                                    {" ", "32, ,1,0,32"},
                                                    {"中", std::nullopt},
                                                    {"\n", std::nullopt},
                                                    {"ab", std::nullopt},
                                                    {"", std::nullopt}})
        EXPECT_EQ(KeyRowOf(lookup.key), lookup.row) << lookup.key;
    // Shift, Control and Alt have two rows each; a lookup finds the first.
    for (const char* key : {"Shift", "Control", "Alt"}) {
        std::vector<std::size_t> rows;
        // Reading the key without a check relies on each row being parseable, which the first loop
        // of this test verifies.
        for (std::size_t i = 0; i < table.size(); ++i)
            if (ParseKeyRow(table[i])->key == key)
                rows.push_back(i);
        ASSERT_EQ(rows.size(), 2u) << key;
        // Compares addresses, not text: the lookup returns a view into the table, and only the
        // address tells which of the two rows it came from.
        EXPECT_EQ(KeyRowOf(key)->data(), table[rows[0]].data()) << key;
    }
    // The key here is the separator itself, so splitting at every comma would give six fields. The
    // parser has to recognise this row and still return five columns.
    const auto comma = ParseKeyRow("44,,,1,0,188");
    ASSERT_TRUE(comma.has_value());
    EXPECT_EQ(comma->key, ",");
    EXPECT_EQ(comma->vk, 188);
    // In turn: empty, a column short, a column too many, a code that is no number, an empty key,
    // and a flag that is neither 0 nor 1.
    for (const char* bad : {"", "1,a,1,0", "1,a,1,0,65,7", "x,a,1,0,65", "1,,1,0,65", "1,a,2,0,65"})
        EXPECT_FALSE(ParseKeyRow(bad).has_value()) << bad;
    // A URL without a scheme is taken as http. The origin ends at the first slash or question mark
    // after the host, and a port stays part of it.
    EXPECT_EQ(OriginOfUrl("example.com/a?b"), "http://example.com");
    EXPECT_EQ(OriginOfUrl("https://h.test:8443?x=1"), "https://h.test:8443");
    EXPECT_EQ(OriginOfUrl("http://h.test"), "http://h.test");
}

}  // namespace
}  // namespace korvex::devtools::testing
