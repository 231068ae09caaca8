/*
 * Both overrides travel as three numbers in a session setting, told apart by its kind, along the
 * page-wide path. Clearing names the same kind together with the browser command that removes the
 * override.
 */
#include "devtools/commands/GeolocationAndOrientation.h"

#include "devtools/page/PageWide.h"

namespace korvex::devtools {

namespace {

// The order of the numbers is the callers' agreement with the reader of the setting: a position is
// stored as {accuracy, latitude, longitude}, accuracy first.
SessionSetting ThreeNumbers(int kind, double first, double second, double third)
{
    SessionSetting setting;
    setting.kind = kind;
    setting.numbers = {first, second, third};
    return setting;
}

}  // namespace

bool SetGeolocation(DevToolsPage& page, double accuracy, double latitude, double longitude)
{
    return ApplyPageWideSetting(page, ThreeNumbers(kGeolocation, accuracy, latitude, longitude));
}

bool ClearGeolocation(DevToolsPage& page)
{
    return ClearPageWideSetting(page, kGeolocation, {"Emulation.clearGeolocationOverride"});
}

bool SetDeviceOrientation(DevToolsPage& page, double alpha, double beta, double gamma)
{
    return ApplyPageWideSetting(page, ThreeNumbers(kDeviceOrientation, alpha, beta, gamma));
}

bool ClearDeviceOrientation(DevToolsPage& page)
{
    return ClearPageWideSetting(page, kDeviceOrientation, {"DeviceOrientation.clearDeviceOrientationOverride"});
}

}  // namespace korvex::devtools
