/*
 * Holds the keyboard's keys as rows of text and offers two lookups: KeyRowOf goes from a key to
 * its row, and ParseKeyRow from a row to typed columns. The row's text is what passes between
 * them, so it is split anew at each parse. The comma's row has the separator itself as its key,
 * and both lookups deal with it by comparing whole texts.
 */
#include "devtools/commands/KeyTable.h"

#include <charconv>
#include <vector>

namespace korvex::devtools {

namespace {

// Must equal the comma's row in kRows character for character, or KeyRowOf would no longer skip
// that row.
constexpr std::string_view kCommaRow = "44,,,1,0,188";

// Change kKeyTableRows together with this list: a row too many does not compile, but a row too few
// leaves an empty view at the end. Capital letters have shift 0 and differ from the small ones in
// the code alone: "a" is 97 and "A" is 65, both with vk 65.
constexpr std::array<std::string_view, kKeyTableRows> kRows = {
    "27,Escape,0,0,27",
    "112,F1,0,0,112",
    "113,F2,0,0,113",
    "114,F3,0,0,114",
    "115,F4,0,0,115",
    "116,F5,0,0,116",
    "117,F6,0,0,117",
    "118,F7,0,0,118",
    "119,F8,0,0,119",
    "120,F9,0,0,120",
    "121,F10,0,0,121",
    "122,F11,0,0,122",
    "123,F12,0,0,123",
    "44,PrintScreen,0,0,44",
    "145,ScrollLock,0,0,145",
    "19,Pause,0,0,19",
    "96,`,1,0,192",
    "49,1,1,0,49",
    "50,2,1,0,50",
    "51,3,1,0,51",
    "52,4,1,0,52",
    "53,5,1,0,53",
    "54,6,1,0,54",
    "55,7,1,0,55",
    "56,8,1,0,56",
    "57,9,1,0,57",
    "48,0,1,0,48",
    "45,-,1,0,189",
    "61,=,1,0,187",
    "8,Backspace,0,0,8",
    "45,Insert,0,0,45",
    "36,Home,0,0,36",
    "33,PageUp,0,0,33",
    "144,NumLock,0,0,144",
    "9,Tab,0,0,9",
    "113,q,1,0,81",
    "119,w,1,0,87",
    "101,e,1,0,69",
    "114,r,1,0,82",
    "116,t,1,0,84",
    "121,y,1,0,89",
    "117,u,1,0,85",
    "105,i,1,0,73",
    "111,o,1,0,79",
    "112,p,1,0,80",
    "91,[,1,0,219",
    "93,],1,0,221",
    "92,\\,1,0,220",
    "46,Delete,0,0,46",
    "35,End,0,0,35",
    "34,PageDown,0,0,34",
    "20,CapsLock,0,0,20",
    "97,a,1,0,65",
    "115,s,1,0,83",
    "100,d,1,0,68",
    "102,f,1,0,70",
    "103,g,1,0,71",
    "104,h,1,0,72",
    "106,j,1,0,74",
    "107,k,1,0,75",
    "108,l,1,0,76",
    "59,;,1,0,186",
    "39,',1,0,222",
    "13,Enter,1,0,13",
    "16,Shift,0,0,16",
    "122,z,1,0,90",
    "120,x,1,0,88",
    "99,c,1,0,67",
    "118,v,1,0,86",
    "98,b,1,0,66",
    "110,n,1,0,78",
    "109,m,1,0,77",
    "44,,,1,0,188",
    "46,.,1,0,190",
    "47,/,1,0,191",
    "16,Shift,0,0,16",
    "38,ArrowUp,0,0,38",
    "17,Control,0,0,17",
    "91,Meta,0,0,91",
    "18,Alt,0,0,18",
    "32, ,1,0,32",
    "18,Alt,0,0,18",
    "93,ContextMenu,0,0,93",
    "17,Control,0,0,17",
    "37,ArrowLeft,0,0,37",
    "40,ArrowDown,0,0,40",
    "39,ArrowRight,0,0,39",
    "126,~,1,1,192",
    "33,!,1,1,49",
    "64,@,1,1,50",
    "35,#,1,1,51",
    "36,$,1,1,52",
    "37,%,1,1,53",
    "94,^,1,1,54",
    "38,&,1,1,55",
    "42,*,1,1,56",
    "40,(,1,1,57",
    "41,),1,1,48",
    "95,_,1,1,189",
    "43,+,1,1,187",
    "81,Q,1,0,81",
    "87,W,1,0,87",
    "69,E,1,0,69",
    "82,R,1,0,82",
    "84,T,1,0,84",
    "89,Y,1,0,89",
    "85,U,1,0,85",
    "73,I,1,0,73",
    "79,O,1,0,79",
    "80,P,1,0,80",
    "123,{,1,1,219",
    "125,},1,1,221",
    "124,|,1,1,220",
    "65,A,1,0,65",
    "83,S,1,0,83",
    "68,D,1,0,68",
    "70,F,1,0,70",
    "71,G,1,0,71",
    "72,H,1,0,72",
    "74,J,1,0,74",
    "75,K,1,0,75",
    "76,L,1,0,76",
    "58,:,1,1,186",
    "34,\",1,1,222",
    "90,Z,1,0,90",
    "88,X,1,0,88",
    "67,C,1,0,67",
    "86,V,1,0,86",
    "66,B,1,0,66",
    "78,N,1,0,78",
    "77,M,1,0,77",
    "60,<,1,1,188",
    "62,>,1,1,190",
    "63,?,1,1,191",
};

// The whole text must be the number. from_chars stops at the first character that does not fit, so
// "12x" stores 12 but still returns false; use the value only after true.
bool ParseNumber(std::string_view text, int& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

bool ParseFlag(std::string_view text, bool& value)
{
    if (text != "0" && text != "1")
        return false;
    value = text == "1";
    return true;
}

}  // namespace

const std::array<std::string_view, kKeyTableRows>& KeyTable()
{
    return kRows;
}

// The view returned refers to the constant table, so it stays valid for the whole run.
std::optional<std::string_view> KeyRowOf(std::string_view key)
{
    if (key == ",")
        return kCommaRow;
    // The two characters together count as one key; a lone "\r" or "\n" has no row and gives
    // nullopt.
    if (key == "\r\n")
        key = "Enter";
    // The key column lies between the first two commas of every row but the comma's own.
    for (std::string_view row : kRows) {
        // In "27,Escape,0,0,27" the commas are at 2 and 9, so the key is the 6 characters from
        // position 3. The comma's row is skipped because this cut would give it an empty key,
        // which an empty `key` would then match.
        const std::size_t first = row.find(',');
        if (row != kCommaRow && row.substr(first + 1, row.find(',', first + 1) - first - 1) == key)
            return row;
    }
    return std::nullopt;
}

std::optional<KeyRow> ParseKeyRow(std::string_view row)
{
    // Split at its commas, this row would come out as six columns and be refused below.
    if (row == kCommaRow)
        return KeyRow{44, ",", true, false, 188};
    std::vector<std::string_view> columns;
    std::size_t start = 0;
    // Six columns are enough to tell that a row is too long: "1,2,3,4,5,6,7" stops at six and
    // fails the test for exactly five.
    while (columns.size() < 6) {
        const std::size_t comma = row.find(',', start);
        columns.push_back(row.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    KeyRow parsed;
    if (columns.size() != 5 || columns[1].empty() || !ParseNumber(columns[0], parsed.code) ||
        !ParseFlag(columns[2], parsed.printable) || !ParseFlag(columns[3], parsed.shift) ||
        !ParseNumber(columns[4], parsed.vk))
        return std::nullopt;
    parsed.key = columns[1];
    return parsed;
}

}  // namespace korvex::devtools
