// The sprite and glyph programs' masks from a target's mask component: finding the mask object,
// placing its picture over the target through the camera, and when the target is drawn unmasked or
// not at all.
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "ShaderPixels.h"
#include "Code/80.Obj/00/StateObj.h"
#include "Code/81.Components/Buffers/BufferMgr.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Mask.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/RenderMgr/RenderBuffer.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/Glyph.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00_SpriteAnimationImpl.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_GlyphImpl.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Support/ReportCapture.h"
#include "Support/GlContext.h"
#include "Support/LineTrackFixture.h"
#include "Support/RenderHost.h"
#include "Support/ScopedStreamLoadMgr.h"
#include "Support/TempGameDir.h"

namespace zav {
namespace {

using Testing::ReportCapture;
using Testing::RenderHost;

constexpr int Side = 8;
constexpr glm::ivec4 Red(255, 0, 0, 255);
constexpr glm::ivec4 ClearWhite(255, 255, 255, 0);
constexpr const char* UnresolvedCheck = "FAILED CHECK: result.is_valid_search && result.foundEntity";

class sMaskObj : public NState_Abstract {
public:
    sMaskObj()
    {
        AddComponent<CTransform>();
        AddComponent<CColour>();
        AddComponent<CSpriteAnimationCtrl>();
    }
};

// A mask object (kind mask) showing a picture.
class MaskObj : public StateObj<sMaskObj> {
public:
    explicit MaskObj(const std::wstring& name) : StateObj<sMaskObj>(NType::mask, name) {}
};

class sMaskedSprite : public NState_Abstract {
public:
    sMaskedSprite()
    {
        AddComponent<CTransform>();
        AddComponent<CMask>();
    }
};

class MaskedSprite : public StateObj<sMaskedSprite> {
public:
    explicit MaskedSprite(const std::wstring& name, NType type = NType::cg) : StateObj<sMaskedSprite>(type, name) {}
};

// An 8 x 8 render size; the target is an opaque red 8 x 8 sprite at the origin, drawn over blue with
// the overwrite blend. The mask picture is 4 x 8 with alpha 128 everywhere.
class MaskComponent : public Test::GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        host.emplace(CoreMath::Vector2i{Side, Side});
        lines.emplace();
        CObjMgr::Create();
        CBufferMgr::Create();
        loader.emplace(game.WPath(), write.WPath());
        ASSERT_TRUE(loader->Initialised());
        CTextureMgr::Create();
        red = std::make_unique<Gfx::Texture2D>(zav::Test::MakeSolidTexture({255, 0, 0, 255}));
        program.emplace();

        // The picture is found in the texture cache under the name the mask object loads.
        picture = std::make_shared<Texture>();
        std::vector<zav::Test::Rgba> pixels(4 * Side, zav::Test::Rgba{0, 0, 0, 128});
        picture->loadFromData(zav::Test::RgbaImage({4, Side}, pixels));
        CTextureMgr::GetInstance().GetPool().pool[EvalZavPath(L"Images/", L"mask.png").GetFilepathFromTop()] = {
            picture, StreamLifetime::temporary};

        sprite = std::make_shared<MaskedSprite>(L"hero");
        ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(sprite));
        mask_obj = AddMaskObj(L"m");
    }

    void TearDown() override
    {
        sprite.reset();
        mask_obj.reset();
        program.reset();
        red.reset();
        CTextureMgr::Destroy();
        picture.reset();
        loader.reset();
        CBufferMgr::Destroy();
        CObjMgr::Destroy();
        lines.reset();
        host.reset();
        GlTest::TearDown();
    }

    std::shared_ptr<MaskObj> AddMaskObj(const std::wstring& name)
    {
        auto obj = std::make_shared<MaskObj>(name);
        EXPECT_TRUE(obj->GetState().GetComponent<CSpriteAnimationCtrl>().loadTextureFromFile(L"mask.png"));
        EXPECT_TRUE(CObjMgr::GetInstance().AddToEntities(obj));
        return obj;
    }

    CMask& Mask() { return sprite->GetState().GetComponent<CMask>(); }

    // set_mask_variables for the 8 x 8 frame and, when it answers true, the draw.
    bool Draw(int frame_width = Side, int frame_height = Side)
    {
        RenderBuffer& target = *host->Render().GetBufferMain();
        target.BindAndClear(CoreMath::Colour(0, 0, 255, 255));
        CRenderMgr::ApplyBlendMode(BlendMode::BlendNone());
        host->Render().ApplyDepthMode(0);
        const bool draw = program->set_mask_variables(*sprite, frame_width, frame_height, Mask());
        if (draw) {
            const glm::mat4 matrix = host->Camera().GetTransformationProjectionMatrix(
                sprite->GetState().GetComponent<CTransform>(), CameraRelationship::camera_default);
            program->setTransformationProjectionMatrix(glm::scale(matrix, glm::vec3(Side, Side, 1.0f)));
            program->bindTextureFirst(*red).bindTextureNext(*red).setTimePassedFraction(0.0f);
            program->draw(*CBufferMgr::GetInstance().GetSharedQuadMesh());
        }
        CRenderMgr::ApplyBlendMode(BlendMode::BlendAlpha());
        return draw;
    }

    // Columns in [inside_from, inside_to) show `inside`, the others `outside`, on every row.
    void ExpectColumns(int inside_from, int inside_to, const glm::ivec4& inside, const glm::ivec4& outside)
    {
        RenderBuffer& target = *host->Render().GetBufferMain();
        for (int y = 0; y != Side; ++y)
            for (int x = 0; x != Side; ++x) {
                const glm::ivec4 expected = x >= inside_from && x < inside_to ? inside : outside;
                const glm::ivec4 pixel = RenderHost::TargetPixel(target, x, y);
                for (int channel = 0; channel != 4; ++channel)
                    EXPECT_NEAR(pixel[channel], expected[channel], 2)
                        << "pixel (" << x << ", " << y << ") channel " << channel;
            }
    }

    void ExpectUnmasked() { ExpectColumns(0, Side, Red, Red); }

    std::optional<RenderHost> host;
    std::optional<Testing::LineTrackFixture> lines;
    Testing::TempGameDir game, write;
    std::optional<Testing::ScopedStreamLoadMgr> loader;
    std::unique_ptr<Gfx::Texture2D> red;
    std::optional<NShader_SpriteAnimationImpl> program;
    std::shared_ptr<Texture> picture;
    std::shared_ptr<MaskedSprite> sprite;
    std::shared_ptr<MaskObj> mask_obj;
};

TEST_F(MaskComponent, TheMaskObjectsPictureCutsTheSpriteWhereItLies)
{
    struct Case {
        const char* name;
        int32_t apply_type;
        float mask_colour_alpha;
        float mask_x;
        int inside_from, inside_to;
        glm::ivec4 inside, outside;
    } cases[] = {
        {"multiply", 0, 255.0f, 0.0f, 0, 4, {255, 0, 0, 128}, ClearWhite},
        {"multiply follows the mask object", 0, 255.0f, 4.0f, 4, 8, {255, 0, 0, 128}, ClearWhite},
        {"multiply, half-transparent mask object", 0, 127.5f, 0.0f, 0, 4, {255, 0, 0, 64}, ClearWhite},
        {"inverse leaves the outside as it was", 1, 255.0f, 0.0f, 0, 4, {255, 0, 0, 127}, Red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mask_obj->GetState().GetComponent<CTransform>().SetXY(c.mask_x, 0.0f);
        mask_obj->GetState().GetComponent<CColour>().SetAlpha(c.mask_colour_alpha);
        Mask().mask_name = L"m";
        Mask().apply_type = c.apply_type;
        Mask()._mask_obj.reset();
        ReportCapture checks;
        ASSERT_TRUE(Draw());
        EXPECT_EQ(Mask()._mask_obj, mask_obj) << "the found mask object is kept";
        ExpectColumns(c.inside_from, c.inside_to, c.inside, c.outside);
        EXPECT_EQ(checks.Checks(), 0) << checks.Text();
    }
}

TEST_F(MaskComponent, AMaskNameWithoutAMaskObjectHidesTheSpriteAfterTheCheck)
{
    auto other_kind = std::make_shared<MaskedSprite>(L"not_a_mask");
    ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(other_kind));
    struct Case {
        const char* label;
        std::wstring name;
    } cases[] = {{"no object of the name", L"nobody"}, {"an object of another kind", L"not_a_mask"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Mask().mask_name = c.name;
        ReportCapture checks;
        EXPECT_FALSE(Draw());
        EXPECT_EQ(checks.Count(UnresolvedCheck), 1) << checks.Text();
        EXPECT_FALSE(Mask()._mask_obj);
        EXPECT_EQ(Mask().mask_name, c.name) << "the name stays for a later mask object";
    }

    // A mask object that comes later under the name is found.
    Mask().mask_name = L"late";
    const auto late = AddMaskObj(L"late");
    ReportCapture checks;
    EXPECT_TRUE(Draw());
    EXPECT_EQ(Mask()._mask_obj, late);
    ExpectColumns(0, 4, {255, 0, 0, 128}, ClearWhite);
    EXPECT_EQ(checks.Checks(), 0) << checks.Text();
}

TEST_F(MaskComponent, WhenTheSpriteDrawsUnmaskedOrNotAtAll)
{
    struct Case {
        const char* name;
        std::wstring mask_name;
        int32_t apply_type;
        float mask_scale;
        int frame_side;
        bool drawn;
    } cases[] = {
        {"no mask", L"", 0, 1.0f, Side, true},
        {"a frame of no size", L"m", 0, 1.0f, 0, true},
        {"a multiply mask scaled to 0 %", L"m", 0, 0.0f, Side, false},
        // a flat mask matrix has no inverse: nothing is cut
        {"an inverse mask scaled to 0 %", L"m", 1, 0.0f, Side, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mask_obj->GetState().GetComponent<CTransform>().SetScale(c.mask_scale, c.mask_scale, 1.0f);
        Mask().mask_name = c.mask_name;
        Mask().apply_type = c.apply_type;
        Mask()._mask_obj.reset();
        ReportCapture checks;
        EXPECT_EQ(Draw(c.frame_side, c.frame_side), c.drawn);
        if (c.drawn)
            ExpectUnmasked();
        EXPECT_EQ(checks.Checks(), 0) << checks.Text();
    }
}

TEST_F(MaskComponent, AMaskObjectThatStoppedRunningIsDroppedAndTheSpriteDrawsUnmasked)
{
    ASSERT_TRUE(Mask().ApplyMask(mask_obj, 0));
    ASSERT_TRUE(Draw());
    ExpectColumns(0, 4, {255, 0, 0, 128}, ClearWhite);

    mask_obj->Destroy();
    ASSERT_NE(mask_obj->GetRunState(), NRunState::running);
    ReportCapture checks;
    EXPECT_TRUE(Draw());
    ExpectUnmasked();
    EXPECT_FALSE(Mask()._mask_obj);
    EXPECT_TRUE(Mask().mask_name.empty());
    // and stays unmasked without looking for it again
    EXPECT_TRUE(Draw());
    ExpectUnmasked();
    EXPECT_EQ(checks.Checks(), 0) << checks.Text();
}

// The glyph's own matrix places it; its size is its texture's pixels times its texture coordinates.
TEST_F(MaskComponent, AGlyphIsMaskedWhereItsMatrixPlacesIt)
{
    Glyph glyph;
    glyph.hasBitmap = 1;
    glyph.texture = std::make_unique<Texture>();
    glyph.texture->loadFromData(zav::Test::RgbaImage({Side, Side}, std::vector<zav::Test::Rgba>(Side * Side, {255, 0, 0, 255})));
    glyph.textureCoords = {0.0f, 0.0f, 1.0f, 1.0f};
    // glyph pixels (0 to 8, v upwards) onto clip space (-1 to 1), as the clip-space quad is drawn
    const glm::mat4 matrix = glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(-1.0f, -1.0f, 0.0f)),
                                        glm::vec3(2.0f / Side, 2.0f / Side, 1.0f));
    NShader_GlyphImpl glyph_program;
    const Gfx::Mesh quad = zav::Test::ClipSpaceQuad();
    ASSERT_TRUE(Mask().ApplyMask(mask_obj, 0));

    RenderBuffer& target = *host->Render().GetBufferMain();
    target.BindAndClear(CoreMath::Colour(0, 0, 255, 255));
    CRenderMgr::ApplyBlendMode(BlendMode::BlendNone());
    ReportCapture checks;
    // made before the mask is bound: making a texture binds it to the active unit
    Gfx::Texture2D& coverage = *glyph.texture->getGLTexture();
    ASSERT_TRUE(glyph_program.set_mask_variables(glyph, matrix, Mask()));
    glyph_program.bindFontTexture(coverage).setColour0Stop(1.0f);
    glyph_program.setColour({1.0f, 0.0f, 0.0f, 1.0f});
    glyph_program.draw(quad);
    CRenderMgr::ApplyBlendMode(BlendMode::BlendAlpha());
    ExpectColumns(0, 4, {255, 0, 0, 128}, ClearWhite);
    EXPECT_EQ(checks.Checks(), 0) << checks.Text();

    // the same rules as the sprite's: a missing name hides it, a stopped mask object is dropped
    Mask().ApplyMask(nullptr, 0);
    Mask().mask_name = L"nobody";
    EXPECT_FALSE(glyph_program.set_mask_variables(glyph, matrix, Mask()));
    EXPECT_EQ(checks.Count(UnresolvedCheck), 1);
    ASSERT_TRUE(Mask().ApplyMask(mask_obj, 0));
    mask_obj->Destroy();
    EXPECT_TRUE(glyph_program.set_mask_variables(glyph, matrix, Mask()));
    EXPECT_FALSE(Mask()._mask_obj);
}

}  // namespace
}  // namespace zav
