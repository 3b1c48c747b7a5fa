// Picking: which of one step's touch candidates react, per the current screen space's filter range.
#include "Code/88.Managers/PickingMgr/PickingMgr.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Screenspace.h"
#include "Code/00.Core/SysVars.h"
#include "Code/00.Core/VNState.h"
#include "Support/LogCapture.h"
#include "Support/RecordingApp.h"

namespace zav {
namespace {

using Names = std::vector<std::wstring>;

// Runs picking without any drawing or touch input: tests hand in candidates with a depth, call
// Evaluate and read from ran which callbacks fired and in what order. The range that filters them
// is stored per screen space name, so SetRange acts on whichever screen space is current when it
// is called.
class PickingMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoreHelper::CoreVars(true);
        CoreMgr::Create(&app).vnstates.push_back(std::make_shared<VNState>());
        CPickingMgr::Create();
    }
    // Tears down in the reverse of the order in SetUp, so the core is still there while the
    // picking manager is destroyed.
    void TearDown() override
    {
        CPickingMgr::Destroy();
        CoreMgr::Destroy();
        CoreHelper::CoreVars(true);
    }

    static CPickingMgr& Picking() { return CPickingMgr::GetInstance(); }
    static SysVars& Vars() { return CoreHelper::SysVars(); }

    // The range of the current screen space; none removes its entry.
    static void SetRange(std::optional<int32_t> range)
    {
        SysVars::TouchFilterRangeStates& ranges = Vars().touchFilterRange.getCurValMod();
        const std::wstring name = SysVars::GetCurrentScreenspaceName();
        // The cast lets any number through, which is how a test can store a range that Evaluate
        // does not accept.
        if (range)
            ranges[name] = static_cast<TouchFilterRange>(*range);
        else
            ranges.erase(name);
    }

    void Add(const std::wstring& name, float depth)
    {
        // The name is captured by value because the callback can run long after the argument is
        // gone, as with a candidate added from inside another callback.
        Picking().AddCandidate({name, depth, [this, name] { ran.push_back(name); }});
    }

    // Adds the candidates and settles them.
    Names Settle(const std::vector<std::pair<std::wstring, float>>& candidates)
    {
        // Clearing first makes the result cover this step alone. The candidate list must be empty
        // afterwards whatever the range was, so a candidate that was filtered out cannot react in
        // a later step.
        ran.clear();
        for (const auto& [name, depth] : candidates)
            Add(name, depth);
        Picking().Evaluate();
        EXPECT_TRUE(Picking().GetCandidates().empty());
        return ran;
    }

    // The core receives this object's address in SetUp. As a fixture member it outlives TearDown,
    // where the core is destroyed.
    Testing::RecordingApp app{3};
    Names ran;
};

TEST_F(PickingMgrTest, TheRangeDecidesWhichCallbacksRun)
{
    // Added out of depth order on purpose: without a filter the callbacks run as added, back,
    // front, mid, and not by depth. With range 1 only the greatest depth, 5, reacts.
    const std::vector<std::pair<std::wstring, float>> overlapping{{L"back", 1.0f}, {L"front", 5.0f}, {L"mid", 3.0f}};
    const std::vector<std::pair<std::wstring, float>> tied{{L"first", 4.0f}, {L"second", 4.0f}, {L"low", 2.0f}};
    struct Case {
        const char* label;
        std::optional<int32_t> range;
        std::vector<std::pair<std::wstring, float>> candidates;
        Names expected;
    };
    // In the last row -1 is greater than -3, so "b" wins; a search for the maximum that began at 0
    // would find nobody.
    const Case cases[] = {
        {"no entry", std::nullopt, overlapping, {L"back", L"front", L"mid"}},
        {"range 0", 0, overlapping, {L"back", L"front", L"mid"}},
        {"range 1", 1, overlapping, {L"front"}},
        {"range 1, a tie goes to the first added", 1, tied, {L"first"}},
        {"range 1, no candidate", 1, {}, {}},
        {"range 1, every depth negative", 1, {{L"a", -3.0f}, {L"b", -1.0f}}, {L"b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetRange(c.range);
        Testing::LogCapture log;
        EXPECT_EQ(Settle(c.candidates), c.expected);
        // An accepted range logs nothing, even when there is no candidate to choose.
        EXPECT_EQ(log.Text(), "");
    }
}

TEST_F(PickingMgrTest, AnInvalidRangeRunsNothingAndIsLoggedOnEveryStep)
{
    SetRange(2);
    Testing::LogCapture log;
    EXPECT_EQ(Settle({{L"a", 1.0f}, {L"b", 2.0f}}), Names{});
    // Also without candidates.
    EXPECT_EQ(Settle({}), Names{});
    const std::string text = log.Text();
    // Two evaluations give two messages, so the range is checked before the candidates are looked
    // at and the message is not limited to its first occurrence.
    EXPECT_EQ(log.Count("CPickingMgr. Invalid button filter range: 2\n("), 2) << text;
    EXPECT_EQ(log.Count("PickingMgr.cpp:"), 2) << text;
    EXPECT_EQ(log.Count(":Evaluate)"), 2) << text;
}

TEST_F(PickingMgrTest, EachScreenSpaceHasItsOwnRange)
{
    // Has to come before the push, since it writes under the current name. "menu" then has no
    // entry of its own and both callbacks run instead of only the deeper value's.
    SetRange(1);
    SysVars::ScreenspaceStack& stack = Vars().screenSpaceStack.getCurValMod();
    stack.push_back(std::make_shared<Screenspace>(NType::screenspace, L"menu", Screenspace::Properties{0, false}));
    EXPECT_EQ(Settle({{L"a", 1.0f}, {L"b", 2.0f}}), (Names{L"a", L"b"}));
    // Back in the main screen space, its own range applies again.
    Vars().screenSpaceStack.getCurValMod().pop_back();
    EXPECT_EQ(Settle({{L"a", 1.0f}, {L"b", 2.0f}}), Names{L"b"});
}

TEST_F(PickingMgrTest, ACandidateAddedByACallbackWaitsForTheNextStep)
{
    Picking().AddCandidate({L"chain", 0.0f, [this] { Add(L"late", 0.0f); }});
    Picking().Evaluate();
    // The one entry left is the new one: "chain" was taken out, and what its callback added was
    // neither run in the same step nor wiped with the old list. ran is empty because the chain
    // callback does not record itself.
    ASSERT_EQ(Picking().GetCandidates().size(), 1u);
    EXPECT_EQ(Picking().GetCandidates()[0].name, L"late");
    EXPECT_TRUE(ran.empty());
    Picking().Evaluate();
    EXPECT_EQ(ran, Names{L"late"});
    EXPECT_TRUE(Picking().GetCandidates().empty());
}

}  // namespace
}  // namespace zav
