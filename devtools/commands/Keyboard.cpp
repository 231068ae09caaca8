/*
 * Turns key rows and text into Input.dispatchKeyEvent commands. TypeText cuts the text into keys,
 * finds the row of each and passes it to PressKey, which sends a down and up, a character, or a
 * character between the two; a random pause follows each key. These events are posted in order
 * without waiting for an answer, while InsertText runs its command and checks the reply.
 */
#include "devtools/commands/Keyboard.h"

#include "devtools/commands/KeyTable.h"
#include "devtools/page/DevToolsPage.h"
#include "platform/core/Utf8Text.h"
#include "platform/core/Worker.h"

#include <algorithm>
#include <chrono>
#include <random>

namespace korvex::devtools {

namespace {

bool KeyEvent(DevToolsPage& page, std::string_view type, std::string_view keyRow, int modifiers)
{
    const std::optional<KeyRow> row = ParseKeyRow(keyRow);
    if (!row)
        return false;
    PageCommand command("Input.dispatchKeyEvent");
    json::JsonWriter& w = command.Params();
    w.Key("type");
    w.String(type);
    w.Key("windowsVirtualKeyCode");
    w.Int(row->vk);
    w.Key("key");
    w.String(row->key);
    if (modifiers > 0) {
        w.Key("modifiers");
        w.Int(modifiers);
    }
    return page.PostCommand(command);
}


// The next key of `text` at `at`: "\r\n" or one UTF-8 character; its length in bytes (0 when the
// bytes are not UTF-8).
std::size_t NextKey(std::string_view text, std::size_t at)
{
    // Tested before decoding, which would give the "\r" alone, a key without a row.
    if (text.substr(at, 2) == "\r\n")
        return 2;
    char32_t codePoint = 0;
    return platform::DecodeUtf8Sequence(text, at, codePoint);
}

}  // namespace

int TypingPauseMs(const TypingPause& pause)
{
    // The distribution needs low <= high, so the bounds are put right first: {90, 60} draws from
    // [60, 60] and {-5, -1} from [0, 0].
    const int low = std::max(0, std::min(pause.minMs, pause.maxMs));
    const int high = std::max(low, pause.maxMs);
    // One generator per thread, seeded on its first use, so threads that type at the same time
    // share no state.
    thread_local std::minstd_rand random{std::random_device{}()};
    return std::uniform_int_distribution<int>(low, high)(random);
}

bool SendKeyEvent(DevToolsPage& page, std::string_view type, int modifiers, int virtualKeyCode)
{
    PageCommand command("Input.dispatchKeyEvent");
    json::JsonWriter& w = command.Params();
    w.Key("type");
    w.String(type);
    w.Key("modifiers");
    w.Int(modifiers);
    w.Key("windowsVirtualKeyCode");
    w.Int(virtualKeyCode);
    return page.PostCommand(command);
}

bool KeyDown(DevToolsPage& page, std::string_view keyRow, int modifiers)
{
    return KeyEvent(page, "keyDown", keyRow, modifiers);
}

bool KeyUp(DevToolsPage& page, std::string_view keyRow, int modifiers)
{
    return KeyEvent(page, "keyUp", keyRow, modifiers);
}

bool PressKey(DevToolsPage& page, std::string_view keyRow, int modifiers, bool withDownUp)
{
    const std::optional<KeyRow> row = ParseKeyRow(keyRow);
    if (!row)
        return false;
    // Fills in Shift only when the caller gave no modifiers: "!" has shift 1 and gets kShiftKey
    // (8), while "A" has shift 0 and gets 0. Modifiers given by the caller are sent as they are.
    if (modifiers <= 0)
        modifiers = row->shift ? kShiftKey : 0;
    if (!row->printable)
        return KeyDown(page, keyRow, modifiers) && KeyUp(page, keyRow, modifiers);
    if (withDownUp && !KeyDown(page, keyRow, modifiers))
        return false;
    PageCommand character("Input.dispatchKeyEvent");
    json::JsonWriter& w = character.Params();
    w.Key("type");
    w.String("char");
    w.Key("key");
    w.String(row->key);
    w.Key("text");
    w.String(row->key == "Enter" ? std::string_view("\r\n") : std::string_view(row->key));
    w.Key("modifiers");
    w.Int(modifiers);
    if (!page.PostCommand(character))
        return false;
    if (withDownUp)
        KeyUp(page, keyRow, modifiers);
    return true;
}

bool TypeText(DevToolsPage& page, std::string_view text, TypingPause pause, bool withDownUp)
{
    // Keys queued before a failure are not taken back: if the third character has no row, the
    // first two are still typed.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = NextKey(text, at);
        if (length == 0)
            return false;
        const std::optional<std::string_view> row = KeyRowOf(text.substr(at, length));
        if (!row || !PressKey(page, *row, 0, withDownUp))
            return false;
        at += length;
        // The pause follows the last key too, so a stop request at that point gives false although
        // the whole text is queued.
        if (!platform::SleepUnlessStopped(std::chrono::milliseconds(TypingPauseMs(pause))))
            return false;
    }
    return true;
}

bool InsertText(DevToolsPage& page, std::string_view text)
{
    PageCommand command("Input.insertText");
    command.Params().Key("text");
    command.Params().String(text);
    return ReplySucceeded(page.RunCommand(command));
}

}  // namespace korvex::devtools
