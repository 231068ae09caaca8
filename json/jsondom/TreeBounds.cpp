#include "json/jsondom/TreeBounds.h"

#include <cmath>
#include <vector>

namespace korvex::json::TreeBounds {
namespace {

struct OpenContainer {
    const rapidjson::Value* value;
    rapidjson::SizeType next;
};

// The next child of the innermost container that has one left, closing the finished ones on the
// way; nullptr when the walk is over.
const rapidjson::Value* NextChild(std::vector<OpenContainer>& open) {
    while (!open.empty()) {
        OpenContainer& top = open.back();
        if (top.value->IsArray() && top.next < top.value->Size()) return &(*top.value)[top.next++];
        if (top.value->IsObject() && top.next < top.value->MemberCount()) {
            return &(top.value->MemberBegin() + top.next++)->value;
        }
        open.pop_back();
    }
    return nullptr;
}

enum class Numbers { Any, Finite };

// Depth first with a stack of its own that holds one entry per open container, so neither a deep
// nor a wide value costs more than kMaxJsonDepth entries.
bool Check(const rapidjson::Value& root, Numbers numbers) {
    std::vector<OpenContainer> open;
    for (const rapidjson::Value* value = &root; value; value = NextChild(open)) {
        if (value->IsArray() || value->IsObject()) {
            if (open.size() == kMaxJsonDepth) return false;
            open.push_back({value, 0});
        } else if (numbers == Numbers::Finite && value->IsDouble() && !std::isfinite(value->GetDouble())) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool FitsDepth(const rapidjson::Value& value) { return Check(value, Numbers::Any); }

bool IsWritable(const rapidjson::Value& value) { return Check(value, Numbers::Finite); }

}  // namespace korvex::json::TreeBounds
