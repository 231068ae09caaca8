#pragma once

#include <string_view>

namespace korvex::devtools {

class DevToolsPage;

// Keyboard input to the focused element of the page. Keys are named by their KeyTable row
// (KeyTable.h, KeyRowOf). Except InsertText, every operation queues its events without waiting for
// the browser's answer; true means queued.

// Bits of `modifiers`.
inline constexpr int kAltKey = 1;
inline constexpr int kControlKey = 2;
inline constexpr int kMetaKey = 4;
inline constexpr int kShiftKey = 8;

// "Input.dispatchKeyEvent" of `type` ("keyDown", "keyUp", "rawKeyDown", "char") with the key code.
bool SendKeyEvent(DevToolsPage& page, std::string_view type, int modifiers, int virtualKeyCode);
bool KeyDown(DevToolsPage& page, std::string_view keyRow, int modifiers = 0);
bool KeyUp(DevToolsPage& page, std::string_view keyRow, int modifiers = 0);

// A key press. Modifiers 0 mean Shift for a character that needs it. A key without a character is
// a key down and up; a character key is its "char" event (which types the character), between a
// key down and up when `withDownUp`. False for a text that is not a row.
bool PressKey(DevToolsPage& page, std::string_view keyRow, int modifiers = 0, bool withDownUp = false);

// Pause after each typed key: a random time between minMs and maxMs.
struct TypingPause {
    int minMs = 60;
    int maxMs = 90;
};

// The pause after one key: a whole number of milliseconds drawn evenly from [minMs, maxMs]; a
// negative bound counts as 0, and maxMs below minMs gives maxMs.
int TypingPauseMs(const TypingPause& pause);

// Types the text key by key ("\r\n" is one Enter), pausing after each; stops with false at the first
// character the KeyTable has no row for (InsertText takes any text) and when the calling worker is
// asked to stop.
bool TypeText(DevToolsPage& page, std::string_view text, TypingPause pause = {}, bool withDownUp = false);

// Inserts the text at the caret as if typed by an input method (any language); waits for the
// browser's answer.
bool InsertText(DevToolsPage& page, std::string_view text);

}  // namespace korvex::devtools
