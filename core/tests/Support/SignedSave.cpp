/*
 * Appends a signature comment to a save body: its length in bytes and its HMAC-SHA256, keyed from
 * the write folder's key file. A missing key file is created first and an existing one is kept.
 */
#include "Support/SignedSave.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace zav::Testing {

std::string SignedSaveText(const TempGameDir& writeFolder, std::string_view body)
{
    if (!writeFolder.Exists(kSaveKeyFile))
        writeFolder.Write(kSaveKeyFile, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f\n");
    const std::string hex = writeFolder.Read(kSaveKeyFile).value_or("");
    std::string key;
    // Two hex digits make one byte, up to the newline, so 64 digits give the 32 bytes expected
    // below.
    for (size_t i = 0; i + 1 < hex.size() && hex[i] != '\n'; i += 2)
        key += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    EXPECT_EQ(key.size(), 32u) << "key file: " << hex;

    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(body.data()),
         body.size(), mac, &length);
    std::string line = fmt::format("<!--zavren-sign {} ", body.size());
    // Two digits per byte keep leading zeros: 10 becomes "0a".
    for (unsigned int i = 0; i < length; ++i)
        line += fmt::format("{:02x}", mac[i]);
    return std::string(body) + line + "-->";
}

}  // namespace zav::Testing
