#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace korvex::devtools {

// The keys that keyboard input knows: 134 rows "code,key,printable,shift,vk" (code: the character
// code of a printable key, else the key code; key: the DOM key value; printable: 1 when the key
// produces a character; shift: 1 when that character needs Shift; vk: the Windows virtual-key code,
// which the browser's key events carry). The comma's row, "44,,,1,0,188", cannot be split like the
// others and is read as code 44, key ",", printable 1, shift 0, vk 188.
inline constexpr std::size_t kKeyTableRows = 134;
const std::array<std::string_view, kKeyTableRows>& KeyTable();

// The row of the key whose key column is `key` (the first such row: the second Shift, Control and
// Alt rows are never found); "," gives the comma's row and "\r\n" the Enter row. Nothing else.
std::optional<std::string_view> KeyRowOf(std::string_view key);

// One row split into its columns; nullopt for a text that is not a row of five columns.
struct KeyRow {
    int code = 0;
    std::string key;
    bool printable = false;
    bool shift = false;
    int vk = 0;
};
std::optional<KeyRow> ParseKeyRow(std::string_view row);

}  // namespace korvex::devtools
