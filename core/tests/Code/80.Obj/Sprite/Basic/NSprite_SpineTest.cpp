// The skeletal sprite without drawing: what Create makes or refuses, how the animation named by its
// record plays and switches, and what a save brings back.
#include <gtest/gtest.h>

#include <sstream>

#include <pugixml.hpp>

#include "Code/80.Obj/Sprite/Extern_Spine/NSprite_Spine.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/State_Animation.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Platform/Spine/Animation.h"
#include "Platform/Spine/AnimationState.h"
#include "Platform/Spine/Skeleton.h"
#include "SpineFiles.h"
#include "SpriteGame.h"
#include "Support/LineTrackFixture.h"
#include "Platform/Console.h"

namespace zav {
namespace {

// The error channel while it lives; each entry ends with its location line.
struct Errors {
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> entries;
        const std::string all = text.str();
        std::size_t start = 0;
        for (std::size_t at = all.find("\n(Zavren/"); at != std::string::npos; at = all.find("\n(Zavren/", start)) {
            entries.push_back(all.substr(start, at + 1 - start));
            start = all.find('\n', at + 1);
            start = start == std::string::npos ? all.size() : start + 1;
        }
        return entries;
    }
    std::ostringstream text;
    Console::Redirect redirect{Console::Channel::error, text};
};

class NSprite_SpineTest : public Testing::SpriteGame {
protected:
    NSprite_SpineTest()
    {
        CObjTypeRegistry::Register(NType::extern_spine_cg, [](const pugi::xml_node& node) {
            return std::shared_ptr<NObj>(NSprite_Spine::CreateFromData(node));
        });
        Testing::WriteBar(game.game);
    }
    ~NSprite_SpineTest() override { CObjTypeRegistry::Unregister(NType::extern_spine_cg); }

    static std::shared_ptr<NSprite_Spine> Bar(const std::wstring& animation = L"idle", bool repeat = true)
    {
        return NSprite_Spine::Create(L"bar", L"bar.json", L"bar.atlas", animation, repeat);
    }
    static CState_Animation& Named(NSprite_Spine& spine)
    {
        return spine.GetState(NStateGetMethod::PUSH).GetComponent<CState_Animation>();
    }
    static void Step(NSprite_Spine& spine, double ms)
    {
        ++CoreHelper::CoreVars().core_update_frame_id;
        spine.UpdateObj(ms);
    }
    static float Rotation(const NSprite_Spine& spine) { return spine.GetSkeleton()->bones[0].rotation; }
    static const std::string& Playing(const NSprite_Spine& spine)
    {
        return spine.GetAnimationState()->getCurrent(0)->getAnimation().name;
    }
};

TEST_F(NSprite_SpineTest, CreateMakesAPosedObjectOrLogsOneReasonAndMakesNothing)
{
    game.game.Write("Data/Images/wide.atlas", "bar.png\nsize: 40,8\nbar\n  bounds: 30,0,40,8\n");
    game.game.Write("Data/Images/bad.json", R"({"bones": [{"name": "root", "x": "ten"}]})");
    game.game.Write("Data/Images/bar.skel", Testing::BarSkeleton().dump());
    game.game.Write("Data/Images/json/bar.skel", Testing::BarSkeleton().dump());
    game.game.Write("Data/Images/nopage.atlas", "gone.png\nsize: 40,8\nbar\n  bounds: 0,0,40,8\n");
    const struct {
        const char* name;
        const wchar_t* skeleton;
        const wchar_t* atlas;
        const wchar_t* animation;
        bool made;
        const char* error;  // the whole entry up to its location; empty: no error
    } rows[] = {
        {"made", L"bar.json", L"bar.atlas", L"swing", true, ""},
        {"json only in a folder name", L"json/bar.skel", L"bar.atlas", L"swing", true, ""},
        {"missing atlas", L"bar.json", L"x.atlas", L"swing", false, "filepath: /images/x.atlas does not exist\n"},
        {"missing skeleton", L"x.json", L"bar.atlas", L"swing", false, "filepath: /images/x.json does not exist\n"},
        {"atlas past its page", L"bar.json", L"wide.atlas", L"swing", false,
         "atlas: /images/wide.atlas could not be loaded\nregion bar: reaches past its page\n"},
        {"a string where a number belongs", L"bad.json", L"bar.atlas", L"swing", false,
         "skeleton data: /images/bad.json could not be loaded\nbone root: x is not a number\n"},
        {"binary skeleton", L"bar.skel", L"bar.atlas", L"swing", false,
         "skeleton data: /images/bar.skel could not be loaded\nbinary skeletons are not read\n"},
        {"unknown animation", L"bar.json", L"bar.atlas", L"nope", false, "animation: nope does not exist\n"},
        {"empty animation", L"bar.json", L"bar.atlas", L"", false, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Errors errors;
        const auto spine = NSprite_Spine::Create(L"bar", row.skeleton, row.atlas, row.animation, false);
        EXPECT_EQ(spine != nullptr, row.made);
        if (*row.error)
            EXPECT_EQ(errors.Entries(), std::vector<std::string>{row.error}) << errors.text.str();
        else
            EXPECT_EQ(errors.text.str(), "");
        if (!spine)
            continue;
        EXPECT_EQ(spine->getNType(), NType::extern_spine_cg);
        EXPECT_TRUE(RootChildren().empty());
        EXPECT_EQ(spine->GetAppliedAnimation(), L"swing");
        // Posed for the first draw: the bar's bone has its world transform, y down.
        EXPECT_FLOAT_EQ(spine->GetSkeleton()->bones[0].d, -1.0f);
    }

    // A page image that does not load, or whose name climbs out of the game: the object is made
    // and adds no message of its own.
    game.game.Write("Data/Images/climb.atlas", "../../../bar.png\nsize: 40,8\nbar\n  bounds: 0,0,40,8\n");
    for (const wchar_t* atlas : {L"nopage.atlas", L"climb.atlas"}) {
        const Errors errors;
        const auto spine = NSprite_Spine::Create(L"bar", L"bar.json", atlas, L"swing", false);
        ASSERT_TRUE(spine);
        EXPECT_FALSE(errors.Entries().empty());
        for (const std::string& entry : errors.Entries())
            for (const char* own : {"filepath:", "atlas:", "skeleton data:", "animation:"})
                EXPECT_NE(entry.rfind(own, 0), 0u) << entry;
    }
}

TEST_F(NSprite_SpineTest, TheRecordsAnimationNamePlaysSwitchesCrossFadesAndWaitsWhilePaused)
{
    const auto spine = Bar(L"idle", true);
    ASSERT_TRUE(spine);
    Step(*spine, 100);
    const float idle_time = spine->GetAnimationState()->getCurrent(0)->getTrackTime();

    // The same name again does not restart it.
    Named(*spine)._state_name = L"idle";
    Step(*spine, 100);
    EXPECT_EQ(Playing(*spine), "idle");
    EXPECT_NEAR(spine->GetAnimationState()->getCurrent(0)->getTrackTime(), idle_time + 0.1f, 1e-4);

    // A cross-fade of 250 ms: halfway after 125 ms, done after 250.
    Named(*spine)._state_name = L"walk";
    Named(*spine)._transition_ms = 250;
    Step(*spine, 16);
    EXPECT_EQ(Playing(*spine), "walk");
    Step(*spine, 125);
    EXPECT_NEAR(Rotation(*spine), 20.0f, 1e-3);
    Step(*spine, 125);
    EXPECT_NEAR(Rotation(*spine), 40.0f, 1e-3);

    // Without a transition time it switches at once.
    Named(*spine)._state_name = L"idle";
    Named(*spine)._transition_ms = 0;
    Step(*spine, 16);
    EXPECT_EQ(Playing(*spine), "idle");
    EXPECT_NEAR(Rotation(*spine), 0.0f, 1e-3);

    // Paused: the pose stays and a new name waits for the resume.
    Named(*spine)._state_name = L"swing";
    spine->GetState(NStateGetMethod::PUSH).GetComponent<CPlayable>().SetPlayState(PlayState::paused);
    Step(*spine, 500);
    Step(*spine, 500);
    EXPECT_EQ(spine->GetAppliedAnimation(), L"idle");
    EXPECT_NEAR(Rotation(*spine), 0.0f, 1e-3);
    spine->GetState(NStateGetMethod::PUSH).GetComponent<CPlayable>().SetPlayState(PlayState::playing);
    Step(*spine, 16);
    EXPECT_EQ(spine->GetAppliedAnimation(), L"swing");
    Step(*spine, 500);
    EXPECT_NEAR(Rotation(*spine), 45.0f, 1e-3);

    // An unknown name is logged and the record shows the playing one again.
    const Errors errors;
    Named(*spine)._state_name = L"nope";
    Step(*spine, 16);
    EXPECT_EQ(errors.Entries(), std::vector<std::string>{"animation: nope does not exist\n"});
    EXPECT_EQ(spine->GetState().GetComponent<CState_Animation>()._state_name, L"swing");
    EXPECT_EQ(Playing(*spine), "swing");
}

TEST_F(NSprite_SpineTest, RevertingToAnEarlierLineBringsThatLinesAnimationBack)
{
    Testing::LineTrackFixture lines;
    lines.SetLine(10);
    const auto spine = Bar(L"idle", true);
    ASSERT_TRUE(spine);
    lines.SetLine(20);
    Named(*spine)._state_name = L"walk";
    Step(*spine, 16);
    EXPECT_EQ(spine->GetAppliedAnimation(), L"walk");

    lines.SetLine(15);
    Step(*spine, 16);
    EXPECT_EQ(spine->GetAppliedAnimation(), L"idle");
    EXPECT_EQ(Playing(*spine), "idle");
}

TEST_F(NSprite_SpineTest, ASaveKeepsTheResolvedPathsAndTheAnimationWhichStillLoops)
{
    const auto spine = Bar(L"swing", true);
    ASSERT_TRUE(spine);
    ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(spine));
    Step(*spine, 250);
    pugi::xml_document doc;
    ASSERT_TRUE(CObjMgr::GetInstance().SaveToData(doc.append_child("save")));
    const pugi::xml_node properties = doc.find_node([](const pugi::xml_node& node) {
        return std::string(node.name()) == "properties";
    });
    ASSERT_TRUE(properties);
    EXPECT_STREQ(properties.attribute("filepath_skeleton").as_string(), "/images/bar.json");
    EXPECT_STREQ(properties.attribute("filepath_atlas").as_string(), "/images/bar.atlas");
    EXPECT_STREQ(properties.attribute("animation_state_name").as_string(), "swing");

    Root().GetState(NStateGetMethod::PUSH).GetComponent<CNode>().GetChildrenMod().clear();
    ASSERT_TRUE(CObjMgr::GetInstance().CreateFromData(doc.child("save")));
    ASSERT_EQ(RootChildren().size(), 1u);
    const auto restored = std::dynamic_pointer_cast<NSprite_Spine>(RootChildren()[0]);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->GetAppliedAnimation(), L"swing");
    EXPECT_EQ(restored->GetSkeletonPath(), L"/images/bar.json");
    EXPECT_TRUE(restored->GetState().GetComponent<CState_Animation>()._repeat);
    // Past its first cycle it starts again.
    Step(*restored, 1250);
    EXPECT_NEAR(Rotation(*restored), 22.5f, 1e-3);

    // A node holding the paths as a script wrote them loads as before.
    pugi::xml_node written = doc.find_node([](const pugi::xml_node& node) {
        return std::string(node.name()) == "properties";
    });
    written.attribute("filepath_skeleton").set_value("bar.json");
    written.attribute("filepath_atlas").set_value("bar.atlas");
    Root().GetState(NStateGetMethod::PUSH).GetComponent<CNode>().GetChildrenMod().clear();
    ASSERT_TRUE(CObjMgr::GetInstance().CreateFromData(doc.child("save")));
    ASSERT_EQ(RootChildren().size(), 1u);
    const auto again = std::dynamic_pointer_cast<NSprite_Spine>(RootChildren()[0]);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetAtlasPath(), L"/images/bar.atlas");
    EXPECT_EQ(again->GetAppliedAnimation(), L"swing");
}

TEST_F(NSprite_SpineTest, RuntimeBlendModesMapToTheEnginesPresets)
{
    const struct {
        int mode;
        const wchar_t* preset;
    } rows[] = {{0, L"BlendAlpha"}, {1, L"BlendAdd"}, {2, L"BlendMultiply"}, {3, L"BlendScreen"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        EXPECT_EQ(to_zav_blendmode(static_cast<Spine::BlendMode>(row.mode)), FindBlendPreset(row.preset));
    }
    EXPECT_EQ(FindBlendPreset(L"BlendScreen")->alphaSrcFactor, NBlendGL::SRC_ALPHA);
    const Errors errors;
    EXPECT_EQ(to_zav_blendmode(static_cast<Spine::BlendMode>(7)), BlendMode::BlendAlpha());
    EXPECT_EQ(errors.Entries(), std::vector<std::string>{"to_zav_blendmode unhandled: 7\n"});
}

}  // namespace
}  // namespace zav
