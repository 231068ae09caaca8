#pragma once

#include "json/jsondom/TreeBounds.h"

namespace korvex::json {

// Builds a document from the events of a reader run with kParseNumbersAsStringsFlag, bounded in
// depth as TreeBounds::DepthBoundHandler is. Numbers arrive as their text and are converted here,
// each to the nearest double (integers that 64 bits hold stay integers): RapidJSON 1.1.0's own
// full-precision conversion gives wild values, or fails an assertion, near the ends of double's
// range (0.036e-324, 0.004018420947291309e311), and its default one is not exact.
class DocumentBuilder : public TreeBounds::DepthBoundHandler<rapidjson::Document> {
public:
    // `numbersAsText`: every number becomes a string of its digits as the text wrote them.
    DocumentBuilder(rapidjson::Document& target, bool numbersAsText)
        : DepthBoundHandler(target), numbersAsText_(numbersAsText) {}

    // Whether the reader was stopped at a number too big for a double (2e308), which would read
    // as an infinity that no JSON text can carry. A number too small for one reads as zero.
    bool NumberTooBig() const { return numberTooBig_; }

    bool RawNumber(const char* text, rapidjson::SizeType length, bool copy);

private:
    bool numbersAsText_ = false;
    bool numberTooBig_ = false;
};

}  // namespace korvex::json
