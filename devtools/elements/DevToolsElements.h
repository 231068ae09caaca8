#pragma once

// Every element operation of the page object, by family.
#include "devtools/elements/ElementActions.h"
#include "devtools/elements/ElementGeometry.h"
#include "devtools/elements/ElementImages.h"
#include "devtools/elements/ElementTexts.h"
