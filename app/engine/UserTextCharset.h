#pragma once

#include <string>
#include <string_view>

namespace korvex::engine {

// The text of a file the user hands the program (video ids, keywords), which a Chinese user's
// editor writes in UTF-8 or in GBK. Many short GBK texts are valid UTF-8 as well ("小" is D0 A1,
// which UTF-8 reads as the Cyrillic "С"), so validity alone does not decide:
//  - a UTF-8 byte-order mark at the start: UTF-8, the mark dropped;
//  - not valid UTF-8: GBK;
//  - otherwise the charset detector's verdict when it names UTF-8 or a Chinese charset, and for
//    a text too short for it to tell: GBK when the GBK reading is Chinese throughout and the
//    UTF-8 reading holds no Chinese at all, else UTF-8.
std::string UserTextToUtf8(std::string_view bytes);

}  // namespace korvex::engine
