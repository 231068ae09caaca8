#include "json/jsondom/JsonDocument.h"

#include <rapidjson/pointer.h>

#include <cstring>

namespace korvex::json {
namespace {

rapidjson::Pointer MakePointer(std::string_view pointer) {
    return rapidjson::Pointer(pointer.data(), pointer.size());
}

}  // namespace

void JsonDocument::SetHandle(std::shared_ptr<rapidjson::Document> document) {
    document_ = std::move(document);
    handle_ = document_.get();
}

bool JsonDocument::Create() {
    SetHandle(std::make_shared<rapidjson::Document>());
    return document_ != nullptr;
}

void JsonDocument::Destroy() { SetHandle(nullptr); }

bool JsonDocument::Parse(std::string_view text) {
    if (!document_ && !Create()) return false;
    document_->Parse(text.data(), text.size());
    return !document_->HasParseError();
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
    document_->ParseInsitu(text);
    return !document_->HasParseError();
}

int JsonDocument::GetParseError() const {
    return document_ ? static_cast<int>(document_->GetParseError()) : static_cast<int>(rapidjson::kParseErrorDocumentEmpty);
}

std::int64_t JsonDocument::GetErrorOffset() const {
    return document_ ? static_cast<std::int64_t>(document_->GetErrorOffset()) : -1;
}

JsonAllocator* JsonDocument::GetAllocator() const { return document_ ? &document_->GetAllocator() : nullptr; }

JsonValue JsonDocument::CreateValueByPointer(std::string_view pointer) const {
    if (!document_) return {};
    const rapidjson::Pointer parsed = MakePointer(pointer);
    if (!parsed.IsValid()) return {};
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
    if (!document_ || !defaultValue) return {};
    const rapidjson::Pointer parsed = MakePointer(pointer);
    if (!parsed.IsValid()) return {};
    // Copied aside first: the default may lie inside this document.
    const rapidjson::Value copy(*defaultValue, document_->GetAllocator());
    return JsonValue(&parsed.GetWithDefault(*document_, copy, document_->GetAllocator()));
}

}  // namespace korvex::json
