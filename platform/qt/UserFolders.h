#pragma once

namespace korvex::platform {

// Names the program "korvex" and hands the user's folders for its settings and its data (the
// standard places under that name: ~/.config/korvex and ~/.local/share/korvex on Linux) to
// Folders(), which uses them when the program runs from an installed place. Call it first in
// main, before anything reads a setting. Nothing is created here.
void UseUserFoldersWhenInstalled();

}  // namespace korvex::platform
