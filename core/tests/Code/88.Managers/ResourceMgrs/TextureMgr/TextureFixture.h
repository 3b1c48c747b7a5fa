// The texture tests' set-up: a GL context, a core with system variables run from this thread, and a
// loader on temporary folders.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/VNState.h"
#include "Code/88.Managers/ResourceMgrs/ResourceMgrsHelper.h"
#include "Support/GlContext.h"
#include "Support/LogCapture.h"
#include "Support/RecordingApp.h"
#include "Support/ScopedStreamLoadMgr.h"
#include "Support/TempGameDir.h"
#include "TestImages.h"

namespace zav::Testing {

// Tear-down undoes the set-up in reverse: the loader goes first, then the core, and the GL context
// last. A derived class that overrides SetUp must call this one before using the core or the
// loader.
class TextureFixture : public zav::Test::GlTest {
protected:
    void SetUp() override
    {
        zav::Test::GlTest::SetUp();
        CoreHelper::CoreVars(true);
        ResetMemoryBudget();
        CoreMgr::Create(&app).vnstates.push_back(std::make_shared<VNState>());
        CoreHelper::CoreVars().core_thread_id = std::this_thread::get_id();
        loader.emplace(game.WPath(), write.WPath());
        // A failure here leaves only this function, so a derived SetUp still runs on; GoogleTest
        // then skips the test body but still calls TearDown.
        ASSERT_TRUE(loader->Initialised());
    }
    void TearDown() override
    {
        // Left to the member's destructor, the loader would outlive the core and the GL context.
        loader.reset();
        CoreMgr::Destroy();
        CoreHelper::CoreVars(true);
        ResetMemoryBudget();
        zav::Test::GlTest::TearDown();
    }

    // Data/Images/<name>, as PNG.
    void WriteImage(const std::string& name, const TopFirstPicture& picture) const
    {
        game.Write("Data/Images/" + name, Encode(picture, FileFormat::png));
    }

    // The core is given this object's address, so it must live until TearDown has destroyed the
    // core.
    RecordingApp app;
    TempGameDir game;
    TempGameDir write;
    std::optional<ScopedStreamLoadMgr> loader;
    LogCapture log;
};

}  // namespace zav::Testing
