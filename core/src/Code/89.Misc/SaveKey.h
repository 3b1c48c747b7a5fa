// The key that signs this player's save documents: 32 random bytes made on the first save or load
// and kept in the write folder's "Config/", so a document signed in another write folder, or by
// anyone without the file, does not verify. The key is never logged.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zav {

class SaveKey {
public:
    using Mac = std::array<uint8_t, 32>;

    // Where the key lives, below the write directory.
    static constexpr const wchar_t* kKeyFile = L"Config/save.key";

    // The keyed hash (HMAC-SHA-256) of the text; nothing, after one error, when no key can be had.
    // A missing or unreadable key file is replaced by a new key first.
    static std::optional<Mac> Sign(std::string_view text);
    // Whether mac is the text's keyed hash under this player's key (compared in constant time).
    static bool Verifies(std::string_view text, const Mac& mac);

    // The crypto library keeps state for each thread that signs, which it frees only when told: a
    // thread other than the core's calls this once it has signed.
    static void ReleaseThreadState();

    // Lower-case hex, two digits a byte; FromHex takes exactly that form and nothing else.
    static std::string Hex(const Mac& bytes);
    static std::optional<Mac> FromHex(std::string_view text);

private:
    // The key from its file, made and written when the file is missing or does not hold one.
    static std::optional<Mac> Load();
};

}  // namespace zav
