/*
 * Packs the on/off flag into a session setting and returns what the page-wide path makes of it.
 */
#include "devtools/commands/FileChooser.h"

#include "devtools/page/PageWide.h"

namespace korvex::devtools {

bool SetFileChooserInterception(DevToolsPage& page, bool enabled)
{
    SessionSetting setting;
    setting.kind = kFileChooserInterception;
    setting.flag = enabled;
    return ApplyPageWideSetting(page, std::move(setting));
}

}  // namespace korvex::devtools
