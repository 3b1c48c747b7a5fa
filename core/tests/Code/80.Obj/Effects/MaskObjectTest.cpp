// The mask object: how it is made from its mask and overlay, what it draws of its own (only the
// overlay), that an animated mask plays on under an overlay, and how it comes back from a save.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <pugixml.hpp>

#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Effects/Mask/NMask.h"
#include "Code/81.Components/Mask.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/Transform.h"
#include "Code/87.CmdHandlers/CmdHandlerEntitiesHost.h"
#include "Code/87.CmdHandlers/Effects/EffectsHost.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"

namespace zav {
namespace {

using Testing::EffectsHost;
using Testing::EntitiesHost;
using Testing::ExpectRgba;

void WriteMaskImages(EntitiesHost& host)
{
    host.WriteImage("hole.png", 32, 32, {255, 255, 255, 255});
    host.WriteImage("frame.png", 32, 32, {0, 0, 255, 255});
    host.WriteImage("wide.png", 48, 32, {0, 0, 255, 255});
    host.WriteImage("a.png", 32, 32, {255, 255, 255, 255});
    host.WriteImage("b.png", 32, 32, {255, 255, 255, 128});
}

// Runs first in the program: its host has no GL context.
TEST(MaskObject, IsMadeFromItsMaskAndAnOverlayOfTheSameSize)
{
    EntitiesHost host;
    WriteMaskImages(host);
    ASSERT_TRUE(host.StartEmpty());

    const std::shared_ptr<NMask> mask = NMask::Create(L"m", L"hole.png", L"");
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->getNType(), NType::mask);
    EXPECT_EQ(mask->GetMaskName(), L"hole.png");
    EXPECT_TRUE(mask->GetOverlayName().empty());
    sMask& record = mask->GetState();
    EXPECT_EQ(record.GetComponent<CRenderable>()._camera_relationship, CameraRelationship::view_2d);
    EXPECT_EQ(record.GetComponent<CSpriteAnimationCtrl>().getAnimationName(), L"hole.png");

    const std::shared_ptr<NMask> framed = NMask::Create(L"f", L"hole.png", L"frame.png");
    ASSERT_TRUE(framed);
    EXPECT_EQ(framed->GetOverlayName(), L"frame.png");
    // Between draws the record holds the mask: that is what masked objects read.
    EXPECT_EQ(framed->GetState().GetComponent<CSpriteAnimationCtrl>().getAnimationName(), L"hole.png");

    struct Case {
        const wchar_t* mask;
        const wchar_t* overlay;
        const char* error;
    };
    const Case cases[] = {
        {L"hole.png", L"x.png", "could not load from: 'x.png'"},
        {L"x.png", L"", "could not load from: 'x.png'"},
        {L"hole.png", L"wide.png", "could not load from: 'hole.png'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        host.ClearLog();
        EXPECT_FALSE(NMask::Create(L"bad", c.mask, c.overlay));
        EXPECT_EQ(host.LogCount(std::string("(error) ") + c.error), 1) << host.Log();
    }
}

TEST(MaskObject, DrawsOnlyItsOverlayAndAnAnimatedMaskPlaysOnUnderIt)
{
    EffectsHost host;
    WriteMaskImages(host);
    ASSERT_TRUE(host.StartDrawing());
    host.Draw();
    const glm::ivec4 background = host.Pixel(100, 100);

    ASSERT_EQ(host.RunFetched(L"mask plain hole.png 0 0 0"), CommandResult::success);
    host.Sys().animationRes.getCurValMod().el[L"blink"] =
        SysVars::AnimRes{0, {L"1", L"a.png", L"100", L"b.png", L"100"}, {L"a.png", L"b.png"}, 0};
    ASSERT_EQ(host.RunFetched(L"mask framed blink 40 0 0 frame.png"), CommandResult::success);
    host.Step();
    host.Draw();
    host.SaveFrame("mask_overlay", 0, 0, 80, 32);
    ExpectRgba(host.Pixel(16, 16), background);
    ExpectRgba(host.Pixel(56, 16), {0, 0, 255, 255});

    const auto framed = std::dynamic_pointer_cast<NMask>(EffectsHost::Obj(L"framed"));
    ASSERT_TRUE(framed);
    const auto frame = [&framed] { return framed->GetState().GetComponent<CSpriteAnimationCtrl>().GetData().frame_idx; };
    EXPECT_EQ(frame(), 0);
    for (int i = 0; i != 15; ++i) {
        host.Step(10.0);
        host.Draw();
    }
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(framed->GetState().GetComponent<CSpriteAnimationCtrl>().getAnimationName(), L"blink");
}

TEST(MaskObject, ComesBackFromASaveAndItsTargetsFindItByName)
{
    EffectsHost host;
    WriteMaskImages(host);
    host.WriteImage("red.png", 64, 64, {255, 0, 0, 255});
    host.WritePng("left.png", 32, 32, [](int x, int) {
        return Testing::Rgba{255, 255, 255, static_cast<std::uint8_t>(x < 16 ? 255 : 0)};
    });
    ASSERT_TRUE(host.StartDrawing());
    host.Draw();
    const glm::ivec4 background = host.Pixel(200, 200);
    ASSERT_EQ(host.RunFetched(L"mask m left.png 16 16 0"), CommandResult::success);
    ASSERT_EQ(host.RunFetched(L"cg s red.png 0 0 0"), CommandResult::success);
    ASSERT_EQ(host.Run(L"applyMask s m"), CommandResult::success);

    const auto mask = std::dynamic_pointer_cast<NMask>(EffectsHost::Obj(L"m"));
    ASSERT_TRUE(mask);
    pugi::xml_document doc;
    pugi::xml_node obj = doc.append_child("obj");
    ASSERT_TRUE(mask->SaveObjToData(obj));
    EXPECT_STREQ(obj.child("properties").attribute("mask_filepath_or_anim_name").value(), "left.png");

    // The target keeps only the name, as after a load; the old mask goes.
    mask->Destroy();
    host.Step();
    CMask& binding = EffectsHost::Obj(L"s")->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CMask>();
    binding._mask_obj.reset();
    binding.mask_name = L"m";
    const std::shared_ptr<NMask> restored = NMask::CreateFromData(obj);
    ASSERT_TRUE(restored);
    const CoreMath::Vector3f placed = mask->GetState().GetComponent<CTransform>().getZavPositionXYR_atCreateOrigin();
    EXPECT_EQ(restored->GetState().GetComponent<CTransform>().getZavPositionXYR_atCreateOrigin(), placed);
    ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(restored));
    host.Step();
    host.Draw();
    host.SaveFrame("masked_object", 0, 0, 64, 64);
    ExpectRgba(host.Pixel(20, 30), {255, 0, 0, 255});
    ExpectRgba(host.Pixel(40, 30), background);
    ExpectRgba(host.Pixel(5, 5), background);
}

}  // namespace
}  // namespace zav
