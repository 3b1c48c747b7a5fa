// The desktop opener: a sink sees what would be opened; without one the opener found through PATH
// gets the target as one argument, with no shell between, and SIGPIPE by its default action, and is
// reaped. No real opener runs here:
// PATH names only a folder the test fills.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Platform/Os.h"
#include "Support/ScopedEnv.h"
#include "Support/TempGameDir.h"

namespace zav {
namespace {

class RecordedTargets {
public:
    RecordedTargets()
    {
        Os::SetOpenerSink([this](std::string_view target) { targets.emplace_back(target); });
    }
    ~RecordedTargets() { Os::SetOpenerSink({}); }
    RecordedTargets(const RecordedTargets&) = delete;
    RecordedTargets& operator=(const RecordedTargets&) = delete;

    std::vector<std::string> targets;
};

// True once this process has no child left, not even an unreaped one; the check reaps nothing.
bool NoChildLeft(std::chrono::seconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        siginfo_t info{};
        if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) < 0 && errno == ECHILD)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(OsOpener, TheSinkSeesEachTargetThatMayBeOpened)
{
    using namespace std::string_view_literals;
    struct Case {
        std::string_view target;
        bool accepted;
    };
    const Case cases[] = {
        {"https://example.org/a?b", true},
        {"/game/Data/Read Me.pdf", true},
        {"a;b $(c) 'd'", true},
        // Read as an option by the opener.
        {"--help", false},
        {"-x.pdf", false},
        {"", false},
        // Would be cut short at the NUL.
        {"/game/a\0/etc/passwd"sv, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target));
        RecordedTargets recorded;
        EXPECT_EQ(Os::OpenWithDesktop(c.target), c.accepted);
        EXPECT_EQ(recorded.targets,
                  c.accepted ? std::vector<std::string>{std::string(c.target)} : std::vector<std::string>{});
    }
}

TEST(OsOpener, AMissingOpenerFailsCleanly)
{
    Testing::TempGameDir empty;
    const Testing::ScopedEnv path("PATH", empty.Path());
    EXPECT_FALSE(Os::OpenWithDesktop("https://example.org/"));
    EXPECT_TRUE(NoChildLeft(std::chrono::seconds(1)));
}

TEST(OsOpener, TheOpenerGetsTheTargetAsOneArgumentAndSigpipeAsProgramsExpectAndIsReaped)
{
    Testing::TempGameDir bin;
    // Shell built-ins only: PATH holds nothing else. The opener also writes the signals it ignores.
    bin.Write("xdg-open", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"${0%/*}/args.txt\"\n"
                          "while read -r key value; do [ \"$key\" = SigIgn: ] && printf '%s' \"$value\" > "
                          "\"${0%/*}/ignored.txt\"; done < /proc/$$/status\n");
    ASSERT_EQ(::chmod(bin.Full("xdg-open").c_str(), 0755), 0);
    const Testing::ScopedEnv path("PATH", bin.Path());
    // As the player ignores it.
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &before), 0);

    // A shell would split this and run the substitution.
    const std::string target = "/game/Data/a b;echo $(echo x) 'q\" *";
    const bool opened = Os::OpenWithDesktop(target);
    ::sigaction(SIGPIPE, &before, nullptr);
    ASSERT_TRUE(opened);

    ASSERT_TRUE(NoChildLeft(std::chrono::seconds(10))) << "the opener was not reaped";
    EXPECT_EQ(bin.Read("args.txt"), std::optional<std::string>("1|" + target));
    const std::optional<std::string> ignored = bin.Read("ignored.txt");
    ASSERT_TRUE(ignored.has_value());
    EXPECT_EQ(std::stoull(*ignored, nullptr, 16) & (1ull << (SIGPIPE - 1)), 0u) << *ignored;
}

}  // namespace
}  // namespace zav
