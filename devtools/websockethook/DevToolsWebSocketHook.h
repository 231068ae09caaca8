#pragma once

// The WebSocket hook of the page object: installed into new documents, it lists the page's sockets,
// sends on them and filters what they send and receive, from inside the page.
#include "devtools/websockethook/WebSocketHookInstall.h"
#include "devtools/websockethook/WebSocketList.h"
#include "devtools/websockethook/WebSocketRules.h"
#include "devtools/websockethook/WebSocketSend.h"
