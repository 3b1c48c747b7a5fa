/*
 * Checks the object that holds a loaded file's bytes, and the memory records it keeps while it
 * lives. A stream adds a record under a unique name when it is given content, adds a second one
 * when its wide text is first asked for, and takes both back when it gets new content or is
 * destroyed. The tests call ProcessMemoryCounts before they look records up, and compare the total
 * with what should still be held.
 */
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Code/00.Core/CoreHelper.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrsHelper.h"
#include "Code/90.Utility/Check.h"
#include "Support/DebugOutputCapture.h"

namespace zav {
namespace {

class NStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The budget and the numbers in record names are shared by the process. Names such as "_0"
        // below hold only if each test starts from a clean budget.
        ResetMemoryBudget();
        CoreHelper::CoreVars().gameover = false;
        failedChecksBefore = FailedCheckCounts::Total();
    }
    void TearDown() override { ResetMemoryBudget(); }
    long NewFailedChecks() const { return FailedCheckCounts::Total() - failedChecksBefore; }

    Testing::DebugOutputCapture debugger;
    long failedChecksBefore = 0;
};

TEST_F(NStreamTest, MakeStreamHoldsPathBytesAndSourceAndCountsTheBytes)
{
    auto stream = MakeStream(NFilepath(L"Images/A.png"), std::string("abcde"), L"Mod/");
    EXPECT_EQ(stream->GetFilepath().GetFilepathFromTop(), L"/images/a.png");
    EXPECT_EQ(stream->GetData(), "abcde");
    EXPECT_EQ(stream->GetSource(), L"Mod/");

    // The budget counts what is really held: no spare capacity is kept.
    std::string roomy(100, 'x');
    // The string has 100 characters but room for 4096; the capacity check below shows the spare
    // room is given up.
    roomy.reserve(4096);
    auto big = MakeStream(NFilepath(L"/images/big.png"), std::move(roomy), L"");
    EXPECT_EQ(big->GetData().capacity(), 100u);
    big.reset();

    ProcessMemoryCounts();
    EXPECT_EQ(FindMemoryCount(L"NStream_/images/a.png_0"), 5u);

    // A second stream of the same path is counted under its own name.
    auto twin = MakeStream(NFilepath(L"/images/a.png"), std::string("xy"), L"");
    ProcessMemoryCounts();
    // The number in the name runs on across paths: a.png took 0, big.png took 1, so the twin gets
    // 2.
    EXPECT_EQ(FindMemoryCount(L"NStream_/images/a.png_2"), 2u);
    // 5 bytes of "abcde" and 2 of "xy"; big.png's 100 went with its stream.
    EXPECT_EQ(GetMemoryUsedBytes(), 7u);
    EXPECT_EQ(NewFailedChecks(), 0);
}

TEST_F(NStreamTest, WideTextIsMadeOnceSharedAndOutlivesTheStream)
{
    auto stream = MakeStream(NFilepath(L"/scripts/a.txt"), std::string("h\xC3\xA9llo"), L"");
    std::shared_ptr<const std::wstring> first = stream->GetWideText();
    std::shared_ptr<const std::wstring> second = stream->GetWideText();
    EXPECT_EQ(first, second);
    EXPECT_EQ(*first, L"h\u00e9llo");

    ProcessMemoryCounts();
    EXPECT_EQ(FindMemoryCount(L"NStream_/scripts/a.txt_0"), 6u);
    // The accented letter takes two bytes in UTF-8, so the stream counts 6. The wide text is
    // counted in characters, 5, which makes 11 together.
    EXPECT_EQ(FindMemoryCount(L"NStream_/scripts/a.txt_0_wide"), 5u);
    EXPECT_EQ(GetMemoryUsedBytes(), 11u);

    // The text lives on through the shared pointers, but its record goes with the stream.
    stream.reset();
    ProcessMemoryCounts();
    EXPECT_EQ(*first, L"h\u00e9llo");
    EXPECT_FALSE(FindMemoryCount(L"NStream_/scripts/a.txt_0").has_value());
    EXPECT_FALSE(FindMemoryCount(L"NStream_/scripts/a.txt_0_wide").has_value());
    EXPECT_EQ(GetMemoryUsedBytes(), 0u);
    EXPECT_EQ(NewFailedChecks(), 0);
}

TEST_F(NStreamTest, NewContentGetsFreshWideTextAndRecords)
{
    auto stream = MakeStream(NFilepath(L"/scripts/a.txt"), std::string("old"), L"");
    auto oldText = stream->GetWideText();
    // New content drops the cached wide text and moves the record from number 0 to 1. Text already
    // handed out keeps its old value.
    stream->Set(std::string("newer"), NFilepath(L"/scripts/a.txt"));
    auto newText = stream->GetWideText();

    EXPECT_EQ(*oldText, L"old");
    EXPECT_EQ(*newText, L"newer");
    ProcessMemoryCounts();
    EXPECT_FALSE(FindMemoryCount(L"NStream_/scripts/a.txt_0_wide").has_value());
    EXPECT_EQ(FindMemoryCount(L"NStream_/scripts/a.txt_1_wide"), 5u);
    // "newer" is counted twice, as 5 bytes and as 5 wide characters.
    EXPECT_EQ(GetMemoryUsedBytes(), 10u);

    // Set again without asking for the text: no "_wide" record is taken back that was never added.
    stream->Set(std::string("z"), NFilepath(L"/scripts/b.txt"));
    stream.reset();
    ProcessMemoryCounts();
    EXPECT_EQ(GetMemoryUsedBytes(), 0u);
    EXPECT_EQ(NewFailedChecks(), 0);
}

TEST_F(NStreamTest, AStreamThatWasNeverSetCountsNothing)
{
    {
        NStream stream;
        EXPECT_TRUE(stream.GetFilepath().IsUndefined());
        EXPECT_EQ(*stream.GetWideText(), L"");
    }
    ProcessMemoryCounts();
    EXPECT_EQ(GetMemoryUsedBytes(), 0u);
    // The first name handed out is still number 0, so the unset stream used none up.
    EXPECT_EQ(create_unique_resource_name(L"n"), L"n_0");
    EXPECT_EQ(NewFailedChecks(), 0);
}

}  // namespace
}  // namespace zav
