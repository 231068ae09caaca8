#pragma once

namespace korvex::devtools {

class DevToolsPage;

// The position and the device orientation the page and its frames read. A page reads them only
// with its permission (geolocation, sensors), and a cross-site frame only when its iframe element
// allows them. Each setting is recorded, so frames attached later get it too; the result is whether
// the page accepted it.
bool SetGeolocation(DevToolsPage& page, double accuracy, double latitude, double longitude);
// Forgets the recorded position, then removes the override.
bool ClearGeolocation(DevToolsPage& page);

bool SetDeviceOrientation(DevToolsPage& page, double alpha, double beta, double gamma);
// Forgets the recorded orientation, then removes the override.
bool ClearDeviceOrientation(DevToolsPage& page);

}  // namespace korvex::devtools
