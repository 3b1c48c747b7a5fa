// The scrambler that hides packaged game data and save documents, and the one place its key comes from.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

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

    // ---- Archive packer (EncryptionMgr_v2.cpp) ----
    // Packs the asset folders of the game's "Data/" (under the stream loader's read directory) into
    // "Data/_/" of the deployment directory; the patch form packs "Data/Patch/" into "Patch/".
    // The new package replaces the old one only when the whole run succeeded.
    static bool create_encrypted_data(const std::wstring& deploymentDirectory);
    static bool create_encrypted_data_patch(const std::wstring& deploymentDirectory);
    static bool create_encrypted_data_actual(const std::wstring& deploymentDirectory, const std::wstring& target,
                                             const std::vector<std::wstring>& folders);
    // The entries of "encrypt_exclusions.txt", normalised, without their leading '/'.
    static std::unordered_set<std::wstring> get_exclude_filepaths();
    // Some entry is a raw prefix of the key.
    static bool is_excluded(const std::wstring& key, const std::unordered_set<std::wstring>& exclusions);
    // Full paths. An older copy at the target is replaced; the same file as the source is left alone.
    static bool copy_excluded_file(const std::wstring& target, const std::wstring& source);
    // Full paths. The source scrambled with the limit 100, flushed to the target.
    static bool write_encrypted_file(const std::wstring& target, const std::wstring& source);

    // The scramble limit of the stored files of the "Data/_/" layout, which the loader reads back.
    static constexpr int stored_file_scramble_limit = 100;

private:
    // A plain file path split for the file layer: its folder and its name.
    static std::pair<std::string, std::string> FolderAndName(const std::wstring& filepath);
};

}  // namespace zav
