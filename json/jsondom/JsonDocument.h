#pragma once

#include "json/jsondom/JsonValue.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace korvex::json {

// How Parse keeps the numbers of a text: as numbers, or as strings holding their digits exactly as
// the text wrote them (ids that no double holds, 7700000000000000008 beside ...009).
enum class NumberForm { Value, Text };

// A JSON document; it is also its own root value, so every JsonValue method works on the root.
// The object owns its document; a copy shares it, and the document lives until the last object
// sharing it lets go (Destroy or destruction). A new document's root is null: SetObject() it
// before adding members (CreateValueByPointer does that by itself).
class JsonDocument : public JsonValue {
public:
    JsonDocument() = default;

    JsonDocumentHandle GetHandle() const { return document_.get(); }
    std::shared_ptr<rapidjson::Document> GetSharedHandle() const { return document_; }
    // Shares `document` from now on; the object's earlier share is let go.
    void SetHandle(std::shared_ptr<rapidjson::Document> document);

    bool Create();
    void Destroy();
    // Parse and ParseInsitu create the document when there is none. True when the text parsed.
    // On failure the document keeps its earlier content. Both read the whole given text: a
    // complete UTF-8 byte-order mark at its start is skipped, anything else that is not JSON (a NUL
    // and what follows it too) is an error at its offset in the text. Texts from the browser and the
    // network are hostile, so parsing never recurses and refuses, besides malformed JSON:
    //  - containers nested deeper than kMaxJsonDepth (kParseErrorTermination, at the container);
    //  - a number too big for a double, 2e308 as well as 1e400 (kParseErrorNumberTooBig, at the
    //    number), since it would read as an infinity that no JSON text can carry.
    // Integers that 64 bits hold stay integers; every other number reads as the double nearest to
    // it (one too small for a double as zero), so that what is written back reads as the same
    // number again. With NumberForm::Text every number is a string of its digits instead (one
    // beyond a double's range, 2e308, too; an exponent past RapidJSON's reach, 1e400, is still an
    // error). An escape of half a surrogate pair without its other half reads as U+FFFD (see
    // LoneSurrogates.h), so that a page's cut string neither loses its message nor yields bytes
    // that are not UTF-8.
    bool Parse(std::string_view text, NumberForm numbers = NumberForm::Value);
    // Parses in place: the document takes `buffer` into its own memory and its strings point there.
    bool ParseInsitu(std::string buffer);
    // The parse-error code (RapidJSON's numbering, 0 none) of this object's last Parse or
    // ParseInsitu; after SetHandle, the handed document's own. A copy keeps the result it was made
    // with. 1 without document.
    int GetParseError() const;
    // Byte offset of that parse error; -1 without document.
    std::int64_t GetErrorOffset() const;
    JsonAllocator* GetAllocator() const;

    // JSON pointers of RFC 6901 ("/result/entries/0", "~0" for "~", "~1" for "/"); the empty
    // pointer is the root, and a member name is matched with all its bytes (a NUL included).
    // CreateValueByPointer creates every missing member on the way. A token of digits on anything
    // but an object is an array index: it may name an element or the place just past the last
    // one, which appends (as "-" does); a larger index, one with leading zeros, or a path of more
    // than kMaxJsonDepth tokens creates nothing and gives a value without handle.
    JsonValue CreateValueByPointer(std::string_view pointer) const;
    // Without handle when the pointer matches nothing; `unresolvedTokenIndex`, when given,
    // receives the index of the first token left unresolved.
    JsonValue GetValueByPointer(std::string_view pointer, std::size_t* unresolvedTokenIndex = nullptr) const;
    // When nothing matches, a copy of `defaultValue` is put at the pointer and returned. The
    // pointer is bounded as for CreateValueByPointer; a default nested deeper than kMaxJsonDepth
    // is refused.
    JsonValue GetValueByPointerWithDefault(std::string_view pointer, JsonValueHandle defaultValue) const;

private:
    std::shared_ptr<rapidjson::Document> document_;
    rapidjson::ParseResult parsed_;
};

}  // namespace korvex::json
