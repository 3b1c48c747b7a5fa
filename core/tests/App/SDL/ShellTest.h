// The player's shell started in this process, once: the engine starts only once per process.
// It plays a small fixture game (Width 320, Height 180, a start script) on a fake clock that
// stands still, so update steps run only when a test asks for them. A test that closes the engine
// marks it and later tests of the same process are skipped, so such a test is a program of its own.
#pragma once

#include <SDL.h>

#include <gtest/gtest.h>

namespace zav::CoreApp {
class MyApp;
}

namespace zav::Testing {

class TempGameDir;

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    static CoreApp::MyApp& Shell();
    // The fixture game's folder, for scripts a test adds.
    static TempGameDir& Game();
    // Into SDL's queue, for the shell's next loop iteration.
    static void Push(SDL_Event event);
    // A key event for the shell's window.
    static SDL_Event Key(Uint32 type, SDL_Keycode key);
    // The engine was closed by a test; the shell can no longer be used in this process.
    static void MarkClosed();
};

}  // namespace zav::Testing
