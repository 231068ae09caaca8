#include "json/jsondom/JsonStringBuffer.h"

#include <algorithm>

namespace korvex::json {
namespace {

// Far above any message the program handles; guards the buffer against a wrapped-around count.
constexpr std::size_t kMaxPushBytes = std::size_t{1} << 31;

}  // namespace

bool JsonStringBuffer::Create(rapidjson::CrtAllocator* allocator) {
    buffer_ = std::make_unique<rapidjson::StringBuffer>(allocator);
    return true;
}

void JsonStringBuffer::Destroy() { buffer_.reset(); }

void JsonStringBuffer::Put(char c) {
    if (buffer_) buffer_->Put(c);
}

// Without the caller's reservation to lean on, it grows the buffer as Put does.
void JsonStringBuffer::PutUnsafe(char c) { Put(c); }

void JsonStringBuffer::Flush() {
    if (buffer_) buffer_->Flush();
}

void JsonStringBuffer::Clear() {
    if (buffer_) buffer_->Clear();
}

void JsonStringBuffer::ShrinkToFit() {
    if (buffer_) buffer_->ShrinkToFit();
}

void JsonStringBuffer::Reserve(std::size_t count) {
    if (buffer_ && count <= kMaxPushBytes) buffer_->Reserve(count);
}

void JsonStringBuffer::Pop(std::size_t count) {
    if (buffer_) buffer_->Pop(std::min(count, buffer_->GetSize()));
}

char* JsonStringBuffer::Push(std::size_t count) {
    if (!buffer_ || count > kMaxPushBytes) return nullptr;
    return buffer_->Push(count);
}

char* JsonStringBuffer::PushUnsafe(std::size_t count) { return Push(count); }

std::string JsonStringBuffer::GetString() const {
    if (!buffer_) return {};
    return std::string(buffer_->GetString(), buffer_->GetSize());
}

std::size_t JsonStringBuffer::GetSize() const { return buffer_ ? buffer_->GetSize() : 0; }

// Counted in code units, which for UTF-8 are bytes.
std::size_t JsonStringBuffer::GetLength() const { return GetSize(); }

}  // namespace korvex::json
