#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Code/80.Obj/00/StateObj.h"
#include "Code/81.Components/ChildList.h"
#include "Support/LineTrackFixture.h"

namespace zav {
namespace {

using Testing::LineTrackFixture;

class sListed : public NState_Abstract {};

class Listed : public StateObj<sListed> {
public:
    explicit Listed(const std::wstring& name) : StateObj<sListed>(NType::empty, name) {}
};

using Objs = std::vector<std::shared_ptr<NObj>>;

// Each way a list can change, on a list that holds {a, b}, and what it holds after.
struct Change {
    const char* what;
    std::function<void(ChildList&)> change;
    Objs after;
};
std::vector<Change> Changes(const std::shared_ptr<NObj>& a, const std::shared_ptr<NObj>& b,
                            const std::shared_ptr<NObj>& x)
{
    return {
        {"push_back", [x](ChildList& list) { list.push_back(x); }, {a, b, x}},
        {"pop_back", [](ChildList& list) { list.pop_back(); }, {a}},
        {"remove", [a](ChildList& list) { list.remove(a); }, {b}},
        {"remove_if", [b](ChildList& list) { list.remove_if([&](const auto& c) { return c == b; }); }, {a}},
        {"clear", [](ChildList& list) { list.clear(); }, {}},
        {"assign", [x](ChildList& list) { list = {x}; }, {x}},
    };
}

// Two records of one node share a store; a change through either leaves the other as it was.
TEST(ChildList, AChangeThroughOneCopyLeavesTheOtherAsItWas)
{
    LineTrackFixture lines;
    const std::shared_ptr<NObj> a = std::make_shared<Listed>(L"a");
    const std::shared_ptr<NObj> b = std::make_shared<Listed>(L"b");
    const std::shared_ptr<NObj> x = std::make_shared<Listed>(L"x");
    const std::vector<Change> cases = Changes(a, b, x);
    for (const Change& c : cases) {
        for (const bool throughOlder : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (throughOlder ? " through the older" : " through the newer"));
            ChildList older = {a, b};
            ChildList newer = older;
            c.change(throughOlder ? older : newer);
            EXPECT_EQ(throughOlder ? older : newer, c.after);
            EXPECT_EQ(throughOlder ? newer : older, (Objs{a, b}));
            // Both go on adding on their own.
            older.push_back(a);
            newer.push_back(b);
            Objs olderAfter = throughOlder ? c.after : Objs{a, b};
            Objs newerAfter = throughOlder ? Objs{a, b} : c.after;
            olderAfter.push_back(a);
            newerAfter.push_back(b);
            EXPECT_EQ(older, olderAfter);
            EXPECT_EQ(newer, newerAfter);
        }
    }
}

// An entry lives exactly as long as some list sees it, as with lists of their own.
TEST(ChildList, AnEntryGoesWithTheLastListThatSeesIt)
{
    LineTrackFixture lines;
    const std::shared_ptr<NObj> a = std::make_shared<Listed>(L"a");
    ChildList older = {a};
    std::weak_ptr<NObj> added;
    {
        ChildList newer = older;
        auto b = std::make_shared<Listed>(L"b");
        added = b;
        newer.push_back(std::move(b));
        ChildList newest = newer;
        EXPECT_FALSE(added.expired());
    }
    EXPECT_TRUE(added.expired());
    EXPECT_EQ(older, Objs{a});

    // Taken back from the older list, the entry past it goes too.
    ChildList newer = older;
    auto c = std::make_shared<Listed>(L"c");
    added = c;
    older.push_back(std::move(c));
    older.pop_back();
    EXPECT_TRUE(added.expired());
    EXPECT_EQ(newer, Objs{a});
}

// A walk over one list stays valid while entries are added through another that shares its store.
TEST(ChildList, AWalkSurvivesAddsThroughACopy)
{
    LineTrackFixture lines;
    const std::shared_ptr<NObj> a = std::make_shared<Listed>(L"a");
    const std::shared_ptr<NObj> b = std::make_shared<Listed>(L"b");
    ChildList older = {a, b};
    ChildList newer = older;
    Objs walked;
    for (const std::shared_ptr<NObj>& child : older) {
        for (int i = 0; i < 200; ++i)
            newer.push_back(a);
        walked.push_back(child);
    }
    EXPECT_EQ(walked, (Objs{a, b}));
    EXPECT_EQ(newer.size(), 402u);
}

// ForEach visits what the list saw when it began, whatever a visit does to the list, which ends up
// as the change left it; what no list sees any more goes once the walk is over.
TEST(ChildList, ForEachVisitsWhatTheListSawWhateverAVisitChanges)
{
    LineTrackFixture lines;
    const std::shared_ptr<NObj> a = std::make_shared<Listed>(L"a");
    const std::shared_ptr<NObj> b = std::make_shared<Listed>(L"b");
    const std::shared_ptr<NObj> x = std::make_shared<Listed>(L"x");
    const std::vector<Change> cases = Changes(a, b, x);
    for (const Change& c : cases) {
        for (const bool shared : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (shared ? " with a copy sharing the store" : " alone"));
            std::weak_ptr<NObj> dropped;
            ChildList list;
            {
                auto last = std::make_shared<Listed>(L"last");
                dropped = last;
                list = {a, b, std::move(last)};
            }
            list.pop_back();
            std::optional<ChildList> copy;
            if (shared)
                copy = list;
            // Dropped at once while nothing walks.
            EXPECT_TRUE(dropped.expired());

            Objs walked;
            list.ForEach([&](const std::shared_ptr<NObj>& child) {
                if (walked.empty())
                    c.change(list);
                walked.push_back(child);
            });
            EXPECT_EQ(walked, (Objs{a, b}));
            EXPECT_EQ(list, c.after);
            if (copy) {
                EXPECT_EQ(*copy, (Objs{a, b}));
            }
        }
    }
}

// An entry the list lets go of during a walk lives until the walk ends, then goes.
TEST(ChildList, AnEntryDroppedDuringAWalkGoesAfterIt)
{
    LineTrackFixture lines;
    ChildList list;
    std::weak_ptr<NObj> gone;
    {
        auto only = std::make_shared<Listed>(L"only");
        gone = only;
        list.push_back(std::move(only));
    }
    int visits = 0;
    list.ForEach([&](const std::shared_ptr<NObj>& child) {
        list.clear();
        EXPECT_FALSE(gone.expired());
        EXPECT_EQ(child->getName(), L"only");
        ++visits;
    });
    EXPECT_EQ(visits, 1);
    EXPECT_TRUE(gone.expired());
}

}  // namespace
}  // namespace zav
