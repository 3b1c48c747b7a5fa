// FNV-1a, 64 bits: a cheap fingerprint of a text, for telling a changed file from the one a save
// was taken against. Not a defence against deliberate tampering.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace zav::CoreUtility {

inline uint64_t Fnv1a64(std::string_view bytes)
{
    uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// Sixteen lower-case hex digits.
inline std::string Fnv1a64Hex(std::string_view bytes) { return fmt::format("{:016x}", Fnv1a64(bytes)); }

}  // namespace zav::CoreUtility
