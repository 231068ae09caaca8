#include "dataservice/Charset.h"

#include "dataservice/IconvHandle.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <span>
#include <string>
#include <vector>

namespace korvex::dataservice {

namespace {

// Code points pass between the two halves of the conversion as UTF-32 in the host's byte order.
const std::string kCodePoints = std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";
constexpr char32_t kReplacement = 0xFFFD;
constexpr std::size_t kChunk = 4096;
constexpr std::size_t kFailed = static_cast<std::size_t>(-1);

// Encodes code points into the target charset, substituting what the target cannot hold.
class Encoder {
public:
    explicit Encoder(const std::string& toCharset) : handle_(toCharset, kCodePoints) {}

    bool valid() const { return handle_.valid(); }

    // `codePoints` may be changed in place where a substitute is needed.
    bool Encode(std::span<char32_t> codePoints)
    {
        char* const base = reinterpret_cast<char*>(codePoints.data());
        char* in = base;
        std::size_t inLeft = codePoints.size_bytes();
        while (inLeft > 0) {
            const std::size_t result = Run(&in, &inLeft);
            if (result != kFailed || errno == E2BIG)
                continue;
            if (errno != EILSEQ)
                return false;
            char32_t& rejected = codePoints[static_cast<std::size_t>(in - base) / sizeof(char32_t)];
            if (rejected != kReplacement && rejected != U'?') {
                rejected = kReplacement;
            } else if (rejected == kReplacement) {
                rejected = U'?';
            } else {
                in += sizeof(char32_t);
                inLeft -= sizeof(char32_t);
            }
        }
        return true;
    }

    // Ends the output in the target's initial shift state.
    bool Finish() { return Run(nullptr, nullptr) != kFailed; }

    Bytes Take() { return std::move(out_); }

private:
    std::size_t Run(char** in, std::size_t* inLeft)
    {
        const std::size_t used = out_.size();
        const std::size_t room = (inLeft ? *inLeft : 0) + 16;
        out_.resize(used + room);
        char* out = reinterpret_cast<char*>(out_.data() + used);
        std::size_t outLeft = room;
        const std::size_t result = iconv(handle_.get(), in, inLeft, &out, &outLeft);
        const int error = errno;
        out_.resize(used + room - outLeft);
        errno = error;
        return result;
    }

    IconvHandle handle_;
    Bytes out_;
};

}  // namespace

Bytes ConvertCharset(const Bytes& bytes, std::string_view fromCharset, std::string_view toCharset,
                     std::optional<std::size_t> skip)
{
    IconvHandle decoder(kCodePoints, fromCharset.empty() ? std::string("UTF-8") : std::string(fromCharset));
    Encoder encoder(toCharset.empty() ? std::string("GBK") : std::string(toCharset));
    if (!decoder.valid() || !encoder.valid() || bytes.empty())
        return {};

    // iconv does not write through its input pointer.
    char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
    std::size_t inLeft = bytes.size();
    std::vector<char32_t> chunk(kChunk);
    while (inLeft > 0) {
        char* out = reinterpret_cast<char*>(chunk.data());
        std::size_t outLeft = kChunk * sizeof(char32_t);
        const std::size_t result = iconv(decoder.get(), &in, &inLeft, &out, &outLeft);
        const int error = errno;
        const std::size_t produced = kChunk - outLeft / sizeof(char32_t);
        if (!encoder.Encode(std::span(chunk.data(), produced)))
            return {};
        if (result != kFailed || error == E2BIG)
            continue;
        if (error != EILSEQ && error != EINVAL)
            return {};
        // An invalid sequence is replaced and skipped a byte at a time; an incomplete one at
        // the end ends the input.
        char32_t replacement[] = {kReplacement};
        if (!encoder.Encode(replacement))
            return {};
        if (error == EILSEQ) {
            ++in;
            --inLeft;
        } else {
            inLeft = 0;
        }
    }
    if (!encoder.Finish())
        return {};
    Bytes converted = encoder.Take();
    const std::size_t dropped = std::min(skip.value_or(0), converted.size());
    converted.erase(converted.begin(), converted.begin() + static_cast<std::ptrdiff_t>(dropped));
    return converted;
}

}  // namespace korvex::dataservice
