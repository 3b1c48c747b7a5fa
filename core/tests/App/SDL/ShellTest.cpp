/*
 * Starts one engine per process and lends it to the tests. SetUp reaches it through Process, which
 * builds the clock, the game folder, the loader and the shell on the first call and returns the
 * same ones afterwards. Tests push events into SDL's queue, where they wait until the shell's loop
 * runs. A global test environment destroys the engine after the last test.
 */
#include "App/SDL/ShellTest.h"

#include <memory>
#include <string>
#include <vector>

#include "App/SDL/App.h"
#include "Platform/Os.h"
#include "Support/FakeClock.h"
#include "Support/FontGame.h"
#include "Support/ScopedStreamLoadMgr.h"
#include "Support/TempGameDir.h"
#include "Support/SampleGameFiles.h"

namespace zav::Testing {

namespace {

// Built on first use and kept until the last test has run.
struct ShellProcess {
    // Members are destroyed in reverse order, so the clock and the game folder outlive the shell
    // and the loader that work with them.
    FakeClock clock;
    TempGameDir game;
    std::unique_ptr<ScopedStreamLoadMgr> loader;
    std::unique_ptr<CoreApp::MyApp> shell;
    bool closed = false;

    ShellProcess()
    {
        game.Write("Config/settings.xml",
                   "<?xml version=\"1.0\"?>\n<BrindleNovel>\n\t<Settings InitialScript=\"start.txt\" "
                   "CommandFile=\"commands.xml\" lang=\"eng\" Width=\"320\" Height=\"180\" />\n"
                   "\t<GameSettings />\n</BrindleNovel>\n");
        game.Write("Config/commands.xml", SampleCommandsXml());
        game.Write("Data/Scripts/start.txt", "// the shell fixture's start script\n");
        // Text boxes lay typed text out in it.
        game.Write("Data/Fonts/DejaVuSans.ttf", FontGame::FontBytes());
        loader = std::make_unique<ScopedStreamLoadMgr>(game.WPath(), game.WPath());
        // Built last: the settings, commands, script and font must be on disk and the loader in
        // place when the engine starts.
        shell = std::make_unique<CoreApp::MyApp>(std::vector<std::string>{"test"}, 1);
        Os::KeepLoadedLibrariesResident();
    }
    ~ShellProcess()
    {
        // Exit is left out when a test already closed the engine or when it never started. The
        // shell still goes before the loader.
        if (!closed && !shell->StartFailed())
            shell->Exit();
        shell.reset();
        loader.reset();
    }
};

std::unique_ptr<ShellProcess> s_process;

ShellProcess& Process()
{
    if (!s_process)
        s_process = std::make_unique<ShellProcess>();
    return *s_process;
}

// Closes the engine after the last test, while every singleton still exists.
class ShellEnvironment : public ::testing::Environment {
public:
    void TearDown() override { s_process.reset(); }
};

// Registered during static initialisation, before the tests run. googletest owns the environment
// and deletes it.
[[maybe_unused]] ::testing::Environment* const s_environment =
    ::testing::AddGlobalTestEnvironment(new ShellEnvironment);

}  // namespace

void ShellTest::SetUp()
{
    // Asked first, so a closed engine leads to a skip and not to a failure.
    if (Process().closed)
        GTEST_SKIP() << "an earlier test of this process closed the engine";
    ASSERT_FALSE(Process().shell->StartFailed());
}

CoreApp::MyApp& ShellTest::Shell() { return *Process().shell; }

TempGameDir& ShellTest::Game() { return Process().game; }

void ShellTest::Push(SDL_Event event)
{
    event.common.timestamp = SDL_GetTicks();
    // SDL returns 1 only for an event it queued, 0 for one a filter dropped. A failure here leaves
    // Push but not the test that called it.
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

SDL_Event ShellTest::Key(Uint32 type, SDL_Keycode key)
{
    SDL_Event event{};
    event.type = type;
    event.key.windowID = SDL_GetWindowID(Shell().window());
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    return event;
}

void ShellTest::MarkClosed() { Process().closed = true; }

}  // namespace zav::Testing
