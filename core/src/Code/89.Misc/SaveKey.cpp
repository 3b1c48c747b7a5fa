#include "Code/89.Misc/SaveKey.h"

#include <mutex>
#include <system_error>

#include <sodium.h>

#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/XmlSaveData.h"
#include "Platform/Fs.h"

namespace zav {

namespace {

// Once, at the first signature or check: the library picks its implementations then. A player
// that signs nothing never sets it up.
bool CryptoReady()
{
    static const bool ready = ::sodium_init() >= 0;
    return ready;
}

std::optional<SaveKey::Mac> Hmac(const SaveKey::Mac& key, std::string_view text)
{
    static_assert(crypto_auth_hmacsha256_KEYBYTES == std::tuple_size_v<SaveKey::Mac> &&
                  crypto_auth_hmacsha256_BYTES == std::tuple_size_v<SaveKey::Mac>);
    if (!CryptoReady())
        return std::nullopt;
    SaveKey::Mac mac{};
    if (::crypto_auth_hmacsha256(mac.data(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                 key.data()) != 0)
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

std::optional<SaveKey::Mac> SaveKey::FromKeyFile(std::string_view bytes)
{
    // Editors and other systems add a line end, CR LF or spaces, or write the digits in capitals.
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!bytes.empty() && space(bytes.front()))
        bytes.remove_prefix(1);
    while (!bytes.empty() && space(bytes.back()))
        bytes.remove_suffix(1);
    std::string lower(bytes);
    for (char& c : lower)
        if (c >= 'A' && c <= 'F')
            c = static_cast<char>(c - 'A' + 'a');
    return FromHex(lower);
}

namespace {

SaveKey::Reader& TestReader()
{
    static SaveKey::Reader reader;
    return reader;
}

bool SameFile(const std::string& base, const std::string& one, const std::string& other)
{
    const std::optional<std::string> a = Fs::Resolve(base, one);
    const std::optional<std::string> b = Fs::Resolve(base, other);
    struct stat first {};
    struct stat second {};
    return a && b && ::lstat(a->c_str(), &first) == 0 && ::lstat(b->c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Keeps the refused key file beside itself under ".bad" (".bad.1", ... when an earlier, different
// copy holds that name), so the key is not lost when the player deletes the file to mend it. The
// bytes are copied; a file that cannot be read is linked under the new name instead. The name kept
// under, or nothing when no copy could be made.
std::optional<std::string> KeepAside(const std::string& base, const std::string& relative,
                                     const std::optional<std::string>& bytes, const SaveKey::Reader& read)
{
    for (int n = 0; n < 100; ++n) {
        const std::string kept = relative + (n == 0 ? std::string(".bad") : fmt::format(".bad.{}", n));
        if (!Fs::Exists(base, kept)) {
            if (bytes) {
                if (!Fs::WriteFileAtomic(base, kept, *bytes, CStreamLoadMgr::kPrivateFile))
                    return std::nullopt;
            } else {
                const std::optional<std::string> from = Fs::Resolve(base, relative);
                const std::optional<std::string> to = Fs::Resolve(base, kept);
                if (!from || !to || ::link(from->c_str(), to->c_str()) != 0)
                    return std::nullopt;
                Fs::ClearListingCache();
            }
            return kept;
        }
        // Kept on an earlier try already.
        if (bytes ? read(base, kept) == bytes : SameFile(base, relative, kept))
            return kept;
    }
    return std::nullopt;
}

}  // namespace

void SaveKey::SetReaderForTests(Reader reader) { TestReader() = std::move(reader); }

std::optional<SaveKey::Mac> SaveKey::Load(std::wstring& why)
{
    // Saves are signed on their writer's thread while the core thread may verify one: a missing
    // key must be made once, not once by each.
    static std::mutex making;
    std::lock_guard<std::mutex> lock(making);
    if (!CStreamLoadMgr::Exists()) {
        why = L"no write folder is open to hold the key that signs saves";
        return std::nullopt;
    }
    CStreamLoadMgr& loader = CStreamLoadMgr::GetInstance();
    const NFilepath file(kKeyFile);
    const std::string base = NHelper::ws2s(loader.GetWriteDirectory());
    const std::string relative = NHelper::ws2s(kKeyFile);
    // A key file is a few dozen bytes; a larger one holds no key.
    const Reader read = TestReader() ? TestReader() : Reader([](const std::string& folder, const std::string& name) {
        return Fs::ReadFile(folder, name, 4096);
    });
    // Read anew each time: tests and tools change write folders, a mended file counts at once, and
    // the file is tiny.
    if (Fs::Exists(base, relative)) {
        const std::optional<std::string> stored = read(base, relative);
        if (stored)
            if (std::optional<Mac> key = FromKeyFile(*stored))
                return key;
        // A new key would make every slot and the global data unreadable for good.
        const std::optional<std::string> kept = KeepAside(base, relative, stored, read);
        why = fmt::format(L"the key file '{}' {}; {}: saves cannot be signed or loaded until it is mended",
                          file.GetFilepathFromTop(), stored ? L"holds no key" : L"cannot be read",
                          kept ? fmt::format(L"it is left as it is and kept as '{}'",
                                             NFilepath(NHelper::s2ws(*kept)).GetFilepathFromTop())
                               : std::wstring(L"it is left as it is (no copy could be kept)"));
        return std::nullopt;
    }

    // Straight from the kernel's generator: the crypto library's own would be set up for these 32
    // bytes alone, which costs a player's first start more than the signing does.
    Mac key{};
    if (::getentropy(key.data(), key.size()) != 0) {
        why = L"no random key could be made to sign saves";
        return std::nullopt;
    }
    if (!loader.write_string(file, CStreamLoadMgr::GetPath::write_dir, Hex(key) + "\n", CStreamLoadMgr::kPrivateFile)) {
        // With the system's reason: a full disk is no damaged key.
        const int error = Fs::LastError();
        why = fmt::format(L"the key that signs saves could not be written to '{}'{}", file.GetFilepathFromTop(),
                          error == 0 ? std::wstring()
                                     : L": " + NHelper::s2ws(std::error_code(error, std::generic_category()).message()));
        return std::nullopt;
    }
    // Only documents some key signed are lost with it: a fresh folder, or one with files of other
    // kinds (a Lua's, a picture), has lost nothing.
    if (!NHelperXML::HoldsSignedSaveData(base))
        ZAV_LOG(L"made the key that signs saves: '{}'", file.GetFilepathFromTop());
    else
        ZAV_LOG_WARNING(L"the key file '{}' was missing and has been made anew: saves signed with the old key no "
                        L"longer load",
                        file.GetFilepathFromTop());
    return key;
}

std::optional<SaveKey::Mac> SaveKey::Sign(std::string_view text, std::wstring& why)
{
    const std::optional<Mac> key = Load(why);
    if (!key)
        return std::nullopt;
    std::optional<Mac> mac = Hmac(*key, text);
    if (!mac)
        why = L"the signing failed";
    return mac;
}

std::optional<std::wstring> SaveKey::Unavailable()
{
    std::wstring why;
    if (Load(why))
        return std::nullopt;
    return why;
}

SaveKey::Verdict SaveKey::Verify(std::string_view text, const Mac& mac, std::wstring& why)
{
    const std::optional<Mac> key = Load(why);
    if (!key)
        return Verdict::no_key;
    const std::optional<Mac> expected = Hmac(*key, text);
    return expected && ::sodium_memcmp(expected->data(), mac.data(), mac.size()) == 0 ? Verdict::verifies
                                                                                      : Verdict::differs;
}

}  // namespace zav
