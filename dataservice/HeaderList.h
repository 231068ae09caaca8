#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvex::dataservice {

// An ordered list of (name, value) pairs in insertion order; a name may occur more than once.
class HeaderList {
public:
    // Appends a pair; with `asUtf8` both texts are validated as UTF-8 first.
    void Add(std::string_view name, std::string_view value, bool asUtf8 = false);

    // Appends the pairs of a text of name=value items separated by "&": the name before the first
    // "=", the value after the last "=" (empty when the item has none). Empty items are skipped.
    void AddFromQueryText(std::string_view query);

    // The value of the first pair with this name; empty when there is none.
    std::string Get(std::string_view name) const;

    // Sets the value of the first pair with this name, or appends a new pair.
    void Set(std::string_view name, std::string_view value);

    // Removes the first pair with this name.
    void Remove(std::string_view name);

    void Clear();

    const std::vector<std::string>& Names() const { return names_; }
    const std::vector<std::string>& Values() const { return values_; }

    // One "name: value" line per pair, joined with CR LF, none after the last; with `encode`
    // the values are URL-encoded with unreserved bytes kept.
    std::string ToHeaderText(bool encode = false) const;

    // name=value items joined by "&", both parts URL-encoded.
    std::string ToQueryText(bool keepUnreserved) const;

    // A JSON object with one "name":"value" member per pair, in order.
    std::string ToJsonText() const;

private:
    std::vector<std::string> names_;
    std::vector<std::string> values_;
};

}  // namespace korvex::dataservice
