#pragma once

namespace korvex::devtools {

class DevToolsPage;

// While enabled, a file input that the page or a frame opens shows no dialog; the file-chooser
// handler (HandlerRegistrations.h) is asked for the files instead. Recorded, so frames attached
// later get it too; true when the page accepted it.
bool SetFileChooserInterception(DevToolsPage& page, bool enabled);

}  // namespace korvex::devtools
