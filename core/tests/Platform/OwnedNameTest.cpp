/*
 * Checks the ownership rules of a wrapper around an integer name by giving it a recording API.
 * Both delete functions append to one shared list, and a flag stands for the current context.
 * These globals outlive a test, so the fixture resets them before each one. Wrappers end their
 * life in inner scopes, after which the list shows what was deleted and in which order.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Platform/OwnedName.h"

namespace {

using namespace zav;

// A stand-in API: which names were deleted, and whether its context is current.
bool current = true;
std::vector<unsigned> deleted;
void DeleteOne(unsigned id) { deleted.push_back(id); }
void DeleteMany(int count, const unsigned* ids) { deleted.insert(deleted.end(), ids, ids + count); }
bool HasCurrent() { return current; }
void Generate(int count, unsigned* ids)
{
    for (int i = 0; i < count; ++i)
        ids[i] = 40u + static_cast<unsigned>(i);
}

using One = OwnedName<unsigned, HasCurrent, DeleteOne>;
using Many = OwnedName<unsigned, HasCurrent, DeleteMany>;

class OwnedNameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        current = true;
        deleted.clear();
    }
};

TEST_F(OwnedNameTest, AMoveHandsTheNameOverAndOnlyTheLastOwnerDeletesIt)
{
    {
        One first(7);
        One second(std::move(first));
        EXPECT_EQ(first, 0u);
        EXPECT_EQ(second, 7u);
        One third(9);
        third = std::move(second);  // 9 goes now, 7 with the third
        EXPECT_EQ(deleted, std::vector<unsigned>{9});
        EXPECT_EQ(second, 0u);
        // Self-move must keep the name: 7 may be neither lost nor deleted before the scope ends.
        third = std::move(third);
        EXPECT_EQ(third, 7u);
    }
    EXPECT_EQ(deleted, (std::vector<unsigned>{9, 7}));
}

TEST_F(OwnedNameTest, DeletesThroughEitherCallShapeAndNothingWithoutAContext)
{
    {
        // Generate numbers from 40, so a count of one yields 40.
        Many generated = Many::generate(Generate);
        EXPECT_EQ(generated, 40u);
        One empty;
    }
    EXPECT_EQ(deleted, std::vector<unsigned>{40});
    current = false;
    {
        One orphan(5);
        // Without a context the name is given up with no delete call, so the list stays at 40.
        orphan.reset();
        EXPECT_EQ(orphan, 0u);
    }
    EXPECT_EQ(deleted, std::vector<unsigned>{40});
}

}  // namespace
