/*
 * Reads, edits and serialises a RapidJSON value through a bare pointer, checking kind, range and
 * null first so that a mismatch gives a neutral result. Edits happen in place, so every JsonValue
 * with the same handle sees them. New members and elements are built as separate values, then
 * moved in by AddMemberValue or PushBackValue, which hold the shared checks on container and
 * allocator. Accept has TreeBounds check the whole tree before it feeds a writer, and ToText runs
 * Accept over a buffer and writer of its own.
 */
#include "json/jsondom/JsonValue.h"

#include "json/jsondom/CreatedValues.h"
#include "json/jsondom/JsonStringBuffer.h"
#include "json/jsondom/JsonWriter.h"
#include "json/jsondom/TreeBounds.h"

#include <limits>

namespace korvex::json {
namespace {

// Copies the text into the allocator's memory, so the caller's buffer may go away afterwards.
// Callers run FitsLength first, because the size is narrowed to SizeType here.
rapidjson::Value MakeString(std::string_view text, JsonAllocator& allocator) {
    rapidjson::Value value;
    value.SetString(text.data(), static_cast<rapidjson::SizeType>(text.size()), allocator);
    return value;
}

}  // namespace

bool JsonValue::Create(int kind) {
    // The range check keeps the cast below within rapidjson::Type, whose numbering JsonKind has to
    // share. A refused kind leaves the present handle as it was.
    if (kind < JsonKind::Null || kind > JsonKind::Number) return false;
    handle_ = CreatedValues::Make(static_cast<rapidjson::Type>(kind));
    return handle_ != nullptr;
}

// Clears the handle of this object only. Copies made from it still point at the released value and
// must not be used again.
void JsonValue::Destroy() {
    CreatedValues::Release(handle_);
    handle_ = nullptr;
}

// The -1 lies outside rapidjson::Type, so a missing handle cannot be mistaken for JSON null, which
// is 0.
int JsonValue::GetType() const { return handle_ ? static_cast<int>(handle_->GetType()) : -1; }
bool JsonValue::IsNull() const { return handle_ && handle_->IsNull(); }
bool JsonValue::IsFalse() const { return handle_ && handle_->IsFalse(); }
bool JsonValue::IsTrue() const { return handle_ && handle_->IsTrue(); }
bool JsonValue::IsBool() const { return handle_ && handle_->IsBool(); }
bool JsonValue::IsObject() const { return handle_ && handle_->IsObject(); }
bool JsonValue::IsArray() const { return handle_ && handle_->IsArray(); }
bool JsonValue::IsNumber() const { return handle_ && handle_->IsNumber(); }
// The integer tests overlap, since RapidJSON flags every integer type a number fits: 5 is Int,
// Uint, Int64 and Uint64, while -5 is only Int and Int64. Neither is Double.
bool JsonValue::IsInt() const { return handle_ && handle_->IsInt(); }
bool JsonValue::IsUint() const { return handle_ && handle_->IsUint(); }
bool JsonValue::IsInt64() const { return handle_ && handle_->IsInt64(); }
bool JsonValue::IsUint64() const { return handle_ && handle_->IsUint64(); }
bool JsonValue::IsDouble() const { return handle_ && handle_->IsDouble(); }
bool JsonValue::IsString() const { return handle_ && handle_->IsString(); }
bool JsonValue::IsLosslessDouble() const { return handle_ && handle_->IsLosslessDouble(); }
bool JsonValue::IsFloat() const { return handle_ && handle_->IsFloat(); }
bool JsonValue::IsLosslessFloat() const { return handle_ && handle_->IsLosslessFloat(); }

bool JsonValue::GetBool() const { return handle_ && handle_->IsBool() && handle_->GetBool(); }

// Fractions are cut toward zero, so 3.9 gives 3. An unsigned 3000000000 is not Int, goes through
// the double path, exceeds the int maximum and gives 0. NaN fails both comparisons and gives 0
// too.
int JsonValue::GetInt() const {
    if (!handle_ || !handle_->IsNumber()) return 0;
    if (handle_->IsInt()) return handle_->GetInt();
    const double d = handle_->GetDouble();
    if (d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()) return static_cast<int>(d);
    return 0;
}

std::int64_t JsonValue::GetInt64() const {
    if (!handle_ || !handle_->IsNumber()) return 0;
    if (handle_->IsInt64()) return handle_->GetInt64();
    if (handle_->IsUint64()) return 0;  // above the 64-bit signed range
    const double d = handle_->GetDouble();
    // 2^63 itself is not representable, hence the strict upper bound.
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0) return static_cast<std::int64_t>(d);
    return 0;
}

// Integers are converted, and beyond 2^53 they may be rounded: 9007199254740993 comes back as
// 9007199254740992.
double JsonValue::GetDouble() const { return handle_ && handle_->IsNumber() ? handle_->GetDouble() : 0.0; }

float JsonValue::GetFloat() const {
    if (!handle_ || !handle_->IsNumber()) return 0.0f;
    const double d = handle_->GetDouble();
    // The range is tested on the double, because converting an out-of-range double to float is
    // undefined. 1e39 therefore gives 0, as do NaN and the infinities.
    const double limit = std::numeric_limits<float>::max();
    return d >= -limit && d <= limit ? static_cast<float>(d) : 0.0f;
}

std::string JsonValue::GetString() const {
    if (!handle_ || !handle_->IsString()) return {};
    return std::string(handle_->GetString(), handle_->GetStringLength());
}

// The setters are const because only the pointed-to value changes, not the handle.
JsonValue JsonValue::SetNull() const {
    if (!handle_) return {};
    handle_->SetNull();
    return *this;
}

// Replaces the content even when the value is an object already, so its members are lost and
// handles to them must be dropped. SetArray does the same with elements.
JsonValue JsonValue::SetObject() const {
    if (!handle_) return {};
    handle_->SetObject();
    return *this;
}

JsonValue JsonValue::SetArray() const {
    if (!handle_) return {};
    handle_->SetArray();
    return *this;
}

JsonValue JsonValue::SetBool(bool value) const {
    if (!handle_) return {};
    handle_->SetBool(value);
    return *this;
}

JsonValue JsonValue::SetInt(int value) const {
    if (!handle_) return {};
    handle_->SetInt(value);
    return *this;
}

JsonValue JsonValue::SetInt64(std::int64_t value) const {
    if (!handle_) return {};
    handle_->SetInt64(value);
    return *this;
}

// NaN and infinities are stored without complaint; they are refused later, when Accept checks the
// tree for writing.
JsonValue JsonValue::SetDouble(double value) const {
    if (!handle_) return {};
    handle_->SetDouble(value);
    return *this;
}

// RapidJSON stores the float as a double, so 0.1f reads back through GetDouble as about
// 0.10000000149.
JsonValue JsonValue::SetFloat(float value) const {
    if (!handle_) return {};
    handle_->SetFloat(value);
    return *this;
}

// RapidJSON assignment moves: the finished string passes into the value and the local is left
// null.
JsonValue JsonValue::SetString(std::string_view text, JsonAllocator* allocator) const {
    if (!handle_ || !allocator || !FitsLength(text)) return {};
    // Built aside first, so that a text taken from this very value is read before it changes.
    rapidjson::Value value = MakeString(text, *allocator);
    *handle_ = value;
    return *this;
}

std::size_t JsonValue::GetMemberCount() const {
    return handle_ && handle_->IsObject() ? handle_->MemberCount() : 0;
}

bool JsonValue::IsObjectEmpty() const { return handle_ && handle_->IsObject() && handle_->ObjectEmpty(); }

// Both lists are cleared before the kind check, so a non-object leaves them empty instead of
// holding old entries. Names are copied out, but the values are handles into the live object.
std::size_t JsonValue::GetMembers(std::vector<std::string>* names, std::vector<JsonValue>* values) const {
    if (names) names->clear();
    if (values) values->clear();
    if (!handle_ || !handle_->IsObject()) return 0;
    for (auto it = handle_->MemberBegin(); it != handle_->MemberEnd(); ++it) {
        if (names) names->emplace_back(it->name.GetString(), it->name.GetStringLength());
        if (values) values->emplace_back(&it->value);
    }
    return handle_->MemberCount();
}

// A member whose value is JSON null still counts as present, because the test is on the handle and
// not on the value.
bool JsonValue::HasMember(std::string_view name) const { return FindMember(name).HasHandle(); }

JsonValue JsonValue::FindMember(std::string_view name) const {
    if (!handle_ || !handle_->IsObject() || !FitsLength(name)) return {};
    // The key only refers to the caller's characters, so a lookup allocates nothing; it must not
    // outlive this call.
    const rapidjson::Value key(rapidjson::StringRef(name.data(), name.size()));
    const auto it = handle_->FindMember(key);
    return it == handle_->MemberEnd() ? JsonValue() : JsonValue(&it->value);
}

namespace {

// Appends without looking for an equal name, so duplicates are possible, and RapidJSON's default
// linear search then finds the first. The name is copied, while the value is moved in. Growth may
// relocate the member storage, so handles to earlier members must be fetched again.
JsonValue AddMemberValue(JsonValueHandle object, std::string_view name, rapidjson::Value&& value,
                          JsonAllocator* allocator) {
    if (!object || !object->IsObject() || !allocator || !FitsLength(name)) return {};
    rapidjson::Value key = MakeString(name, *allocator);
    object->AddMember(key, value, *allocator);
    return JsonValue(object);
}

// Moves the value to the end of the array. The element storage may be relocated as it grows, which
// makes handles from GetAt stale.
JsonValue PushBackValue(JsonValueHandle array, rapidjson::Value&& value, JsonAllocator* allocator) {
    if (!array || !array->IsArray() || !allocator) return {};
    array->PushBack(value, *allocator);
    return JsonValue(array);
}

}  // namespace

JsonValue JsonValue::AddMember(std::string_view name, JsonValueHandle value, JsonAllocator* allocator) const {
    // The depth is checked before the copy because the copy recurses. It covers the source alone,
    // not how deep this object sits, so Accept checks the combined tree again.
    if (!value || !allocator || !TreeBounds::FitsDepth(*value)) return {};
    // A deep copy: the source may belong to another document or lie inside this one.
    return AddMemberValue(handle_, name, rapidjson::Value(*value, *allocator), allocator);
}

JsonValue JsonValue::AddMemberNull(std::string_view name, JsonAllocator* allocator) const {
    return AddMemberValue(handle_, name, rapidjson::Value(rapidjson::kNullType), allocator);
}

// Returns the outer object, so the new empty array has to be fetched with FindMember before it can
// be filled.
JsonValue JsonValue::AddMemberArray(std::string_view name, JsonAllocator* allocator) const {
    return AddMemberValue(handle_, name, rapidjson::Value(rapidjson::kArrayType), allocator);
}

JsonValue JsonValue::AddMemberObject(std::string_view name, JsonAllocator* allocator) const {
    return AddMemberValue(handle_, name, rapidjson::Value(rapidjson::kObjectType), allocator);
}

JsonValue JsonValue::AddMemberBool(std::string_view name, bool value, JsonAllocator* allocator) const {
    return AddMemberValue(handle_, name, rapidjson::Value(value), allocator);
}

JsonValue JsonValue::AddMemberInt(std::string_view name, int value, JsonAllocator* allocator) const {
    return AddMemberValue(handle_, name, rapidjson::Value(value), allocator);
}

JsonValue JsonValue::AddMemberInt64(std::string_view name, std::int64_t value, JsonAllocator* allocator) const {
    return AddMemberValue(handle_, name, rapidjson::Value(static_cast<int64_t>(value)), allocator);
}

JsonValue JsonValue::AddMemberFloat(std::string_view name, float value, JsonAllocator* allocator) const {
    return AddMemberValue(handle_, name, rapidjson::Value(value), allocator);
}

JsonValue JsonValue::AddMemberDouble(std::string_view name, double value, JsonAllocator* allocator) const {
    return AddMemberValue(handle_, name, rapidjson::Value(value), allocator);
}

JsonValue JsonValue::AddMemberString(std::string_view name, std::string_view text, JsonAllocator* allocator) const {
    // The allocator is tested here as well, because MakeString dereferences it before
    // AddMemberValue gets to its own check.
    if (!allocator || !FitsLength(text)) return {};
    return AddMemberValue(handle_, name, MakeString(text, *allocator), allocator);
}

void JsonValue::RemoveAllMembers() const {
    if (handle_ && handle_->IsObject()) handle_->RemoveAllMembers();
}

// With members a, b, c, removing a leaves c, b here and b, c with EraseMember, which shifts the
// later members instead.
bool JsonValue::RemoveMember(std::string_view name) const {
    if (!handle_ || !handle_->IsObject() || !FitsLength(name)) return false;
    const rapidjson::Value key(rapidjson::StringRef(name.data(), name.size()));
    return handle_->RemoveMember(key);
}

bool JsonValue::EraseMember(std::string_view name) const {
    if (!handle_ || !handle_->IsObject() || !FitsLength(name)) return false;
    const rapidjson::Value key(rapidjson::StringRef(name.data(), name.size()));
    return handle_->EraseMember(key);
}

std::size_t JsonValue::GetSize() const { return handle_ && handle_->IsArray() ? handle_->Size() : 0; }

bool JsonValue::IsEmpty() const { return handle_ && handle_->IsArray() && handle_->Empty(); }

void JsonValue::Clear() const {
    if (handle_ && handle_->IsArray()) handle_->Clear();
}

JsonValue JsonValue::GetAt(std::size_t index) const {
    // The index is compared at full width before it is narrowed; with a 32-bit SizeType,
    // 4294967296 would otherwise turn into 0.
    if (!handle_ || !handle_->IsArray() || index >= handle_->Size()) return {};
    return JsonValue(&(*handle_)[static_cast<rapidjson::SizeType>(index)]);
}

JsonValue JsonValue::PushBack(JsonValueHandle value, JsonAllocator* allocator) const {
    if (!value || !allocator || !TreeBounds::FitsDepth(*value)) return {};
    // The copy is complete before the array grows, so an element of this same array can be passed
    // as the source.
    return PushBackValue(handle_, rapidjson::Value(*value, *allocator), allocator);
}

JsonValue JsonValue::PushBackNull(JsonAllocator* allocator) const {
    return PushBackValue(handle_, rapidjson::Value(rapidjson::kNullType), allocator);
}

JsonValue JsonValue::PushBackObject(JsonAllocator* allocator) const {
    return PushBackValue(handle_, rapidjson::Value(rapidjson::kObjectType), allocator);
}

JsonValue JsonValue::PushBackArray(JsonAllocator* allocator) const {
    return PushBackValue(handle_, rapidjson::Value(rapidjson::kArrayType), allocator);
}

JsonValue JsonValue::PushBackBool(bool value, JsonAllocator* allocator) const {
    return PushBackValue(handle_, rapidjson::Value(value), allocator);
}

JsonValue JsonValue::PushBackInt(int value, JsonAllocator* allocator) const {
    return PushBackValue(handle_, rapidjson::Value(value), allocator);
}

JsonValue JsonValue::PushBackInt64(std::int64_t value, JsonAllocator* allocator) const {
    return PushBackValue(handle_, rapidjson::Value(static_cast<int64_t>(value)), allocator);
}

JsonValue JsonValue::PushBackFloat(float value, JsonAllocator* allocator) const {
    return PushBackValue(handle_, rapidjson::Value(value), allocator);
}

JsonValue JsonValue::PushBackDouble(double value, JsonAllocator* allocator) const {
    return PushBackValue(handle_, rapidjson::Value(value), allocator);
}

JsonValue JsonValue::PushBackString(std::string_view text, JsonAllocator* allocator) const {
    if (!allocator || !FitsLength(text)) return {};
    return PushBackValue(handle_, MakeString(text, *allocator), allocator);
}

JsonValue JsonValue::PopBack() const {
    if (!handle_ || !handle_->IsArray() || handle_->Empty()) return {};
    handle_->PopBack();
    return *this;
}

// On [10,20,30,40], Erase(1, 3) leaves [10,40]. An equal pair such as (2, 2) removes nothing but
// still returns the array.
JsonValue JsonValue::Erase(std::size_t first, std::size_t last) const {
    if (!handle_ || !handle_->IsArray() || first > last || last > handle_->Size()) return {};
    handle_->Erase(handle_->Begin() + first, handle_->Begin() + last);
    return *this;
}

// The contents trade places while both handles keep their addresses, so this object then reads
// what the other value held.
JsonValue JsonValue::Swap(JsonValueHandle other) const {
    if (!handle_ || !other) return {};
    handle_->Swap(*other);
    return *this;
}

JsonValue JsonValue::Copy(JsonValueHandle source, JsonAllocator* allocator) const {
    if (!handle_ || !source || !allocator || !TreeBounds::FitsDepth(*source)) return {};
    // Copied aside first: the source may hold this very value.
    rapidjson::Value copy(*source, *allocator);
    *handle_ = copy;
    return *this;
}

bool JsonValue::Accept(JsonWriterHandle writer) const {
    // CanWriteValue is told whether a string comes, the same flag JsonWriter passes for String and
    // Key.
    if (!handle_ || !writer || !writer->HasOutput() || !writer->CanWriteValue(handle_->IsString())) return false;
    // Checked whole before the first byte, so that a refused value leaves no half-written text.
    if (!TreeBounds::IsWritable(*handle_)) return false;
    return handle_->Accept(*writer);
}

// Any JSON value takes at least one character, even an empty string being written as two quotes,
// so an empty result means failure.
std::string JsonValue::ToText() const {
    if (!handle_) return {};
    // Declared before the writer so that it is destroyed after it, since the writer refers to this
    // buffer.
    JsonStringBuffer buffer;
    JsonWriter writer;
    if (!buffer.Create() || !writer.Create(buffer.GetHandle())) return {};
    if (!Accept(writer.GetHandle())) return {};
    return buffer.GetString();
}

}  // namespace korvex::json
