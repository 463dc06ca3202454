// Internal: little-endian reads from a picture's bytes, bounds checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarnock::pictures {

inline uint32_t U8(std::string_view B, size_t At) { return At < B.size() ? uint8_t(B[At]) : 0; }
inline uint32_t U16(std::string_view B, size_t At) { return U8(B, At) | U8(B, At + 1) << 8; }
inline int32_t S16(std::string_view B, size_t At) { return int16_t(uint16_t(U16(B, At))); }
inline uint32_t U32(std::string_view B, size_t At) { return U16(B, At) | U16(B, At + 2) << 16; }
inline int32_t S32(std::string_view B, size_t At) { return int32_t(U32(B, At)); }

// The part of B from At, Length bytes long, or empty when it runs past the end.
inline std::string_view Part(std::string_view B, size_t At, size_t Length) {
    if (At > B.size() || Length > B.size() - At) return {};
    return B.substr(At, Length);
}

}  // namespace tarnock::pictures
