/*
 * Pins down the byte rule of ScrambleBuffer, the form a key must have, and how CEncryptionMgr
 * applies the scrambling to a file on disk. Where they can, the buffer tests feed in zeros, since
 * XOR with zero leaves the key bytes themselves to compare with. The archive tests work on files
 * in a temporary folder, take ScrambleBuffer with a limit of 100 as the reference for the stored
 * bytes, and count errors in a captured log.
 */
#include "Code/88.Managers/ResourceMgrs/EncryptionMgr/EncryptionMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/LogCapture.h"
#include "Support/TempGameDir.h"

namespace zav {
namespace {

const std::string kKey(kBuiltInScrambleKey);

char K(size_t index) { return kKey[index]; }

// The head takes key byte j % 25; the tail, counted back from the end, takes (150 - j) % 25.
// Position 20 is in the head only. Position 60 is in both, with 60 % 25 = 10 and 90 % 25 = 15.
// Position 120 is in the tail only, with 30 % 25 = 5.
TEST(ScrambleBufferTest, OneHundredFiftyZerosWithLimitOneHundred)
{
    std::string data(150, '\0');
    ASSERT_TRUE(ScrambleBuffer(data, 100));

    EXPECT_EQ(data[20], K(20));
    EXPECT_EQ(data[60], static_cast<char>(K(10) ^ K(15)));
    EXPECT_EQ(data[120], K(5));
    // The whole rule: head positions 0..99, tail positions 51..149 (99 bytes, not 100).
    for (int j = 0; j < 150; ++j) {
        char expected = 0;
        if (j < 100)
            expected ^= K(j % 25);
        if (j >= 51)
            expected ^= K((150 - j) % 25);
        ASSERT_EQ(data[j], expected) << "position " << j;
    }

    // XOR with the same bytes cancels out, so a second pass brings the zeros back.
    ASSERT_TRUE(ScrambleBuffer(data, 100));
    EXPECT_EQ(data, std::string(150, '\0'));
}

// A negative limit, the exact length and a limit beyond it all cover the whole buffer. The tail is
// one byte shorter than the head, so byte 0 gets K(0) alone, while byte 1, four from the end, gets
// K(1) and K(4).
TEST(ScrambleBufferTest, WholeModeOnFiveBytes)
{
    for (int limit : {-1, 5, 1000}) {
        SCOPED_TRACE(limit);
        std::string data(5, '\0');
        ScrambleBuffer(data, limit);
        EXPECT_EQ(data[0], K(0));
        EXPECT_EQ(data[1], static_cast<char>(K(1) ^ K(4)));
        EXPECT_EQ(data[2], static_cast<char>(K(2) ^ K(3)));
        EXPECT_EQ(data[3], static_cast<char>(K(2) ^ K(3)));
        EXPECT_EQ(data[4], static_cast<char>(K(1) ^ K(4)));
    }
}

TEST(ScrambleBufferTest, EdgesThatChangeLittleOrNothing)
{
    std::string empty;
    for (int limit : {-1, 0, 100})
        ScrambleBuffer(empty, limit);
    EXPECT_EQ(empty, "");

    std::string text = "unchanged";
    // Limit 0 succeeds and does nothing; it does not mean the whole buffer, as a negative limit
    // does.
    EXPECT_TRUE(ScrambleBuffer(text, 0));
    EXPECT_EQ(text, "unchanged");

    // The tail has one byte less than the head, so a single byte has no tail and gets K(0) alone,
    // whatever the limit.
    for (int limit : {-7, 1, 100}) {
        std::string one(1, 'a');
        ScrambleBuffer(one, limit);
        EXPECT_EQ(one[0], static_cast<char>('a' ^ K(0))) << limit;
    }
}

TEST(ScrambleBufferTest, TwiceRestoresTheInputForEveryLengthAndLimit)
{
    // The lengths lie around the key's 25 bytes and around the point where head and tail meet at
    // limit 100: with 198 both cover position 99, with 199 they just touch, and with 200 position
    // 100 stays as it was.
    for (int n : {1, 2, 3, 24, 25, 26, 50, 99, 100, 101, 198, 199, 200, 523}) {
        std::string original;
        for (int i = 0; i < n; ++i)
            original.push_back(static_cast<char>(i * 37 + 11));
        for (int limit : {-1, 0, 1, 50, 100, n}) {
            std::string data = original;
            ScrambleBuffer(data, limit);
            // Position 0 is never in the tail, so it gets K(0) alone. A letter or digit is not
            // zero, so every limit here but 0 changes the data.
            if (limit != 0) {
                EXPECT_NE(data, original) << n << " " << limit;
            }
            ScrambleBuffer(data, limit);
            EXPECT_EQ(data, original) << n << " " << limit;
        }
    }
}

TEST(ScrambleBufferTest, AnotherKeyGivesOtherBytesAndOnlyItRestoresThem)
{
    const std::string otherKey = "abcdefghijklmnopqrstuvwxy";
    const std::string original = "some save data, long enough";
    std::string data = original;
    ScrambleBuffer(data, -1, otherKey);
    std::string withBuiltIn = original;
    ScrambleBuffer(withBuiltIn, -1);
    EXPECT_NE(data, withBuiltIn);
    ScrambleBuffer(data, -1, otherKey);
    EXPECT_EQ(data, original);
}

TEST(ScrambleKeyTest, OnlyTwentyFiveAsciiLettersOrDigitsMakeAKey)
{
    struct Case {
        std::string key;
        bool valid;
    };
    // The keys ending in '-' and in a blank are 25 long, so only their last character can rule
    // them out.
    const Case cases[] = {
        {std::string(kBuiltInScrambleKey), true},
        {"abcdefghijklmnopqrstuvwxy", true},
        {"0123456789012345678901234", true},
        {"abcdefghijklmnopqrstuvwx", false},    // 24
        {"abcdefghijklmnopqrstuvwxyz", false},  // 26
        {"abcdefghijklmnopqrstuvwx-", false},
        {"abcdefghijklmnopqrstuvwx ", false},
        {"abcdefghijklmnopqrstuv\xC3\xA9", false},  // 25 bytes, not all ASCII
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidScrambleKey(c.key), c.valid) << c.key;
    // Without a loader the built-in key is the one in use.
    EXPECT_EQ(GetScrambleKey(), kKey);
}

TEST(ArchiveFileTest, EncryptReplacesTheFileAndDecryptReadsItBack)
{
    Testing::TempGameDir folder;
    Testing::LogCapture log;
    std::string original;
    for (int i = 0; i < 260; ++i)
        original.push_back(static_cast<char>(i * 13 + 1));
    folder.Write("Archive.bin", original);
    const std::wstring path = folder.WPath() + L"Archive.bin";

    ASSERT_TRUE(CEncryptionMgr::encrypt_archive(path));
    // Of 260 bytes the limit of 100 leaves positions 100 to 160 as they were, so scrambling the
    // whole file would not match.
    std::string expected = original;
    ScrambleBuffer(expected, 100);
    EXPECT_EQ(folder.Read("Archive.bin"), expected);
    EXPECT_EQ(folder.List(), std::vector<std::string>{"Archive.bin"});  // no temporary file is left

    EXPECT_EQ(CEncryptionMgr::decrypt_archive(path), original);
    EXPECT_EQ(folder.Read("Archive.bin"), expected);  // decrypting leaves the file as it is
    EXPECT_EQ(log.Count("(Zavren/core/src/"), 0);
}

TEST(ArchiveFileTest, MissingAndEmptyFilesAreOneErrorEach)
{
    Testing::TempGameDir folder;
    folder.Write("empty.bin", "");
    for (const char* name : {"missing.bin", "empty.bin"}) {
        SCOPED_TRACE(name);
        // Made anew for each name, so the counts below start from zero.
        Testing::LogCapture log;
        const std::wstring path = folder.WPath() + std::wstring(name, name + std::char_traits<char>::length(name));
        EXPECT_FALSE(CEncryptionMgr::encrypt_archive(path));
        EXPECT_FALSE(CEncryptionMgr::decrypt_archive(path).has_value());
        // One from each call; the next two checks tell them apart by function name.
        EXPECT_EQ(log.Count(std::string("could not load file: ") + folder.Path() + name), 2);
        EXPECT_EQ(log.Count(":encrypt_archive)"), 1);
        EXPECT_EQ(log.Count(":decrypt_archive)"), 1);
    }
    // The failed calls neither fill the empty file nor create the missing one.
    EXPECT_EQ(folder.Read("empty.bin"), "");
    EXPECT_FALSE(folder.Exists("missing.bin"));
}

}  // namespace
}  // namespace zav
