#include "json/jsondom/JsonDocument.h"

#include "json/jsondom/DocumentBuilder.h"
#include "json/jsondom/TreeBounds.h"

#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/pointer.h>
#include <rapidjson/reader.h>

#include <charconv>
#include <cstring>

namespace korvex::json {
namespace {

// Iterative, so that no text can drive the parser's recursion; numbers as text, which
// DocumentBuilder converts.
constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;

// Reads `stream` into `document`; on failure the document keeps its earlier content. The reader
// stops with kParseErrorTermination at a too deep container; a number too big for a double is
// reported as RapidJSON reports one with a longer exponent (1e400).
template <unsigned Flags, typename Stream>
rapidjson::ParseResult Read(rapidjson::Document& document, Stream& stream) {
    rapidjson::ParseResult result;
    auto generate = [&](rapidjson::Document& target) {
        DocumentBuilder builder(target);
        rapidjson::Reader reader;
        result = reader.Parse<Flags>(stream, builder);
        if (builder.NumberTooBig()) result.Set(rapidjson::kParseErrorNumberTooBig, result.Offset());
        return !result.IsError();
    };
    document.Populate(generate);
    return result;
}

rapidjson::Pointer MakePointer(std::string_view pointer) {
    return rapidjson::Pointer(pointer.data(), pointer.size());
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
            const auto member = at->FindMember(rapidjson::StringRef(token.name, token.length));
            at = member == at->MemberEnd() ? nullptr : &member->value;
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

bool JsonDocument::Parse(std::string_view text) {
    if (!document_ && !Create()) return false;
    // As RapidJSON's own Parse reads a text: a UTF-8 byte-order mark at the start is skipped.
    rapidjson::MemoryStream memory(text.data(), text.size());
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> stream(memory);
    parsed_ = Read<kParseFlags>(*document_, stream);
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
    rapidjson::InsituStringStream stream(text);
    parsed_ = Read<kParseFlags | rapidjson::kParseInsituFlag>(*document_, stream);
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
    return JsonValue(&parsed.Create(*document_, document_->GetAllocator()));
}

JsonValue JsonDocument::GetValueByPointer(std::string_view pointer, std::size_t* unresolvedTokenIndex) const {
    if (unresolvedTokenIndex) *unresolvedTokenIndex = 0;
    if (!document_) return {};
    const rapidjson::Pointer parsed = MakePointer(pointer);
    if (!parsed.IsValid()) return {};
    std::size_t unresolved = 0;
    rapidjson::Value* found = parsed.Get(*document_, &unresolved);
    if (unresolvedTokenIndex && !found) *unresolvedTokenIndex = unresolved;
    return JsonValue(found);
}

JsonValue JsonDocument::GetValueByPointerWithDefault(std::string_view pointer, JsonValueHandle defaultValue) const {
    if (!document_ || !defaultValue || !TreeBounds::FitsDepth(*defaultValue)) return {};
    const rapidjson::Pointer parsed = MakePointer(pointer);
    if (!parsed.IsValid() || !CreatesWithinReach(parsed, *document_)) return {};
    // Copied aside first: the default may lie inside this document.
    const rapidjson::Value copy(*defaultValue, document_->GetAllocator());
    return JsonValue(&parsed.GetWithDefault(*document_, copy, document_->GetAllocator()));
}

}  // namespace korvex::json
