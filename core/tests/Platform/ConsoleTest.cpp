/*
 * Checks how a log line is put together and which stream receives it. The values streamed into one
 * temporary form one line, which ends when that temporary is destroyed. The line goes to the
 * standard stream of its channel unless a Redirect of that channel lives on the same thread.
 * Redirects nest, and the end of one gives the channel back to the one before it that still lives.
 */
#include <gtest/gtest.h>

#include <barrier>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "Platform/Console.h"

namespace {

using namespace zav;

TEST(Console, SeparatesValuesBySpaceAndEndsTheLine)
{
    std::ostringstream out;
    Console::Redirect redirect(Console::Channel::debug, out);
    Console::Debug{} << "a" << 3 << L"ü";
    // A message without values still ends its line, which gives the empty line in the expected
    // text.
    Console::Debug{};
    Console::Debug{} << std::wstring(L"\u3042") << true << 'x' << std::string("s") << 1.5;
    EXPECT_EQ(out.str(), "a 3 \xC3\xBC\n\n\xE3\x81\x82 true x s 1.5\n");
}

TEST(Console, EachThreadCapturesOnlyItsOwnLines)
{
    constexpr int kLines = 500;
    std::ostringstream captured[2];
    // Holds both threads until both redirects stand. Otherwise one could finish before the other
    // began and their lines would never compete.
    std::barrier start(2);
    auto write = [&](int id) {
        Console::Redirect redirect(Console::Channel::debug, captured[id]);
        start.arrive_and_wait();
        for (int i = 0; i < kLines; ++i)
            Console::Debug{} << "thread" << id << "line" << i;
    };
    std::thread first(write, 0);
    std::thread second(write, 1);
    first.join();
    second.join();

    for (int id = 0; id < 2; ++id) {
        std::string expected;
        for (int i = 0; i < kLines; ++i)
            expected += "thread " + std::to_string(id) + " line " + std::to_string(i) + "\n";
        EXPECT_EQ(captured[id].str(), expected) << "thread " << id;
    }
}

TEST(Console, NestedRedirectRestoresThePreviousTarget)
{
    std::ostringstream outer;
    std::ostringstream inner;
    {
        Console::Redirect outerRedirect(Console::Channel::debug, outer);
        Console::Debug{} << "one";
        {
            Console::Redirect innerRedirect(Console::Channel::debug, inner);
            Console::Debug{} << "two";
        }
        Console::Debug{} << "three";
    }
    EXPECT_EQ(outer.str(), "one\nthree\n");
    EXPECT_EQ(inner.str(), "two\n");
    // Compared by address: the target is std::cout itself again, not a stream like it.
    EXPECT_EQ(&Console::Target(Console::Channel::debug), &std::cout);
}

TEST(Console, ARedirectEndingUnderALaterOneLeavesNoWayBackToItsStream)
{
    // The log manager's capture ends while a redirect made after it still lives.
    std::ostringstream outer;
    std::ostringstream later;
    {
        Console::Redirect outerRedirect(Console::Channel::debug, outer);
        // Held in an optional so that it can outlive the scope it is made in.
        std::optional<Console::Redirect> laterRedirect;
        {
            std::ostringstream ended;
            Console::Redirect endedRedirect(Console::Channel::debug, ended);
            // Made while the channel points at ended, a stream destroyed before this redirect is.
            // Its reset below must therefore lead to outer.
            laterRedirect.emplace(Console::Channel::debug, later);
        }
        Console::Debug{} << "to the later one";
        laterRedirect.reset();
        Console::Debug{} << "to the outer one";
    }
    EXPECT_EQ(later.str(), "to the later one\n");
    EXPECT_EQ(outer.str(), "to the outer one\n");
    EXPECT_EQ(&Console::Target(Console::Channel::debug), &std::cout);
}

TEST(Console, ChannelsDefaultToStandardOutputAndError)
{
    // A redirect of one channel leaves the others alone.
    std::ostringstream debugOnly;
    Console::Redirect redirect(Console::Channel::debug, debugOnly);

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Console::Warning{} << "careful";
    Console::Error{} << "broken" << 7;
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(out, "careful\n");
    EXPECT_EQ(err, "broken 7\n");
    EXPECT_EQ(debugOnly.str(), "");
}

}  // namespace
