// The scrambler that hides packaged game data and save documents, and the one place its key comes from.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zav {

// Used whenever the settings name no key of their own.
inline constexpr std::string_view kBuiltInScrambleKey = "Q7mZ2vK9xR4tLp8Wn3Hc6Jb5D";
inline constexpr size_t kScrambleKeyLength = 25;

// Exactly 25 ASCII letters or digits.
bool IsValidScrambleKey(std::string_view key);

// The key every user of the scrambler shares (loader, packer, save documents): the stream loader's,
// read once from the "ScrambleKey" setting of the read directory's settings; the built-in key when
// there is no loader or no valid setting.
std::string GetScrambleKey();

// Position-dependent XOR, its own inverse. A negative limit takes every byte; otherwise the first
// min(limit, n) bytes and their mirrored partners at the end take part. Always true.
bool ScrambleBuffer(std::string& data, int limit);
bool ScrambleBuffer(std::string& data, int limit, std::string_view key);

class CEncryptionMgr {
public:
    // The file is replaced (atomically) by its scrambled form, limit 100.
    static bool encrypt_archive(const std::wstring& filepath);
    // The file's bytes unscrambled with limit 100, or nothing for an unreadable or empty file.
    static std::optional<std::string> decrypt_archive(const std::wstring& filepath);
};

}  // namespace zav
