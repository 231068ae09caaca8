#pragma once

#include <string>
#include <string_view>

namespace korvex::devtools {

// The script added to every new document by InstallWebSocketHook. It replaces the document's
// WebSocket constructor with a wrapper that keeps every socket in the page-global Tamrik_WS_SZ,
// numbers them from 1 (Tamrik_WS_ID), runs each socket's filter functions
// (window['Tamrik_WSFun_FS_' + id] on sent data, window['Tamrik_WSFun_JS_' + id] on received data)
// and the replace rules of Tamrik_WS_GZ, and offers wsHook.before/after/modifyUrl/resetHooks. A
// document that already has Tamrik_WS_SZ is left alone, so nothing is wrapped twice. Other code
// addresses these names, so they keep their spelling.
std::string_view WebSocketHookScript();

// A JavaScript function expression that builds the regular expression of a rule {NR, GZ}: GZ 1 the
// first match of NR as the source of a regular expression, GZ 2 every match, GZ 3 NR is itself a
// literal such as "/a+/i". Null for another GZ; throws for an invalid expression. Rules are never
// evaluated as code.
std::string_view RuleRegExpFunction();

}  // namespace korvex::devtools
