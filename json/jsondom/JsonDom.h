#pragma once

// The JSON DOM of the browser automation: documents read by JSON pointer, values built member by
// member, and a compact writer over a string buffer, all directly on RapidJSON.

#include "json/jsondom/JsonDocument.h"
#include "json/jsondom/JsonStringBuffer.h"
#include "json/jsondom/JsonValue.h"
#include "json/jsondom/JsonWriter.h"
