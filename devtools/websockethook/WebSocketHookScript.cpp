/*
 * Builds the script text that wraps a document's WebSocket constructor. Sent data goes through the
 * socket's filter function, then the rules, then wsHook.before, and on to the native send; a
 * received message meets wsHook.after first, then the filter and the rules, and then the page's
 * handler. The function that turns a rule into a regular expression is one constant, spliced into
 * the script and also handed out alone, so a rule checked beforehand is built the same way when it
 * is applied.
 */
#include "devtools/websockethook/WebSocketHookScript.h"

namespace korvex::devtools {

namespace {

// Without the g flag, replace changes one match: NR a with TH b turns aaa into baa under GZ 1 and
// into bbb under GZ 2. For GZ 3 the first group is greedy, so the last slash ends the source:
// /a/b/g gives source a/b and flag g. The text has no closing semicolon, because it is placed
// inside larger expressions.
constexpr std::string_view kRuleRegExp = R"js(function (rule) {
  if (rule.GZ === 1) return new RegExp(rule.NR);
  if (rule.GZ === 2) return new RegExp(rule.NR, 'g');
  if (rule.GZ === 3) {
    var literal = /^\/([\s\S]*)\/([a-z]*)$/.exec(rule.NR);
    if (!literal) throw new SyntaxError('not a regular expression literal: ' + rule.NR);
    return new RegExp(literal[1], literal[2]);
  }
  return null;
})js";

std::string BuildHookScript()
{
    // The guard has to come before the assignments, or a second run would empty the socket list
    // and restart the ids. wsHook.before and wsHook.after are looked up at each message, so a hook
    // assigned later also acts on sockets already open.
    std::string script = R"js((function () {
  if (typeof window.Tamrik_WS_SZ !== 'undefined') return;
  console.log('注入Tamrik_WS_SZ');
  window.Tamrik_WS_SZ = [];
  window.Tamrik_WS_ID = 1;
  window.Tamrik_WS_GZ = [];
  var passThrough = {
    before: function (data) { return data; },
    after: function (event) { return event; },
    modifyUrl: function (url) { return url; }
  };
  window.wsHook = {
    before: passThrough.before,
    after: passThrough.after,
    modifyUrl: passThrough.modifyUrl,
    resetHooks: function () {
      wsHook.before = passThrough.before;
      wsHook.after = passThrough.after;
      wsHook.modifyUrl = passThrough.modifyUrl;
    }
  };
  var ruleRegExp = )js";
    script += kRuleRegExp;
    // The leading semicolon ends the ruleRegExp assignment. Rules run in array order, each on the
    // result of the one before: cat to dog, then dog to fox, makes cat into fox. Each listener's
    // wrapper calls received itself, so with two listeners wsHook.after runs twice for one
    // message, each time on a fresh event. The map keeps one wrapper per listener, so a repeated
    // add stays a single registration and a remove finds it. The onmessage setter uses the native
    // add, since the replaced one would process the message twice.
    script += R"js(;
  // A rule that cannot be applied is skipped: the page's own traffic never breaks on it.
  function applyRules(data, id, receive) {
    if (typeof data !== 'string') return data;
    var rules = window.Tamrik_WS_GZ;
    for (var i = 0; i < rules.length; i++) {
      var rule = rules[i];
      if (rule.ID !== id || rule.JS !== receive) continue;
      try {
        var expression = ruleRegExp(rule);
        if (expression) data = data.replace(expression, rule.TH);
      } catch (e) {}
    }
    return data;
  }
  var eventFields = ['bubbles', 'cancelBubble', 'cancelable', 'currentTarget', 'data', 'defaultPrevented',
    'eventPhase', 'lastEventId', 'origin', 'path', 'ports', 'returnValue', 'source', 'srcElement', 'target',
    'timeStamp', 'type'];
  // A message event whose fields, data above all, the hooks may change.
  function MutableMessageEvent(o) {
    var event = Object.create(MessageEvent.prototype);
    for (var i = 0; i < eventFields.length; i++) {
      var name = eventFields[i];
      var value = name === 'type' ? (o.type || 'message') : o[name];
      Object.defineProperty(event, name, {value: value, writable: true, enumerable: true, configurable: true});
    }
    return event;
  }
  // What each of the page's message handlers gets; null: the message is not handed on.
  function received(event, ws) {
    var changed = wsHook.after(new MutableMessageEvent(event), ws.url, ws);
    if (changed === null || changed === undefined) return null;
    if (changed.data !== undefined) {
      var filter = window['Tamrik_WSFun_JS_' + ws.Tamrik_WS_ID];
      if (typeof filter === 'function') changed.data = filter(changed.data);
      changed.data = applyRules(changed.data, ws.Tamrik_WS_ID, true);
    }
    return changed;
  }
  var NativeWebSocket = window.WebSocket;
  function HookedWebSocket(url, protocols) {
    url = wsHook.modifyUrl(url);
    var ws = arguments.length > 1 ? new NativeWebSocket(url, protocols) : new NativeWebSocket(url);
    var id = window.Tamrik_WS_ID++;
    ws.Tamrik_WS_ID = id;
    var nativeSend = ws.send;
    ws.send = function (data) {
      var filter = window['Tamrik_WSFun_FS_' + id];
      if (typeof filter === 'function') data = filter(data);
      data = applyRules(data, id, false);
      data = wsHook.before(data, ws.url, ws);
      return nativeSend.call(ws, data);
    };
    var nativeAdd = ws.addEventListener;
    var nativeRemove = ws.removeEventListener;
    var wrappers = new Map();
    ws.addEventListener = function (type, listener, options) {
      if (type !== 'message' || !listener) return nativeAdd.apply(ws, arguments);
      var wrapper = wrappers.get(listener);
      if (!wrapper) {
        wrapper = function (event) {
          var changed = received(event, ws);
          if (changed === null) return;
          return typeof listener === 'function' ? listener.call(ws, changed) : listener.handleEvent(changed);
        };
        wrappers.set(listener, wrapper);
      }
      return nativeAdd.call(ws, type, wrapper, options);
    };
    ws.removeEventListener = function (type, listener, options) {
      if (type === 'message' && wrappers.has(listener)) return nativeRemove.call(ws, type, wrappers.get(listener), options);
      return nativeRemove.apply(ws, arguments);
    };
    // Assigning onmessage again replaces the handler, as it does on a plain socket.
    var messageHandler = null;
    var installed = null;
    Object.defineProperty(ws, 'onmessage', {
      configurable: true,
      enumerable: true,
      get: function () { return messageHandler; },
      set: function (handler) {
        if (installed) nativeRemove.call(ws, 'message', installed);
        installed = null;
        messageHandler = typeof handler === 'function' ? handler : null;
        if (!messageHandler) return;
        installed = function (event) {
          var changed = received(event, ws);
          if (changed !== null) messageHandler.call(ws, changed);
        };
        nativeAdd.call(ws, 'message', installed);
      }
    });
    window.Tamrik_WS_SZ.push(ws);
    return ws;
  }
  HookedWebSocket.prototype = NativeWebSocket.prototype;
  ['CONNECTING', 'OPEN', 'CLOSING', 'CLOSED'].forEach(function (name) { HookedWebSocket[name] = NativeWebSocket[name]; });
  window.WebSocket = HookedWebSocket;
})();)js";
    return script;
}

}  // namespace

std::string_view WebSocketHookScript()
{
    // Built on the first call and kept, because the returned view points into this string; a plain
    // local would leave it dangling.
    static const std::string script = BuildHookScript();
    return script;
}

std::string_view RuleRegExpFunction()
{
    return kRuleRegExp;
}

}  // namespace korvex::devtools
