#include "json/jsondom/JsonDocument.h"

#include "json/jsondom/DocumentBuilder.h"
#include "json/jsondom/LoneSurrogates.h"
#include "json/jsondom/TreeBounds.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/pointer.h>
#include <rapidjson/reader.h>

#include <charconv>
#include <cstring>
#include <string>

namespace korvex::json {
namespace {

// Iterative, so that no text can drive the parser's recursion; numbers as text, which
// DocumentBuilder converts.
constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;

// Reads `stream` into `document`; on failure the document keeps its earlier content. The reader
// stops with kParseErrorTermination at a too deep container; a number too big for a double is
// reported as RapidJSON reports one with a longer exponent (1e400).
template <unsigned Flags, typename Stream>
rapidjson::ParseResult Read(rapidjson::Document& document, Stream& stream, std::size_t length,
                            NumberForm numbers = NumberForm::Value) {
    rapidjson::ParseResult result;
    auto generate = [&](rapidjson::Document& target) {
        DocumentBuilder builder(target, numbers == NumberForm::Text);
        rapidjson::Reader reader;
        result = reader.Parse<Flags>(stream, builder);
        if (builder.NumberTooBig()) result.Set(rapidjson::kParseErrorNumberTooBig, result.Offset());
        // The reader takes a NUL for the end of the text; whatever follows one is not JSON either.
        if (!result.IsError() && stream.Tell() != length)
            result.Set(rapidjson::kParseErrorDocumentRootNotSingular, stream.Tell());
        return !result.IsError();
    };
    document.Populate(generate);
    return result;
}

// A complete UTF-8 byte-order mark at the start is no part of the JSON text.
std::size_t ByteOrderMarkLength(std::string_view text) {
    return text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
}

rapidjson::ParseResult Shifted(rapidjson::ParseResult result, std::size_t by) {
    if (result.IsError()) result.Set(result.Code(), result.Offset() + by);
    return result;
}

rapidjson::Pointer MakePointer(std::string_view pointer) {
    // An empty text (which may carry no data pointer at all) is the root.
    return pointer.empty() ? rapidjson::Pointer("", std::size_t{0}) : rapidjson::Pointer(pointer.data(), pointer.size());
}

// The member named exactly by the token, all of its bytes: the library's own look-up of a token
// takes its name as a C string, so a name holding a NUL would match a shorter one.
template <typename Value>
Value* MemberOf(Value& object, const rapidjson::Pointer::Token& token) {
    const rapidjson::Value key(rapidjson::StringRef(token.name, token.length));
    const auto member = object.FindMember(key);
    return member == object.MemberEnd() ? nullptr : &member->value;
}

// The value the pointer names; null when there is none, with the index of the first token that
// could not be followed.
rapidjson::Value* Resolve(const rapidjson::Pointer& pointer, rapidjson::Value& root, std::size_t& unresolved) {
    rapidjson::Value* at = &root;
    for (std::size_t i = 0; i < pointer.GetTokenCount(); ++i) {
        const rapidjson::Pointer::Token& token = pointer.GetTokens()[i];
        rapidjson::Value* next = nullptr;
        if (at->IsObject())
            next = MemberOf(*at, token);
        else if (at->IsArray() && token.index != rapidjson::kPointerInvalidIndex && token.index < at->Size())
            next = &(*at)[token.index];
        if (!next) {
            unresolved = i;
            return nullptr;
        }
        at = next;
    }
    return at;
}

// Follows the pointer, making what is missing on the way as the library's Create does (an object
// member, or an array element at the index just past the last or at "-"); `existed` tells whether
// the value was there. Call only when CreatesWithinReach holds.
rapidjson::Value& CreateAt(const rapidjson::Pointer& pointer, rapidjson::Value& root, JsonAllocator& allocator,
                           bool& existed) {
    existed = true;
    rapidjson::Value* at = &root;
    for (std::size_t i = 0; i < pointer.GetTokenCount(); ++i) {
        const rapidjson::Pointer::Token& token = pointer.GetTokens()[i];
        const bool isIndex = token.index != rapidjson::kPointerInvalidIndex;
        if (!isIndex && token.length == 1 && token.name[0] == '-') {
            if (!at->IsArray()) at->SetArray();
            at->PushBack(rapidjson::Value().Move(), allocator);
            at = &(*at)[at->Size() - 1];
            existed = false;
            continue;
        }
        if (!isIndex && !at->IsObject()) at->SetObject();
        if (isIndex && !at->IsArray() && !at->IsObject()) at->SetArray();
        if (at->IsArray()) {
            if (token.index >= at->Size()) {
                at->PushBack(rapidjson::Value().Move(), allocator);
                existed = false;
            }
            at = &(*at)[token.index];
            continue;
        }
        if (rapidjson::Value* member = MemberOf(*at, token)) {
            at = member;
            continue;
        }
        at->AddMember(rapidjson::Value(token.name, token.length, allocator).Move(), rapidjson::Value().Move(), allocator);
        at = &(--at->MemberEnd())->value;
        existed = false;
    }
    return *at;
}

bool IsDigits(std::string_view token) {
    return !token.empty() && token.find_first_not_of("0123456789") == std::string_view::npos;
}

// Whether Pointer::Create may follow `pointer` from `root`. A token of digits on anything but an
// object is an array index, and it may name an element or the place just past the last one (as
// "-" does), nothing further: RapidJSON would otherwise pad the array up to the index, billions of
// elements for a large one, or turn the array into an object when the index does not fit its
// 32 bits. A path longer than kMaxJsonDepth would build a value too deep to copy or write.
bool CreatesWithinReach(const rapidjson::Pointer& pointer, const rapidjson::Value& root) {
    if (pointer.GetTokenCount() > kMaxJsonDepth) return false;
    const rapidjson::Value* at = &root;  // nullptr once the path runs past what exists
    for (std::size_t i = 0; i < pointer.GetTokenCount(); ++i) {
        const rapidjson::Pointer::Token& token = pointer.GetTokens()[i];
        const std::string_view name(token.name, token.length);
        if (at && at->IsObject()) {
            at = MemberOf(*at, token);
        } else if (IsDigits(name)) {
            std::uint64_t index = 0;
            const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), index);
            const std::size_t size = at && at->IsArray() ? at->Size() : 0;
            if (error != std::errc() || end != name.data() + name.size() || (name.size() > 1 && name[0] == '0') ||
                index > size) {
                return false;
            }
            at = index < size ? &(*at)[static_cast<rapidjson::SizeType>(index)] : nullptr;
        } else {
            at = nullptr;
        }
    }
    return true;
}

}  // namespace

void JsonDocument::SetHandle(std::shared_ptr<rapidjson::Document> document) {
    document_ = std::move(document);
    handle_ = document_.get();
    parsed_ = document_ ? rapidjson::ParseResult(document_->GetParseError(), document_->GetErrorOffset())
                        : rapidjson::ParseResult();
}

bool JsonDocument::Create() {
    SetHandle(std::make_shared<rapidjson::Document>());
    return document_ != nullptr;
}

void JsonDocument::Destroy() { SetHandle(nullptr); }

bool JsonDocument::Parse(std::string_view text, NumberForm numbers) {
    if (!document_ && !Create()) return false;
    const std::size_t mark = ByteOrderMarkLength(text);
    text.remove_prefix(mark);
    std::string mended;
    if (NextLoneSurrogate(text) != std::string_view::npos) {
        mended.assign(text);
        MendLoneSurrogates(mended.data(), mended.size());
        text = mended;
    }
    rapidjson::MemoryStream stream(text.data(), text.size());
    parsed_ = Shifted(Read<kParseFlags>(*document_, stream, text.size(), numbers), mark);
    return !parsed_.IsError();
}

bool JsonDocument::ParseInsitu(std::string buffer) {
    if (!document_ && !Create()) return false;
    // The strings of an in-place parse point into the buffer, so the buffer goes into the
    // document's own memory pool and lives exactly as long as the document.
    JsonAllocator& allocator = document_->GetAllocator();
    char* text = static_cast<char*>(allocator.Malloc(buffer.size() + 1));
    if (!text) return false;
    std::memcpy(text, buffer.data(), buffer.size());
    text[buffer.size()] = '\0';
    const std::size_t mark = ByteOrderMarkLength(buffer);
    MendLoneSurrogates(text + mark, buffer.size() - mark);
    rapidjson::InsituStringStream stream(text + mark);
    parsed_ = Shifted(Read<kParseFlags | rapidjson::kParseInsituFlag>(*document_, stream, buffer.size() - mark), mark);
    return !parsed_.IsError();
}

int JsonDocument::GetParseError() const {
    return static_cast<int>(document_ ? parsed_.Code() : rapidjson::kParseErrorDocumentEmpty);
}

std::int64_t JsonDocument::GetErrorOffset() const {
    return document_ ? static_cast<std::int64_t>(parsed_.Offset()) : -1;
}

JsonAllocator* JsonDocument::GetAllocator() const { return document_ ? &document_->GetAllocator() : nullptr; }

JsonValue JsonDocument::CreateValueByPointer(std::string_view pointer) const {
    if (!document_) return {};
    const rapidjson::Pointer parsed = MakePointer(pointer);
    if (!parsed.IsValid() || !CreatesWithinReach(parsed, *document_)) return {};
    bool existed = false;
    return JsonValue(&CreateAt(parsed, *document_, document_->GetAllocator(), existed));
}

JsonValue JsonDocument::GetValueByPointer(std::string_view pointer, std::size_t* unresolvedTokenIndex) const {
    if (unresolvedTokenIndex) *unresolvedTokenIndex = 0;
    if (!document_) return {};
    const rapidjson::Pointer parsed = MakePointer(pointer);
    if (!parsed.IsValid()) return {};
    std::size_t unresolved = 0;
    rapidjson::Value* found = Resolve(parsed, *document_, unresolved);
    if (unresolvedTokenIndex && !found) *unresolvedTokenIndex = unresolved;
    return JsonValue(found);
}

JsonValue JsonDocument::GetValueByPointerWithDefault(std::string_view pointer, JsonValueHandle defaultValue) const {
    if (!document_ || !defaultValue || !TreeBounds::FitsDepth(*defaultValue)) return {};
    const rapidjson::Pointer parsed = MakePointer(pointer);
    if (!parsed.IsValid() || !CreatesWithinReach(parsed, *document_)) return {};
    // Copied aside first: the default may lie inside this document.
    const rapidjson::Value copy(*defaultValue, document_->GetAllocator());
    bool existed = false;
    rapidjson::Value& value = CreateAt(parsed, *document_, document_->GetAllocator(), existed);
    if (!existed) value.CopyFrom(copy, document_->GetAllocator());
    return JsonValue(&value);
}

}  // namespace korvex::json
