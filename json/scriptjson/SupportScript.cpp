/*
 * Holds, as one JavaScript source text, the helpers that list, count and merge the members of a
 * document inside the engine. get__nodeValue walks a value and pushes its strings, numbers and
 * booleans onto the global array str_all. The script does not create that array, so it must exist
 * before the call, and what an earlier call pushed stays in it.
 */
#include "json/scriptjson/SupportScript.h"

namespace korvex::json {

// get__extend changes its target in place: an array [1] extended by [2,3] becomes [1,2,3], nested
// objects merge member by member, and a member holding a function is kept. The loops use for-in,
// which also visits inherited members; defineProperty leaves the prototype helpers non-enumerable,
// where a plain assignment would list them in every object.
std::string_view SupportScript() {
    // The engine has its own ES5 JSON object, so the script defines none. The helpers it adds to
    // built-in prototypes are not enumerable, so they never show up among a document's members.
    static constexpr std::string_view kScript = R"js(
function get__nodeValue(str_json, recursion) {
    for (var name in str_json) {
        var value = str_json[name];
        var kind = Object.prototype.toString.call(value);
        if (kind == '[object Object]' || kind == '[object Array]') {
            if (recursion) {
                get__nodeValue(value, recursion);
            }
        } else if (kind == '[object String]' || kind == '[object Number]' || kind == '[object Boolean]') {
            str_all.push(value);
        }
    }
    return str_all;
}

function get__count(c) {
    return Object.prototype.toString.call(c) == '[object Array]' ? c.length : 0;
}

function get__name_All(a) {
    if (typeof a != 'object' || a === null) {
        return '';
    }
    var names = [];
    for (var name in a) {
        if (typeof a[name] != 'function') {
            names.push(name);
        }
    }
    return names.join('\r\n');
}

function get__extend(target, source) {
    if (Object.prototype.toString.call(target) == '[object Array]') {
        for (var i = 0; i < source.length; i++) {
            target.push(source[i]);
        }
        return target;
    }
    for (var name in source) {
        var current = target[name];
        if (typeof current == 'object' && current !== null) {
            target[name] = get__extend(current, source[name]);
        } else if (typeof current != 'function') {
            target[name] = source[name];
        }
    }
    return target;
}

(function () {
    function addIfMissing(object, name, method) {
        if (typeof object[name] != 'function') {
            Object.defineProperty(object, name, { value: method, writable: true, configurable: true });
        }
    }
    function primitiveValue() {
        return this.valueOf();
    }
    addIfMissing(String.prototype, 'toJSON', primitiveValue);
    addIfMissing(Number.prototype, 'toJSON', primitiveValue);
    addIfMissing(Boolean.prototype, 'toJSON', primitiveValue);
    addIfMissing(Object.prototype, 'toJSONString', function (filter) {
        return JSON.stringify(this, filter);
    });
    addIfMissing(Object.prototype, 'parseJSON', function (filter) {
        return JSON.parse(this, filter);
    });
})();
)js";
    // The view points at a literal with static storage, so it stays valid for the whole run.
    return kScript;
}

}  // namespace korvex::json
