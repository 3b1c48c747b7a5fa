// The skeletal sprite: what Create makes or refuses, from either form of skeleton file, how the
// animation named by its record plays and switches, what a save brings back, and that both forms of
// one skeleton draw the same frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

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
#include "Support/GlContext.h"
#include "Support/HostRenderers.h"
#include "Support/LineTrackFixture.h"
#include "Support/PeakMemory.h"
#include "Support/ScriptHost.h"
#include "Support/SkeletonBinaryWriter.h"
#include "Platform/Console.h"

namespace zav {
namespace {

// The error channel while it lives; each entry ends with its location line.
struct Errors {
    // Cuts the captured text into messages. An entry runs up to and including the newline before a
    // line that starts with "(Zavren/"; that location line itself is dropped. Text with no
    // location line after it yields no entry, so a check for complete silence has to look at the
    // raw text instead.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> entries;
        const std::string all = text.str();
        std::size_t start = 0;
        for (std::size_t at = all.find("\n(Zavren/"); at != std::string::npos; at = all.find("\n(Zavren/", start)) {
            entries.push_back(all.substr(start, at + 1 - start));
            // Skips the location line. When the text ends without a newline after it, start
            // becomes the size of the text, the next search finds nothing and the loop ends.
            start = all.find('\n', at + 1);
            start = start == std::string::npos ? all.size() : start + 1;
        }
        return entries;
    }
    std::ostringstream text;
    // Declared after the stream it writes to: members are built in order and destroyed in reverse,
    // so the stream outlives the redirection.
    Console::Redirect redirect{Console::Channel::error, text};
};

// Adds to the sprite game a reader for the skeletal type and the bar's three files. Objects come
// either straight from Bar or, in the save test, through the object manager, which needs the
// registered reader.
class NSprite_SpineTest : public Testing::SpriteGame {
protected:
    NSprite_SpineTest()
    {
        CObjTypeRegistry::Register(NType::extern_spine_cg, [](const pugi::xml_node& node) {
            return std::shared_ptr<NObj>(NSprite_Spine::CreateFromData(node));
        });
        Testing::WriteBar(game.game);
    }
    // Runs before the base destructor, so the reader is gone before the object manager is
    // destroyed.
    ~NSprite_SpineTest() override { CObjTypeRegistry::Unregister(NType::extern_spine_cg); }

    // Not attached to the root and null when Create refuses, so each caller asserts the result
    // first.
    static std::shared_ptr<NSprite_Spine> Bar(const std::wstring& animation = L"idle", bool repeat = true)
    {
        return NSprite_Spine::Create(L"bar", L"bar.json", L"bar.atlas", animation, repeat);
    }
    // Gives the writable animation record, the way a test asks for another animation. The sprite
    // takes up the change in its next update, not at the assignment.
    static CState_Animation& Named(NSprite_Spine& spine)
    {
        return spine.GetState(NStateGetMethod::PUSH).GetComponent<CState_Animation>();
    }
    static void Step(NSprite_Spine& spine, double ms)
    {
        // UpdateObj is called directly here, without a core step, so each update is given a frame
        // id of its own.
        ++CoreHelper::CoreVars().core_update_frame_id;
        spine.UpdateObj(ms);
    }
    // The bar has a single bone, the root, so this local angle in degrees compares directly with
    // the values keyed in the animations.
    static float Rotation(const NSprite_Spine& spine) { return spine.GetSkeleton()->bones[0].rotation; }
    // Asks the runtime's track 0, while GetAppliedAnimation is the sprite's own account; the tests
    // compare both. Track 0 must hold an entry, as the result is dereferenced unchecked.
    static const std::string& Playing(const NSprite_Spine& spine)
    {
        return spine.GetAnimationState()->getCurrent(0)->getAnimation().name;
    }
};

TEST_F(NSprite_SpineTest, CreateMakesAPosedObjectOrLogsOneReasonAndMakesNothing)
{
    // The region starts at x 30 and is 40 wide, so it would end at 70 on a page 40 wide.
    game.game.Write("Data/Images/wide.atlas", "bar.png\nsize: 40,8\nbar\n  bounds: 30,0,40,8\n");
    game.game.Write("Data/Images/max.atlas", "bar.png\nsize: 40,8\nbar\n  bounds: 0,0,2147483647,8\n");
    game.game.Write("Data/Images/bad.json", R"({"bones": [{"name": "root", "x": "ten"}]})");
    // A path with "json" anywhere in it is read as JSON, any other as the binary form.
    game.game.Write("Data/Images/bar.skel", Spine::Testing::SkeletonBinaryWriter::Write(Testing::BarSkeleton()));
    game.game.Write("Data/Images/bar.json.txt", Testing::BarSkeleton().dump());
    game.game.Write("Data/Images/json/bar.skel", Testing::BarSkeleton().dump());
    // The same JSON text as in json/bar.skel, but with no "json" anywhere in the path, so it goes
    // to the binary reader and is refused.
    game.game.Write("Data/Images/text.skel", Testing::BarSkeleton().dump());
    game.game.Write("Data/Images/nopage.atlas", "gone.png\nsize: 40,8\nbar\n  bounds: 0,0,40,8\n");
    // Sparse: judged by their size, never read.
    game.game.WriteSparse("Data/Images/huge.json", "{", std::uint64_t{40} << 30);
    // 16 × 1048576 + 1 = 16777217 bytes, the smallest size past the limit.
    game.game.WriteSparse("Data/Images/past.json", "{", (std::uint64_t{16} << 20) + 1);
    game.game.WriteSparse("Data/Images/past.atlas", "bar.png\n", (std::uint64_t{16} << 20) + 1);
    // Taken after the files are written, so that the cost of building them does not count as
    // growth during the loads.
    const std::int64_t peakBefore = Testing::PeakResidentKb();
    const struct {
        const char* name;
        const wchar_t* skeleton;
        const wchar_t* atlas;
        const wchar_t* animation;
        bool made;
        const char* error;  // the whole entry up to its location; empty: no error
    } rows[] = {
        {"made", L"bar.json", L"bar.atlas", L"swing", true, ""},
        {"binary skeleton", L"bar.skel", L"bar.atlas", L"swing", true, ""},
        {"json inside the file name", L"bar.json.txt", L"bar.atlas", L"swing", true, ""},
        {"json only in a folder name", L"json/bar.skel", L"bar.atlas", L"swing", true, ""},
        {"missing atlas", L"bar.json", L"x.atlas", L"swing", false, "filepath: /images/x.atlas does not exist\n"},
        {"missing skeleton", L"x.json", L"bar.atlas", L"swing", false, "filepath: /images/x.json does not exist\n"},
        {"atlas past its page", L"bar.json", L"wide.atlas", L"swing", false,
         "atlas: /images/wide.atlas could not be loaded: region bar: reaches past its page\n"},
        {"atlas bound of 2^31 - 1", L"bar.json", L"max.atlas", L"swing", false,
         "atlas: /images/max.atlas could not be loaded: region bar: reaches past its page\n"},
        {"a string where a number belongs", L"bad.json", L"bar.atlas", L"swing", false,
         "skeleton data: /images/bad.json could not be loaded: bone root: x is not a number\n"},
        {"a JSON text under a binary name", L"text.skel", L"bar.atlas", L"swing", false,
         "skeleton data: /images/text.skel could not be loaded: it holds JSON text, not a binary skeleton; a JSON "
         "export is read from a path that contains \"json\"\n"},
        {"a skeleton of 40 GB", L"huge.json", L"bar.atlas", L"swing", false,
         "file '/images/huge.json' refused: it holds 42949672960 bytes, past the 16 MiB a skeleton may be\n"},
        {"a skeleton just past 16 MiB", L"past.json", L"bar.atlas", L"swing", false,
         "file '/images/past.json' refused: it holds 16777217 bytes, past the 16 MiB a skeleton may be\n"},
        {"an atlas just past 16 MiB", L"bar.json", L"past.atlas", L"swing", false,
         "file '/images/past.atlas' refused: it holds 16777217 bytes, past the 16 MiB an atlas may be\n"},
        {"unknown animation", L"bar.json", L"bar.atlas", L"nope", false, "animation: nope does not exist\n"},
        {"empty animation", L"bar.json", L"bar.atlas", L"", false, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh capture for each row, so that a message from one row cannot satisfy or spoil the
        // next.
        const Errors errors;
        const auto spine = NSprite_Spine::Create(L"bar", row.skeleton, row.atlas, row.animation, false);
        EXPECT_EQ(spine != nullptr, row.made);
        // A row with an error demands exactly that one entry. A row without one demands an empty
        // channel, compared as raw text because Entries leaves out whatever has no location line.
        // The empty animation name is such a row: nothing is made and nothing is said.
        if (*row.error)
            EXPECT_EQ(errors.Entries(), std::vector<std::string>{row.error}) << errors.text.str();
        else
            EXPECT_EQ(errors.text.str(), "");
        if (!spine)
            continue;
        EXPECT_EQ(spine->getNType(), NType::extern_spine_cg);
        // Create only returns the object; putting it under the root is left to the caller.
        EXPECT_TRUE(RootChildren().empty());
        EXPECT_EQ(spine->GetAppliedAnimation(), L"swing");
        // Posed for the first draw: the bar's bone has its world transform, y down.
        EXPECT_FLOAT_EQ(spine->GetSkeleton()->bones[0].d, -1.0f);
    }
    // The peak never falls, so the difference is what the loads added at their highest point. The
    // bound is 64 MiB: enough for the small files that are loaded, far too little for the 40 GB
    // one.
    EXPECT_LT(Testing::PeakResidentKb() - peakBefore, 64 * 1024) << "a refused file was read";

    // A page image that does not load, or whose name climbs out of the game: the object is made
    // and adds no message of its own.
    game.game.Write("Data/Images/climb.atlas", "../../../bar.png\nsize: 40,8\nbar\n  bounds: 0,0,40,8\n");
    for (const wchar_t* atlas : {L"nopage.atlas", L"climb.atlas"}) {
        const Errors errors;
        const auto spine = NSprite_Spine::Create(L"bar", L"bar.json", atlas, L"swing", false);
        ASSERT_TRUE(spine);
        EXPECT_FALSE(errors.Entries().empty());
        // rfind from position 0 can match only at the very start, so this rejects entries that
        // open with one of the four prefixes Create uses in the table above, and lets messages
        // from the image loading pass.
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
    // The second 100 ms add to the first. A restart would have set the time back instead of
    // reaching idle_time + 0.1 s.
    EXPECT_NEAR(spine->GetAnimationState()->getCurrent(0)->getTrackTime(), idle_time + 0.1f, 1e-4);

    // A cross-fade of 250 ms: halfway after 125 ms, done after 250.
    Named(*spine)._state_name = L"walk";
    Named(*spine)._transition_ms = 250;
    // This step only takes up the new name; its 16 ms do not count towards the fade. After 125 ms
    // more the angle is 0 + (40 - 0) × 125 / 250 = 20 degrees, where counting them would give
    // about 22.6.
    Step(*spine, 16);
    EXPECT_EQ(Playing(*spine), "walk");
    Step(*spine, 125);
    EXPECT_NEAR(Rotation(*spine), 20.0f, 1e-3);
    Step(*spine, 125);
    EXPECT_NEAR(Rotation(*spine), 40.0f, 1e-3);

    // Without a transition time it switches at once.
    Named(*spine)._state_name = L"idle";
    Named(*spine)._transition_ms = 0;
    // With a transition time of 0 this one step already shows the 0 degrees of "idle", with
    // nothing left of the 40 of "walk".
    Step(*spine, 16);
    EXPECT_EQ(Playing(*spine), "idle");
    EXPECT_NEAR(Rotation(*spine), 0.0f, 1e-3);

    // Paused: the pose stays and a new name waits for the resume.
    Named(*spine)._state_name = L"swing";
    spine->GetState(NStateGetMethod::PUSH).GetComponent<CPlayable>().SetPlayState(PlayState::paused);
    // The two steps make a full second, enough for "swing" to reach 90 degrees if the pause let it
    // through.
    Step(*spine, 500);
    Step(*spine, 500);
    EXPECT_EQ(spine->GetAppliedAnimation(), L"idle");
    EXPECT_NEAR(Rotation(*spine), 0.0f, 1e-3);
    spine->GetState(NStateGetMethod::PUSH).GetComponent<CPlayable>().SetPlayState(PlayState::playing);
    // The first step after the resume starts "swing" at its beginning, with none of the paused
    // second made up. The next 500 ms then give 90 × 0.5 = 45 degrees; counting these 16 ms would
    // give about 46.4.
    Step(*spine, 16);
    EXPECT_EQ(spine->GetAppliedAnimation(), L"swing");
    Step(*spine, 500);
    EXPECT_NEAR(Rotation(*spine), 45.0f, 1e-3);

    // An unknown name is logged and the record shows the playing one again.
    const Errors errors;
    Named(*spine)._state_name = L"nope";
    Step(*spine, 16);
    // One entry for the one update, and the animation that was running goes on.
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
    // The save walks the objects under the root, so the sprite has to be attached first.
    ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(spine));
    Step(*spine, 250);
    pugi::xml_document doc;
    ASSERT_TRUE(CObjMgr::GetInstance().SaveToData(doc.append_child("save")));
    // Searches the whole saved tree by node name, so the test does not depend on how deep the
    // object's node lies.
    const pugi::xml_node properties = doc.find_node([](const pugi::xml_node& node) {
        return std::string(node.name()) == "properties";
    });
    ASSERT_TRUE(properties);
    EXPECT_STREQ(properties.attribute("filepath_skeleton").as_string(), "/images/bar.json");
    EXPECT_STREQ(properties.attribute("filepath_atlas").as_string(), "/images/bar.atlas");
    EXPECT_STREQ(properties.attribute("animation_state_name").as_string(), "swing");

    // Empties the root, so that the single child found after loading can only be the restored one.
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
    // The node is a handle into the document, so these edits change what the next load reads. The
    // short names must come out resolved again, just as in Create.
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

// A white region whose slot colour the animation "pose" keys, and a green mesh weighted between the
// arm and its tip whose tip weights a deform key lifts; the arm's angle, the colour and the deform
// all go on bezier curves from 0 s to 1 s.
nlohmann::json FormsSkeleton()
{
    // A weighted vertex is a bone count, then bone index, x, y and weight for each bone. The tip
    // sits 30 along the arm, so both entries of a vertex name one point: 5 on the arm is -25 on
    // the tip. The deform has an x, y pair per weight. Its offset of 2 skips the first pair, so 12
    // is added to the tip weights of vertices 0 and 1 and nothing to the arm weight between them.
    // Vertex 0 rises by 0.5 × 12 = 6, vertex 1 by 0.75 × 12 = 9.
    return nlohmann::json::parse(R"({
      "skeleton": {"spine": "4.2.40"},
      "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "length": 30, "rotation": 20},
                {"name": "tip", "parent": "arm", "x": 30}],
      "slots": [{"name": "body", "bone": "root", "attachment": "body"},
                {"name": "flag", "bone": "arm", "attachment": "flag"}],
      "skins": [{"name": "default", "attachments": {
        "body": {"body": {"path": "white", "x": -20, "y": -10, "width": 24, "height": 16}},
        "flag": {"flag": {"type": "mesh", "path": "green", "hull": 4, "uvs": [0, 1, 1, 1, 1, 0, 0, 0],
                          "triangles": [0, 1, 2, 2, 3, 0],
                          "vertices": [2, 1, 5, -6, 0.5, 2, -25, -6, 0.5, 2, 1, 40, -6, 0.25, 2, 10, -6, 0.75,
                                       2, 1, 40, 6, 0.25, 2, 10, 6, 0.75, 2, 1, 5, 6, 0.5, 2, -25, 6, 0.5]}}}}],
      "animations": {"pose": {
        "bones": {"arm": {"rotate": [{"value": 0, "curve": [0.25, 0, 0.75, 60]}, {"time": 1, "value": 60}]}},
        "slots": {"body": {"rgba": [
          {"color": "FFFFFFFF", "curve": [0.2, 1, 0.8, 0.25, 0.2, 1, 0.8, 0.5, 0.2, 1, 0.8, 1, 0.2, 1, 0.8, 1]},
          {"time": 1, "color": "4080FFFF"}]}},
        "attachments": {"default": {"flag": {"flag": {"deform": [
          {"curve": [0.25, 0, 0.75, 1]}, {"time": 1, "offset": 2, "vertices": [0, 12, 0, 0, 0, 12]}]}}}}
      }}
    })");
}

TEST(NSprite_SpineForms, TheJsonAndBinaryFormsOfASkeletonDrawTheSamePixels)
{
    zav::Test::GlContext gl;
    ASSERT_TRUE(gl.valid()) << gl.error();
    Testing::ScriptHost host;
    const Testing::Rgba white{255, 255, 255, 255}, green{0, 255, 0, 255};
    // The left half is white and the right half green, matching the two 16 × 16 regions of the
    // atlas.
    host.WriteFile("Data/Images/parts.png", Testing::PngBytes(32, 16, [&](int x, int) { return x < 16 ? white : green; }));
    host.WriteFile("Data/Images/parts.atlas", "parts.png\nsize: 32,16\nwhite\n  bounds: 0,0,16,16\ngreen\n  bounds: 16,0,16,16\n");
    host.WriteFile("Data/Images/hero.json", FormsSkeleton().dump());
    host.WriteFile("Data/Images/hero.skel", Spine::Testing::SkeletonBinaryWriter::Write(FormsSkeleton()));
    ASSERT_TRUE(host.Start("// lines come from the test\n"));
    const Testing::HostRenderers renderers({160, 120});
    ASSERT_TRUE(renderers.valid());
    host.Step();
    // The frame before any skeleton exists, against which the drawn pixels are counted.
    const Image::Image2D empty = renderers.Frame();

    // Each replaces the one before under the same name, at 0.4 s of "pose": between its keys.
    const auto drawn = [&](const wchar_t* skeleton) {
        EXPECT_EQ(host.RunFetched(std::wstring(L"spine_cg hero ") + skeleton + L" parts.atlas 80 60 0 pose"),
                  CommandResult::success)
            << host.Log();
        // Between the keys the curves decide the angle, the colour and the deform, so a curve read
        // differently from one form shows up in the pixels. At 0 s or 1 s the key values alone
        // would match.
        host.Steps(4, 100);
        return renderers.Frame();
    };
    const Image::Image2D json = drawn(L"hero.json");
    const Image::Image2D binary = drawn(L"hero.skel");

    // The loop reads both frames at the same coordinates, so their sizes must agree first.
    ASSERT_EQ(json.size(), binary.size());
    int shown = 0, greens = 0, differing = 0;
    std::string first;
    for (int y = 0; y < json.size().y; ++y)
        for (int x = 0; x < json.size().x; ++x) {
            const std::uint8_t *a = json.pixel(x, y), *b = binary.pixel(x, y), *e = empty.pixel(x, y);
            shown += !std::equal(a, a + 4, e);
            // Counts the mesh alone: the body's colour has blue at FF in both its keys, so it
            // cannot pass the limit on blue.
            greens += a[0] < 80 && a[1] > 150 && a[2] < 80;
            // The post-increment counts every differing pixel but records only the first, for the
            // failure message.
            if (!std::equal(a, a + 4, b) && differing++ == 0)
                first = testing::PrintToString(std::vector<int>{x, y, a[0], a[1], a[2], b[0], b[1], b[2]});
        }
    // The JSON form shows the skeleton, its mesh among it.
    EXPECT_GT(shown, 300);
    EXPECT_GT(greens, 100);
    EXPECT_EQ(differing, 0) << "first at x, y, JSON rgb, binary rgb " << first;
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
    // Starts after the table, so its one entry belongs to mode 7. A value outside the four falls
    // back to plain alpha blending and is logged with its number.
    const Errors errors;
    EXPECT_EQ(to_zav_blendmode(static_cast<Spine::BlendMode>(7)), BlendMode::BlendAlpha());
    EXPECT_EQ(errors.Entries(), std::vector<std::string>{"to_zav_blendmode unhandled: 7\n"});
}

}  // namespace
}  // namespace zav
