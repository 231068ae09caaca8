/*
 * Puts checks in front of a RapidJSON-based writer, so that a refused call returns false before
 * any output is made. Create has to succeed first; after that each write asks the CheckedWriter
 * whether the event fits the current position and then forwards it. Text passed in ready-made is
 * parsed or matched against the number grammar beforehand, because it goes out unchanged.
 */
#include "json/jsondom/JsonWriter.h"

#include "json/jsondom/TreeBounds.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cmath>
#include <limits>

namespace korvex::json {
namespace {

// One JSON value and nothing after it, read without recursion and nested no deeper than a
// document may be.
bool IsSingleJsonValue(std::string_view json) {
    // The stream is bounded by the size, so the text needs no terminating zero.
    rapidjson::MemoryStream memory(json.data(), json.size());
    rapidjson::BaseReaderHandler<> ignore;
    TreeBounds::DepthBoundHandler<rapidjson::BaseReaderHandler<>> bounded(ignore);
    rapidjson::Reader reader;
    // Without the stop-when-done flag RapidJSON rejects anything but whitespace after the root: "1
    // 2" fails, while " 1 " passes.
    return !reader.Parse<rapidjson::kParseIterativeFlag>(memory, bounded).IsError();
}

// The grammar of a JSON number: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsJsonNumber(std::string_view text) {
    std::size_t i = 0;
    // Moves the shared position past a run of digits and reports whether there was at least one.
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i > start;
    };
    if (i < text.size() && text[i] == '-') ++i;
    // A leading zero stands alone. For "01" the position stops at 1, no later part matches, and
    // the final length test fails. "-0.5e+3" is consumed to its end and passes.
    if (i < text.size() && text[i] == '0') {
        ++i;
    } else if (!digits()) {
        return false;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == text.size();
}

}  // namespace

bool JsonWriter::Create(JsonStringBufferHandle buffer, int levelDepth) {
    // The earlier writer goes first, so a call with a null buffer leaves this object without a
    // writer.
    writer_.reset();
    if (!buffer) return false;
    // A negative depth must not reach the cast, where it would become a huge reservation.
    writer_ = std::make_unique<CheckedWriter>(*buffer, levelDepth > 0 ? static_cast<std::size_t>(levelDepth) : 0);
    return true;
}

void JsonWriter::Destroy() { writer_.reset(); }

void JsonWriter::Reset(JsonStringBufferHandle buffer) {
    // Only redirects an existing writer; it does not stand in for Create.
    if (writer_ && buffer) writer_->Reset(*buffer);
}

bool JsonWriter::IsComplete() const { return writer_ && writer_->IsComplete(); }

int JsonWriter::GetMaxDecimalPlaces() const { return writer_ ? writer_->GetMaxDecimalPlaces() : 0; }

void JsonWriter::SetMaxDecimalPlaces(int places) {
    // Zero or negative places leave the present limit unchanged.
    if (writer_ && places > 0) writer_->SetMaxDecimalPlaces(places);
}

bool JsonWriter::RawValue(std::string_view json, int kind) {
    if (!writer_ || kind < JsonKind::Null || kind > JsonKind::Number) return false;
    // The position is tested before the text, which spares a full parse when the value could not
    // be written anyway.
    if (!writer_->CanWriteValue(kind == JsonKind::String) || !IsSingleJsonValue(json)) return false;
    return writer_->RawValue(json.data(), json.size(), static_cast<rapidjson::Type>(kind));
}

void JsonWriter::Flush() {
    if (writer_) writer_->FlushOutput();
}

bool JsonWriter::Null() { return writer_ && writer_->CanWriteValue(false) && writer_->Null(); }

// Passes false because an object cannot serve as a member name; the same holds for arrays and the
// non-string scalars.
bool JsonWriter::StartObject() { return writer_ && writer_->CanWriteValue(false) && writer_->StartObject(); }

bool JsonWriter::StartArray() { return writer_ && writer_->CanWriteValue(false) && writer_->StartArray(); }

bool JsonWriter::Bool(bool value) { return writer_ && writer_->CanWriteValue(false) && writer_->Bool(value); }

bool JsonWriter::Int(int value) { return writer_ && writer_->CanWriteValue(false) && writer_->Int(value); }

bool JsonWriter::Int64(std::int64_t value) {
    return writer_ && writer_->CanWriteValue(false) && writer_->Int64(static_cast<int64_t>(value));
}

bool JsonWriter::Double(double value) {
    return writer_ && std::isfinite(value) && writer_->CanWriteValue(false) && writer_->Double(value);
}

bool JsonWriter::RawNumber(std::string_view number) {
    // The text is written digit for digit, so a number with more digits than a double holds keeps
    // them all.
    if (!writer_ || !FitsLength(number) || !IsJsonNumber(number) || !writer_->CanWriteValue(false)) return false;
    // RapidJSON's own RawNumber puts the text in quotes, which makes it a string.
    return writer_->RawValue(number.data(), number.size(), rapidjson::kNumberType);
}

bool JsonWriter::String(std::string_view text) {
    if (!writer_ || !FitsLength(text) || !writer_->CanWriteValue(true)) return false;
    return writer_->String(text.data(), static_cast<rapidjson::SizeType>(text.size()), true);
}

bool JsonWriter::Key(std::string_view name) {
    // Asks with the same flag as String, since a name is a string too.
    if (!writer_ || !FitsLength(name) || !writer_->CanWriteValue(true)) return false;
    return writer_->Key(name.data(), static_cast<rapidjson::SizeType>(name.size()), true);
}

bool JsonWriter::EndObject(int memberCount) {
    if (!writer_ || !writer_->CanEndObject()) return false;
    // SizeType is unsigned, so a negative count is replaced by 0 instead of wrapping to a large
    // number.
    return writer_->EndObject(static_cast<rapidjson::SizeType>(memberCount < 0 ? 0 : memberCount));
}

bool JsonWriter::EndArray(int elementCount) {
    if (!writer_ || !writer_->CanEndArray()) return false;
    return writer_->EndArray(static_cast<rapidjson::SizeType>(elementCount < 0 ? 0 : elementCount));
}

}  // namespace korvex::json
