/*
 * Checks how a sound checker is tied to its target: it finds a sound by name, waits for a playback
 * position in milliseconds, and ends when the target does. Each test starts with a looping music
 * named "field" in the scene, and checkers are added beside it and driven by Step(). The saved
 * form keeps the target's name, so a loaded checker has to find the sound again.
 */
#include "Code/80.Obj/Media/NSoundChecker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <pugixml.hpp>

#include "Code/80.Obj/Media/NMusic.h"
#include "Code/81.Components/SoundPlayer.h"
#include "Code/89.Misc/Helper.h"
#include "MediaFixture.h"
#include "Support/CheckCapture.h"

namespace zav::Testing {
namespace {

// Firing runs a script line, so it is tested with the command (CmdHandlerMediaTest); these are the
// checker's own lifetime rules.
class NSoundCheckerTest : public MediaFixture {
protected:
    void SetUp() override
    {
        MediaFixture::SetUp();
        audio.WriteTone("BGM/field.wav", Tone{.format = AudioFormat::Wav16(), .seconds = 10.0});
        // It loops so that the target doesn't run out during a test and end the checker with it.
        field = NMusic::Create(L"field", NFilepath(L"BGM/field.wav"), true, 100.0f);
        ASSERT_TRUE(field && scene.mgr().AddToEntities(field));
    }

    std::shared_ptr<NSoundChecker> Checker(float trigger_ms)
    {
        auto checker = NSoundChecker::Create(L"chk", L"field", trigger_ms, L"SystemLog hit");
        if (checker) {
            // ASSERT macros return void and can't be used in a function that returns a value, so
            // callers check the pointer themselves.
            EXPECT_TRUE(scene.mgr().AddToEntities(checker));
        }
        return checker;
    }

    std::shared_ptr<NMusic> field;
};

TEST_F(NSoundCheckerTest, ATargetThatIsNoSoundOrMissingMakesNoChecker)
{
    // The sprite exists but has no sound, while "ghost" doesn't exist at all; both are refused
    // with the same message.
    scene.Add(L"sprite");
    for (const wchar_t* target : {L"ghost", L"sprite"}) {
        SCOPED_TRACE(NHelper::ws2s(target));
        CheckCapture log;
        EXPECT_FALSE(NSoundChecker::Create(L"chk", target, 0.0f, L"SystemLog hit"));
        EXPECT_EQ(log.Count("could not find proper target: " + NHelper::ws2s(target)), 1);
    }
}

TEST_F(NSoundCheckerTest, ItWaitsOutsideGameplayAndEndsWithItsTarget)
{
    const auto checker = Checker(100.0f);
    ASSERT_TRUE(checker);
    LeaveGameplayMode();
    // 3000 ms is far past the 100 ms trigger, so only being outside gameplay keeps the checker
    // from firing in this step.
    field->GetState().GetComponent<CSoundPlayer>().GetPlayer()->SetPlaybackMs(3000.0f);
    Step();
    EXPECT_EQ(checker->GetRunState(), NRunState::running);

    field->Destroy();
    Step();
    EXPECT_TRUE(is_terminated_state(checker->GetRunState()));
}

TEST_F(NSoundCheckerTest, ASavedCheckerFindsItsTargetAgainAndOneWithoutATargetNameEndsQuietly)
{
    pugi::xml_document doc;
    pugi::xml_node obj_node = doc.append_child("obj");
    {
        const auto checker = Checker(9000.0f);
        ASSERT_TRUE(checker && checker->SaveObjToData(obj_node));
        // The original is gone before the load, so only the loaded checker carries the name "chk".
        checker->Destroy();
        Step();
    }
    const pugi::xml_node properties = obj_node.child("properties");
    EXPECT_STREQ(properties.attribute("_target_name").value(), "field");
    EXPECT_STREQ(properties.attribute("_command_trigger_ms").value(), "9000");
    EXPECT_STREQ(properties.attribute("_command").value(), "SystemLog hit");

    CheckCapture log;
    const auto loaded = NSoundChecker::CreateFromData(obj_node);
    ASSERT_TRUE(loaded && scene.mgr().AddToEntities(loaded));
    EXPECT_EQ(loaded->TargetName(), L"field");
    EXPECT_EQ(loaded->TriggerMs(), 9000.0f);
    EXPECT_EQ(loaded->Command(), L"SystemLog hit");
    // Several steps give a checker that lost its target time to end; the nameless one below ends
    // within the same number.
    for (int i = 0; i < 3; ++i)
        Step();
    EXPECT_EQ(loaded->GetRunState(), NRunState::running);

    obj_node.child("properties").attribute("_target_name").set_value("");
    obj_node.attribute("name").set_value("nameless");
    const auto nameless = NSoundChecker::CreateFromData(obj_node);
    ASSERT_TRUE(nameless && scene.mgr().AddToEntities(nameless));
    for (int i = 0; i < 3; ++i)
        Step();
    EXPECT_TRUE(is_terminated_state(nameless->GetRunState()));
    // The capture has been open since before the first load, so this covers both checkers.
    EXPECT_EQ(log.Checks(), 0);
}

}  // namespace
}  // namespace zav::Testing
