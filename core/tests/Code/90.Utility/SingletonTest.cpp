/*
 * Exercises the life cycle of the Singleton base through small probe types: creating over a live
 * instance, destroying and creating again, replacing, and asking for an instance that is gone.
 * Where a test must know what happened inside a constructor or destructor, the probe notes it in a
 * static vector that outlives the instance. These vectors are not cleared between tests, so a
 * probe shared by two tests would carry one test's entries into the other. The tests therefore
 * start from a type with no instance and destroy what they create.
 */
#include "Code/90.Utility/Singleton.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Platform/Console.h"

namespace zav {

// Test-only singletons, one type per test, because a type's instance is process-wide.
class TwiceCreated : public CoreUtility::Singleton<TwiceCreated> {
public:
    explicit TwiceCreated(int id) : id(id) {}
    ~TwiceCreated() { destroyedIds.push_back(id); }
    int id;
    static inline std::vector<int> destroyedIds;
};

class ExistsProbe : public CoreUtility::Singleton<ExistsProbe> {};

class RecreateProbe : public CoreUtility::Singleton<RecreateProbe> {
public:
    RecreateProbe() { existsSeenByConstructor.push_back(Exists()); }
    static inline std::vector<bool> existsSeenByConstructor;
};

class DestroyedProbe : public CoreUtility::Singleton<DestroyedProbe> {};

namespace {

TEST(SingletonTest, CreateTwiceReportsAndReplacesTheFirstInstance)
{
    std::ostringstream errors;
    {
        // The redirect lives in the inner block, while the stream stands outside it, so the text
        // can still be read once capturing has ended.
        Console::Redirect capture(Console::Channel::error, errors);
        TwiceCreated::Create(1);
        EXPECT_TRUE(errors.str().empty());
        TwiceCreated& second = TwiceCreated::Create(2);
        EXPECT_EQ(TwiceCreated::destroyedIds, std::vector<int>{1}) << "the first instance is gone on return";
        EXPECT_EQ(&TwiceCreated::GetInstance(), &second);
        EXPECT_EQ(second.id, 2);
    }
    const std::string report = errors.str();
    const std::string head = "!_instance  file: Zavren/core/src/Code/90.Utility/Singleton.h  line: ";
    ASSERT_EQ(report.substr(0, head.size()), head) << report;
    const std::string line = report.substr(head.size());
    // The line number is checked only by shape, so edits to the header do not break the test: in
    // "57\n" the first non-digit is at index 2, which is size() - 1. A bare newline fails on
    // size() > 1.
    EXPECT_TRUE(line.size() > 1 && line.back() == '\n' &&
                line.find_first_not_of("0123456789") == line.size() - 1)
        << report;
    TwiceCreated::Destroy();
    EXPECT_EQ(TwiceCreated::destroyedIds, (std::vector<int>{1, 2}));
}

TEST(SingletonTest, ExistsFollowsCreateAndDestroy)
{
    EXPECT_FALSE(ExistsProbe::Exists());
    ExistsProbe::Create();
    EXPECT_TRUE(ExistsProbe::Exists());
    ExistsProbe::Destroy();
    EXPECT_FALSE(ExistsProbe::Exists());
    ExistsProbe::Create();
    EXPECT_TRUE(ExistsProbe::Exists());
    ExistsProbe::Destroy();
}

TEST(SingletonTest, RecreateBuildsTheReplacementWhileExistsIsFalse)
{
    RecreateProbe::Create();
    ASSERT_TRUE(RecreateProbe::Exists());
    RecreateProbe& replacement = RecreateProbe::Recreate();
    // One entry comes from Create and one from Recreate. The second false shows that the old
    // instance no longer counts when the replacement's constructor runs.
    EXPECT_EQ(RecreateProbe::existsSeenByConstructor, (std::vector<bool>{false, false}));
    EXPECT_TRUE(RecreateProbe::Exists());
    EXPECT_EQ(&RecreateProbe::GetInstance(), &replacement);
    RecreateProbe::Destroy();
}

TEST(SingletonDeathTest, GetInstanceOnADestroyedTypeDiesNamingTheType)
{
    // In this style the child process runs the test again from its start, so it goes through
    // Create and Destroy itself before reaching the fatal call.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    DestroyedProbe::Create();
    DestroyedProbe::Destroy();
    EXPECT_DEATH(DestroyedProbe::GetInstance(), "false  file: Zavren/[^\n]*  line: [0-9]+   class zav::DestroyedProbe\n");
}

}  // namespace
}  // namespace zav
