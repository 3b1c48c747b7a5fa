// The skeletal sprite as drawn: where its triangles land as it animates, turned atlas regions,
// blending and the two-colour tint.
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/80.Obj/00/NRoot.h"
#include "Code/80.Obj/Sprite/Extern_Spine/NSprite_Spine.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "SpineFiles.h"
#include "Support/GlContext.h"
#include "Support/GlmExpect.h"
#include "Support/RenderScene.h"
#include "Support/ScopedStreamLoadMgr.h"
#include "Support/TempGameDir.h"

namespace zav {
namespace {

using Testing::Rgba;

// Renders skeletal sprites into a 64 x 64 scene and compares single pixels with expected colours.
// The fixture sets up the GL context, scene, core variables, loader and texture manager, then
// writes the shared bar files. Tests may add their own atlas, image or skeleton files; Show then
// creates the sprite, places it in the middle and makes it the root's sole child, and Frame draws
// it. Clear empties the root, so a test that needs the background colour calls it before Show.
class NSprite_SpineDrawTest : public Test::GlTest {
protected:
    void SetUp() override
    {
        zav::Test::GlTest::SetUp();
        scene.emplace(CoreMath::Vector2i(64, 64));
        CoreHelper::CoreVars().core_thread_id = std::this_thread::get_id();
        CoreHelper::CoreVars().gameplaymode = true;
        loader.emplace(game.WPath(), write.WPath());
        ASSERT_TRUE(loader->Initialised());
        CTextureMgr::Create();
        Testing::WriteBar(game);
    }
    void TearDown() override
    {
        // The root releases its sprites first, while the texture manager, loader and GL context
        // still exist.
        Children().GetChildrenMod().clear();
        CTextureMgr::Destroy();
        loader.reset();
        scene.reset();
        zav::Test::GlTest::TearDown();
    }

    // Gives the child list in the root's pushed state, which is the one that Show, Clear and
    // TearDown edit.
    CNode& Children() const
    {
        return scene->host.Ents().pRoot->GetState(NStateGetMethod::PUSH).GetComponent<CNode>();
    }
    // Made, placed at (32, 32) and shown alone.
    std::shared_ptr<NSprite_Spine> Show(const wchar_t* skeleton, const wchar_t* atlas, const wchar_t* animation)
    {
        auto spine = NSprite_Spine::Create(L"spine", skeleton, atlas, animation, false);
        // A failed creation is passed on as null, leaving the root as it was; callers assert on
        // it.
        if (!spine)
            return nullptr;
        spine->GetState(NStateGetMethod::PUSH).GetComponent<CTransform>().SetXY(32, 32);
        // An update of 0 ms lets no time pass, so the animation stands at its start when the frame
        // is drawn.
        spine->UpdateObj(0);
        Children().GetChildrenMod().clear();
        EXPECT_TRUE(Children().AddChild(spine));
        return spine;
    }
    // Measures the background colour by drawing an empty root, so that no test has to assume its
    // value. It leaves the root empty.
    glm::ivec4 Clear()
    {
        Children().GetChildrenMod().clear();
        EXPECT_TRUE(scene->Frame());
        return scene->Pixel(0, 0);
    }

    Testing::TempGameDir game;
    Testing::TempGameDir write;
    std::optional<Testing::RenderScene> scene;
    std::optional<Testing::ScopedStreamLoadMgr> loader;
};

// Turns a four-byte colour into the integer vector that Pixel returns, channel for channel on the
// 0 to 255 scale.
glm::ivec4 Colour(const Rgba& rgba) { return {rgba[0], rgba[1], rgba[2], rgba[3]}; }

TEST_F(NSprite_SpineDrawTest, TheBarLiesAlongTheBoneAndSwingsUpAnticlockwise)
{
    // Taken before Show, since Clear would remove the sprite.
    const glm::ivec4 clear = Clear();
    const auto spine = Show(L"bar.json", L"bar.atlas", L"swing");
    ASSERT_TRUE(spine);
    ASSERT_TRUE(scene->Frame());
    // The bar runs right from (32, 32) and is 8 high, so it covers rows 28 to 35: row 29 lies in
    // its red upper half and row 35 in its blue lower half. Column 29 is left of the bone's start
    // and stays empty.
    Testing::ExpectNear(scene->Pixel(50, 29), Colour(Testing::kRed));
    Testing::ExpectNear(scene->Pixel(50, 35), Colour(Testing::kBlue));
    Testing::ExpectNear(scene->Pixel(29, 29), clear);

    // Ten steps of 100 ms play one second of the swing, each under a new frame id.
    for (int frame = 0; frame < 10; ++frame) {
        ++CoreHelper::CoreVars().core_update_frame_id;
        spine->UpdateObj(100);
    }
    ASSERT_TRUE(scene->Frame());
    // Upright after the anticlockwise turn, the bar has its former top, red, on the left of x = 32
    // and blue on the right. The place where it lay before must be empty again.
    Testing::ExpectNear(scene->Pixel(30, 14), Colour(Testing::kRed));
    Testing::ExpectNear(scene->Pixel(34, 14), Colour(Testing::kBlue));
    Testing::ExpectNear(scene->Pixel(50, 29), clear);
}

TEST_F(NSprite_SpineDrawTest, ARegionStoredTurnedDrawsLikeItsUprightTwin)
{
    // 24 × 16, a colour per quadrant. A region marked rotate: 90 is stored a quarter turn
    // anticlockwise (16 across, 24 down: its top row up the stored left edge), as the tool's packer
    // stores it; drawn upright it must show each quadrant where the twin does.
    const Rgba green{0, 255, 0, 255}, white{255, 255, 255, 255};
    // Maps a pixel of the 24 x 16 picture to its quadrant: red and green on top, blue and white
    // below.
    const auto upright = [&](int x, int y) {
        return y < 8 ? (x < 12 ? Testing::kRed : green) : (x < 12 ? Testing::kBlue : white);
    };
    game.Write("Data/Images/up.png", Testing::PngBytes(24, 16, upright));
    // The stored pixel (x, y) takes the upright pixel (23 - y, x). Stored (0, 23) is therefore the
    // upright (0, 0), red, and stored (0, 0) is the upright (23, 0), green.
    game.Write("Data/Images/turned.png", Testing::PngBytes(16, 24, [&](int x, int y) { return upright(23 - y, x); }));
    game.Write("Data/Images/up.atlas", "up.png\nsize: 24,16\nq\n  bounds: 0,0,24,16\n");
    // The page size is the stored 16 x 24, but the region's bounds keep the upright 24 x 16; the
    // rotate entry tells the two apart.
    game.Write("Data/Images/turned.atlas", "turned.png\nsize: 16,24\nq\n  bounds: 0,0,24,16\n  rotate: 90\n");
    nlohmann::json json = Testing::BarSkeleton("q");
    // With x at 0 the region is centred on the bone, so it covers columns 20 to 43 and rows 24 to
    // 39 of the frame. The four sample points lie well inside the quadrants that meet at (32, 32).
    json["skins"][0]["attachments"]["bar"]["bar"].update({{"x", 0}, {"width", 24}, {"height", 16}});
    game.Write("Data/Images/q.json", json.dump());
    // One skeleton and one set of expectations serve both atlases, so the upright run also proves
    // that the expected places are right.
    for (const wchar_t* atlas : {L"up.atlas", L"turned.atlas"}) {
        SCOPED_TRACE(testing::Message() << (atlas[0] == L'u' ? "upright" : "turned"));
        ASSERT_TRUE(Show(L"q.json", atlas, L"idle"));
        ASSERT_TRUE(scene->Frame());
        Testing::ExpectNear(scene->Pixel(26, 28), Colour(Testing::kRed));
        Testing::ExpectNear(scene->Pixel(38, 28), Colour(green));
        Testing::ExpectNear(scene->Pixel(26, 36), Colour(Testing::kBlue));
        Testing::ExpectNear(scene->Pixel(38, 36), Colour(white));
    }
}

TEST_F(NSprite_SpineDrawTest, AnAdditiveSlotAddsWhileNormalSlotsFollowTheObjectsBlendMode)
{
    // A red bar under a green one of the same place.
    game.Write("Data/Images/two.png", Testing::PngBytes(40, 16, [](int, int y) {
                   return y < 8 ? Testing::kRed : Rgba{0, 255, 0, 255};
               }));
    game.Write("Data/Images/two.atlas", "two.png\nsize: 40,16\nred\n  bounds: 0,0,40,8\ngreen\n  bounds: 0,8,40,8\n");
    // Green drawn normally replaces red. Adding gives (255, 0, 0) + (0, 255, 0) = (255, 255, 0),
    // whether the upper slot asks for it or a normal slot takes it from the object.
    const struct {
        const char* over;
        const wchar_t* object;
        glm::ivec4 expected;
    } rows[] = {
        {"normal", L"BlendAlpha", {0, 255, 0, 255}},
        {"additive", L"BlendAlpha", {255, 255, 0, 255}},
        {"normal", L"BlendAdd", {255, 255, 0, 255}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.over << " slot, object " << row.object);
        nlohmann::json json = Testing::BarSkeleton("red");
        // Slots are drawn in list order, so the one added at the end lies on top of the bar.
        json["slots"].push_back({{"name", "over"}, {"bone", "root"}, {"attachment", "green"}, {"blend", row.over}});
        json["skins"][0]["attachments"]["over"]["green"] = {{"x", 20}, {"width", 40}, {"height", 8}};
        game.Write("Data/Images/two.json", json.dump());
        // The same file name gets new content for each row, hence the release before Show reads it
        // again.
        CStreamLoadMgr::GetInstance().ReleaseUnused(true);
        const auto spine = Show(L"two.json", L"two.atlas", L"idle");
        ASSERT_TRUE(spine);
        // The preset is dereferenced at once, so a row may name only presets that FindBlendPreset
        // knows.
        spine->GetState(NStateGetMethod::PUSH).GetComponent<CRenderable>().blendMode = *FindBlendPreset(row.object);
        ASSERT_TRUE(scene->Frame());
        Testing::ExpectNear(scene->Pixel(50, 32), row.expected);
    }
}

TEST_F(NSprite_SpineDrawTest, ASlotsLightAndDarkColoursTintTheTextureWhiteAndBlack)
{
    // Each texel goes from the dark colour at 0 to the light colour at 1, channel by channel: the
    // bar's red (1, 0, 0) and blue (0, 0, 1) halves take the light's red or blue and the dark's
    // other two channels.
    const struct {
        const char* name;
        const char* light;
        const char* dark;       // the slot's setup dark colour, if it has one
        const wchar_t* animation;  // "tint" keys the dark colour 400000
        // For the light C0FFFFFF and dark 008040, the red half takes red from the light (C0 = 192)
        // and green and blue from the dark (80 = 128, 40 = 64). The blue half takes red and green
        // from the dark (0, 128) and blue from the light (255).
        glm::ivec4 red, blue;
    } rows[] = {
        {"light only", "C0FFFFFF", nullptr, L"idle", {192, 0, 0, 255}, {0, 0, 255, 255}},
        {"light and dark", "C0FFFFFF", "008040", L"idle", {192, 128, 64, 255}, {0, 128, 255, 255}},
        {"dark keyed by the animation", "FFFFFFFF", "000000", L"tint", {255, 0, 0, 255}, {64, 0, 255, 255}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        nlohmann::json json = Testing::BarSkeleton();
        json["slots"][0]["color"] = row.light;
        // A null leaves the key out of the skeleton; the first row then expects the same zeros
        // that a black dark colour would give.
        if (row.dark)
            json["slots"][0]["dark"] = row.dark;
        // The single key has no time and so applies from the start, which is where Show leaves the
        // animation. It is written for every row but played by the last one alone, where the dark
        // 400000 replaces the setup's 000000 and lifts the blue half's red channel to 64.
        json["animations"]["tint"] = {
            {"slots", {{"bar", {{"rgba2", {{{"light", "FFFFFFFF"}, {"dark", "400000"}}}}}}}}};
        game.Write("Data/Images/tinted.json", json.dump());
        // tinted.json is rewritten for each row too, so unused data is released before it is read
        // again.
        CStreamLoadMgr::GetInstance().ReleaseUnused(true);
        ASSERT_TRUE(Show(L"tinted.json", L"bar.atlas", row.animation));
        ASSERT_TRUE(scene->Frame());
        Testing::ExpectNear(scene->Pixel(50, 29), row.red);
        Testing::ExpectNear(scene->Pixel(50, 35), row.blue);
    }
}

TEST_F(NSprite_SpineDrawTest, AnObjectAtAlphaZeroOrWithoutItsPageImageDrawsNothing)
{
    // The atlas describes the same 40 x 8 region as a bar would need, but its page, gone.png, is
    // not written to the game directory.
    game.Write("Data/Images/nopage.atlas", "gone.png\nsize: 40,8\nbar\n  bounds: 0,0,40,8\n");
    // The second row keeps full alpha, so the missing page is the sole reason for an empty frame
    // there.
    const struct {
        const char* name;
        const wchar_t* atlas;
        float alpha;
    } rows[] = {{"alpha 0", L"bar.atlas", 0}, {"page image missing", L"nopage.atlas", 255}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const glm::ivec4 clear = Clear();
        const auto spine = Show(L"bar.json", row.atlas, L"idle");
        // The sprite must still be created without its page image; it is the drawing that comes
        // out empty.
        ASSERT_TRUE(spine);
        spine->GetState(NStateGetMethod::PUSH).GetComponent<CColour>().SetAlpha(row.alpha);
        ASSERT_TRUE(scene->Frame());
        // Both halves of the bar are sampled, each against the background measured at the top of
        // this row.
        Testing::ExpectNear(scene->Pixel(50, 29), clear);
        Testing::ExpectNear(scene->Pixel(50, 35), clear);
    }
}

TEST_F(NSprite_SpineDrawTest, ConstraintsClippingAndDeformShapeWhatIsDrawn)
{
    // Skeleton y up from the object's place (32, 32). The arm reaches by IK for the goal straight
    // above, so its bar stands upright (red on the left) and is clipped to 10 above the root; a
    // small "dot" follows the goal by a transform constraint; a mesh left of the root is moved 10
    // right by its deform key. The second skin only differs; the default one is shown.
    const nlohmann::json json = nlohmann::json::parse(R"({
      "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "length": 20},
                {"name": "goal", "parent": "root", "y": 20}, {"name": "follower", "parent": "root"}],
      "slots": [{"name": "dot", "bone": "follower", "attachment": "dot"},
                {"name": "mask", "bone": "root", "attachment": "mask"},
                {"name": "bar", "bone": "arm", "attachment": "bar"},
                {"name": "mesh", "bone": "root", "attachment": "mesh"}],
      "ik": [{"name": "reach", "bones": ["arm"], "target": "goal"}],
      "transform": [{"name": "follow", "bones": ["follower"], "target": "goal"}],
      "skins": [{"name": "default", "attachments": {
          "dot": {"dot": {"path": "bar", "width": 6, "height": 6}},
          "mask": {"mask": {"type": "clipping", "end": "bar", "vertexCount": 4,
                            "vertices": [-10, 0, 10, 0, 10, 10, -10, 10]}},
          "bar": {"bar": {"x": 20, "width": 40, "height": 8}},
          "mesh": {"mesh": {"type": "mesh", "path": "bar", "uvs": [0, 0, 1, 0, 1, 1, 0, 1],
                            "vertices": [-30, -2, -20, -2, -20, -10, -30, -10], "triangles": [0, 1, 2, 2, 3, 0]}}}},
        {"name": "alt", "attachments": {"bar": {"bar": {"x": 20, "width": 80, "height": 30}}}}],
      "animations": {"pose": {"attachments": {"default": {"mesh": {"mesh": {"deform": [
          {"vertices": [10, 0, 10, 0, 10, 0, 10, 0]}]}}}}}}
    })");
    // The clipping runs from the mask slot to the end of the bar slot. The dot comes before it and
    // the mesh after it, so both are drawn in full although they lie outside the clip's area.
    game.Write("Data/Images/shaped.json", json.dump());
    const glm::ivec4 clear = Clear();
    ASSERT_TRUE(Show(L"shaped.json", L"bar.atlas", L"pose"));
    ASSERT_TRUE(scene->Frame());
    // A skeleton point (x, y) lands at pixel (32 + x, 32 - y). The goal at (0, 20) gives (32, 12),
    // so the 6 x 6 dot covers rows 9 to 14, red in the upper half. The clip's heights 0 to 10
    // become rows 22 to 31. The mesh starts at columns 2 to 11, and its deform moves it to 12 to
    // 21, which is why column 17 is filled and column 7 is empty.
    const struct {
        int x, y;
        glm::ivec4 colour;
        const char* what;
    } pixels[] = {
        {30, 27, Colour(Testing::kRed), "the upright bar's left, inside the clip"},
        {34, 27, Colour(Testing::kBlue), "the upright bar's right, inside the clip"},
        {30, 15, clear, "the upright bar above the clip"},
        {45, 30, clear, "where the bar lies without the IK"},
        {32, 10, Colour(Testing::kRed), "the dot at the goal"},
        {17, 36, Colour(Testing::kRed), "the deformed mesh's top"},
        {17, 40, Colour(Testing::kBlue), "the deformed mesh's bottom"},
        {7, 36, clear, "where the mesh lies without its deform"},
    };
    for (const auto& pixel : pixels) {
        SCOPED_TRACE(pixel.what);
        Testing::ExpectNear(scene->Pixel(pixel.x, pixel.y), pixel.colour);
    }
}

}  // namespace
}  // namespace zav
