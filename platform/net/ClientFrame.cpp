/*
 * Builds a WebSocket client frame in a single buffer: the type byte, the length in its shortest
 * form, the masking key and the masked payload.
 */
#include "platform/net/ClientFrame.h"

#include <cstdint>
#include <cstring>
#include <random>

namespace korvex::platform {

namespace {

std::uint32_t NextMaskingKey() {
    // One generator per thread, seeded once, needs no lock.
    thread_local std::mt19937 generator{std::random_device{}()};
    return static_cast<std::uint32_t>(generator());
}

}  // namespace

std::string MakeClientTextFrame(std::string_view payload) {
    constexpr unsigned char kFinalText = 0x81;
    constexpr unsigned char kMasked = 0x80;
    const std::uint64_t size = payload.size();
    std::string frame;
    // 14 is the largest header: 2 bytes, 8 of extended length and 4 of key.
    frame.reserve(payload.size() + 14);
    frame.push_back(static_cast<char>(kFinalText));
    if (size < 126) {
        frame.push_back(static_cast<char>(kMasked | size));
    } else if (size <= 0xFFFF) {
        frame.push_back(static_cast<char>(kMasked | 126));
        // The high byte goes first: a size of 300 is 0x012C and is sent as 01 2C.
        for (int shift = 8; shift >= 0; shift -= 8) frame.push_back(static_cast<char>((size >> shift) & 0xFF));
    } else {
        frame.push_back(static_cast<char>(kMasked | 127));
        for (int shift = 56; shift >= 0; shift -= 8) frame.push_back(static_cast<char>((size >> shift) & 0xFF));
    }
    const std::uint32_t key = NextMaskingKey();
    unsigned char mask[4];
    std::memcpy(mask, &key, sizeof mask);
    frame.append(reinterpret_cast<const char*>(mask), sizeof mask);
    const std::size_t start = frame.size();
    frame.append(payload);
    // The key bytes are used in the order they were sent, so the receiver undoes the XOR with the
    // same step on a machine of either byte order.
    for (std::size_t i = 0; i < payload.size(); ++i) frame[start + i] = static_cast<char>(frame[start + i] ^ mask[i % 4]);
    return frame;
}

}  // namespace korvex::platform
