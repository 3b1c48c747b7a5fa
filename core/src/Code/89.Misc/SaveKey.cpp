#include "Code/89.Misc/SaveKey.h"

#include <mutex>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <sys/random.h>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Platform/Fs.h"

namespace zav {

namespace {

std::optional<SaveKey::Mac> Hmac(const SaveKey::Mac& key, std::string_view text)
{
    SaveKey::Mac mac{};
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(text.data()), text.size(), mac.data(), &length) ||
        length != mac.size())
        return std::nullopt;
    return mac;
}

}  // namespace

std::string SaveKey::Hex(const Mac& bytes)
{
    std::string text;
    for (const uint8_t byte : bytes)
        text += fmt::format("{:02x}", byte);
    return text;
}

std::optional<SaveKey::Mac> SaveKey::FromHex(std::string_view text)
{
    Mac bytes{};
    if (text.size() != bytes.size() * 2)
        return std::nullopt;
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int high = digit(text[2 * i]);
        const int low = digit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return bytes;
}

namespace {

// Saves without a key file: the key they were signed with is lost, not yet to be made.
bool HasSaveData(const std::wstring& writeDirectory)
{
    bool found = false;
    Fs::List(NHelper::ws2s(writeDirectory), "SaveData", [&found](const Fs::Entry& entry) {
        found = entry.kind == Fs::EntryKind::file;
        return !found;
    });
    return found;
}

}  // namespace

std::optional<SaveKey::Mac> SaveKey::Load()
{
    // Saves are signed on their writer's thread while the core thread may verify one: a missing
    // key must be made once, not once by each.
    static std::mutex making;
    std::lock_guard<std::mutex> lock(making);
    if (!CStreamLoadMgr::Exists())
        return std::nullopt;
    CStreamLoadMgr& loader = CStreamLoadMgr::GetInstance();
    const NFilepath file(kKeyFile);
    // Read anew each time: tests and tools change write folders, and the file is tiny.
    const std::string stored = loader.read_string(file, CStreamLoadMgr::GetPath::write_dir);
    std::string_view line = stored;
    if (line.ends_with('\n'))
        line.remove_suffix(1);
    if (std::optional<Mac> key = FromHex(line))
        return key;

    // Straight from the kernel's generator: the crypto library's own would be set up for these 32
    // bytes alone, which costs a player's first start more than the signing does.
    Mac key{};
    if (::getentropy(key.data(), key.size()) != 0) {
        ZAV_LOG_ERROR(L"no random key could be made to sign saves");
        return std::nullopt;
    }
    if (!loader.write_string(file, CStreamLoadMgr::GetPath::write_dir, Hex(key) + "\n")) {
        ZAV_LOG_ERROR(L"the key that signs saves could not be written to '{}'", file.GetFilepathFromTop());
        return std::nullopt;
    }
    if (stored.empty() && !HasSaveData(loader.GetWriteDirectory()))
        ZAV_LOG(L"made the key that signs saves: '{}'", file.GetFilepathFromTop());
    else if (stored.empty())
        ZAV_LOG_WARNING(L"the key file '{}' was missing and has been made anew: saves signed with the old key no "
                        L"longer load",
                        file.GetFilepathFromTop());
    else
        ZAV_LOG_WARNING(L"the key file '{}' was damaged and has been replaced: saves signed with the old key no "
                        L"longer load",
                        file.GetFilepathFromTop());
    return key;
}

std::optional<SaveKey::Mac> SaveKey::Sign(std::string_view text)
{
    const std::optional<Mac> key = Load();
    if (!key)
        return std::nullopt;
    std::optional<Mac> mac = Hmac(*key, text);
    if (!mac)
        ZAV_LOG_ERROR(L"a save could not be signed");
    return mac;
}

void SaveKey::ReleaseThreadState() { OPENSSL_thread_stop(); }

bool SaveKey::Verifies(std::string_view text, const Mac& mac)
{
    const std::optional<Mac> key = Load();
    if (!key)
        return false;
    const std::optional<Mac> expected = Hmac(*key, text);
    return expected && CRYPTO_memcmp(expected->data(), mac.data(), mac.size()) == 0;
}

}  // namespace zav
