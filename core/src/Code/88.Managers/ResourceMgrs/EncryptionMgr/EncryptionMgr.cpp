/*
 * Scrambles byte buffers in place with a repeating text key and applies this to whole archive
 * files. Packing and unpacking run the same XOR, so they must agree on key and limit;
 * encrypt_archive writes the result back to disk, while decrypt_archive only returns it and leaves
 * the file scrambled.
 */
#include "Code/88.Managers/ResourceMgrs/EncryptionMgr/EncryptionMgr.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Platform/Fs.h"

namespace zav {

bool IsValidScrambleKey(std::string_view key)
{
    if (key.size() != kScrambleKeyLength)
        return false;
    return std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// Data scrambled before the loader exists uses the built-in key and reads back only while the same
// key is in force.
std::string GetScrambleKey()
{
    if (CStreamLoadMgr::Exists())
        return CStreamLoadMgr::GetInstance().GetScrambleKey();
    return std::string(kBuiltInScrambleKey);
}

bool ScrambleBuffer(std::string& data, int limit) { return ScrambleBuffer(data, limit, GetScrambleKey()); }

// With 5 bytes, limit 2 and key "ab", byte 0 takes 'a' and bytes 1 and 4 take 'b'; bytes 2 and 3
// stay. Positions depend only on the length, which never changes, so a second pass undoes the
// first.
bool ScrambleBuffer(std::string& data, int limit, std::string_view key)
{
    // The count is a signed 32-bit number: data too long for it is left as it is.
    if (key.empty() || data.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return true;
    const int32_t n = static_cast<int32_t>(data.size());
    const int32_t m = limit < 0 ? n : std::min<int32_t>(limit, n);
    const size_t keyLength = key.size();
    for (int32_t i = 0; i < m; ++i) {
        const char k = key[static_cast<size_t>(i) % keyLength];
        // Position n - 0 would be past the end.
        if (i >= 1)
            data[static_cast<size_t>(n - i)] ^= k;
        data[static_cast<size_t>(i)] ^= k;
    }
    return true;
}

namespace {

// In a 1000-byte archive this changes bytes 0 to 99 and 901 to 999.
constexpr int kArchiveScrambleLimit = 100;
// An archive holds many files; it is held whole while it is scrambled.
constexpr std::uint64_t kMaxArchiveBytes = std::uint64_t{2} << 30;

}  // namespace

// Splits at the last '/', which stays with the folder, so folder + name gives the path again:
// "a/b.bin" becomes "a/" and "b.bin".
std::pair<std::string, std::string> CEncryptionMgr::FolderAndName(const std::wstring& filepath)
{
    const std::string path = NHelper::ws2s(filepath);
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {std::string(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

bool CEncryptionMgr::encrypt_archive(const std::wstring& filepath)
{
    const auto [folder, name] = FolderAndName(filepath);
    std::optional<std::string> data = Fs::ReadFile(folder, name, kMaxArchiveBytes);
    // An empty file counts as a failed load, so it is never rewritten.
    if (!data || data->empty()) {
        ZAV_LOG_ERROR(L"could not load file: {}", filepath);
        return false;
    }
    ScrambleBuffer(*data, kArchiveScrambleLimit);
    // Written beside the file and renamed over it: a failed write leaves the old content.
    if (!Fs::WriteFileAtomic(folder, name, *data)) {
        ZAV_LOG_ERROR(L"could not open output file: {}", filepath);
        return false;
    }
    return true;
}

std::optional<std::string> CEncryptionMgr::decrypt_archive(const std::wstring& filepath)
{
    const auto [folder, name] = FolderAndName(filepath);
    std::optional<std::string> data = Fs::ReadFile(folder, name, kMaxArchiveBytes);
    if (!data || data->empty()) {
        ZAV_LOG_ERROR(L"could not load file: {}", filepath);
        return std::nullopt;
    }
    ScrambleBuffer(*data, kArchiveScrambleLimit);
    return data;
}

}  // namespace zav
