#pragma once

// The page command families of the page object, by family.
#include "devtools/commands/Breakpoints.h"
#include "devtools/commands/DeviceEmulation.h"
#include "devtools/commands/Dialogs.h"
#include "devtools/commands/Downloads.h"
#include "devtools/commands/FileChooser.h"
#include "devtools/commands/GeolocationAndOrientation.h"
#include "devtools/commands/HandlerRegistrations.h"
#include "devtools/commands/NewDocumentScripts.h"
#include "devtools/commands/UserAgent.h"
