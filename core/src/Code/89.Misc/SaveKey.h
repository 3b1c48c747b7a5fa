// The key that signs this player's save documents: 32 random bytes made on the first save or load
// and kept in the write folder's "Config/", so a document signed in another write folder, or by
// anyone without the file, does not verify. The key is never logged.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zav {

class SaveKey {
public:
    using Mac = std::array<uint8_t, 32>;

    // Where the key lives, below the write directory.
    static constexpr const wchar_t* kKeyFile = L"Config/save.key";

    // The keyed hash (HMAC-SHA-256) of the text; nothing when no key can be had, with why in words
    // the caller puts after what it was doing. Only a missing key file is made anew: one that is
    // there but cannot be read or holds no key is kept aside and never replaced.
    static std::optional<Mac> Sign(std::string_view text, std::wstring& why);
    enum class Verdict { verifies, differs, no_key };
    // Whether mac is the text's keyed hash under this player's key (compared in constant time);
    // no_key, with why, when the key cannot be had.
    static Verdict Verify(std::string_view text, const Mac& mac, std::wstring& why);
    // Nothing when the key can be had; else why not.
    static std::optional<std::wstring> Unavailable();

    // Lower-case hex, two digits a byte; FromHex takes exactly that form and nothing else.
    static std::string Hex(const Mac& bytes);
    static std::optional<Mac> FromHex(std::string_view text);
    // The key a key file holds: its hex in either case, with white space around it.
    static std::optional<Mac> FromKeyFile(std::string_view bytes);

    // Test hook: reads the key file (base folder, path below it) in place of the file layer, nothing
    // standing for a read that fails; an empty reader restores the file layer.
    using Reader = std::function<std::optional<std::string>(const std::string& base, const std::string& relative)>;
    static void SetReaderForTests(Reader reader);

private:
    // The key from its file, made and written when the file is missing.
    static std::optional<Mac> Load(std::wstring& why);
};

}  // namespace zav
