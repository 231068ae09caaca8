#pragma once

#include "devtools/page/PageTypes.h"
#include "json/jsondom/JsonDocument.h"

#include <string_view>

namespace korvex::devtools {

// Appends the frames of a "Page.getFrameTree" reply: the top frame is inserted first, then every
// other frame follows with its descendants before it (children before their parent, siblings in
// order). Keys carry `sessionId`; the top frame's parentKey is its "parentId" as given when
// `sessionId` is empty. False when the reply holds no frame tree.
bool AppendFrameTree(const json::JsonDocument& reply, std::string_view sessionId, FrameList& list);

// The record of one "frame" object of a frame tree.
FrameRecord RecordOfFrame(const json::JsonValue& frame, std::string_view sessionId, bool isTop);

// Gives every parentKey the whole frameKey of the first frame with the same frame id, so that a
// parent reached through another session carries that session.
void LinkParentKeys(FrameList& list);

}  // namespace korvex::devtools
