// The creating commands empty, bg and cg through command lines in the script host: what each reads,
// where it puts the object, how it waits for its image and how it replaces an older object.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/Sprite/Basic/NSprite.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "CmdHandlerEntitiesHost.h"

namespace zav {
namespace {

using Testing::EntitiesHost;

TEST(CmdHandlerEntities, EmptyIsPlacedOnItsLayerAndHiddenByItsZeroVariant)
{
    EntitiesHost host;
    ASSERT_TRUE(host.StartEmpty());
    const struct {
        const wchar_t* line;
        CommandResult result;
        const wchar_t* name;
        float alpha;
    } rows[] = {
        {L"empty obj 1 0 89", CommandResult::success, L"obj", 255.0f},
        {L"empty0 obj2 1 0 89", CommandResult::success, L"obj2", 0.0f},
        {L"empty obj3 a 0 89", CommandResult::error_invalid_input, L"obj3", -1.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << std::string(row.line, row.line + std::wcslen(row.line)));
        EXPECT_EQ(host.Run(row.line), row.result);
        const auto obj = EntitiesHost::Obj(row.name);
        if (row.alpha < 0.0f) {
            EXPECT_FALSE(obj);
            continue;
        }
        ASSERT_TRUE(obj);
        EXPECT_EQ(obj->getNType(), NType::empty);
        const CTransform& transform = EntitiesHost::Transform(*obj);
        EXPECT_FLOAT_EQ(transform.GetCreateOriginPos().x(), 1.0f);
        EXPECT_FLOAT_EQ(transform.GetCreateOriginPos().y(), 0.0f);
        EXPECT_FLOAT_EQ(transform.getZavPositionTLXYZ().z(), 8900.0f);
        EXPECT_FLOAT_EQ(EntitiesHost::Alpha(*obj), row.alpha);
    }
}

TEST(CmdHandlerEntities, BgReadsItsOptionalNumbersInOrderAndCoversTheRenderSize)
{
    EntitiesHost host;
    ASSERT_TRUE(host.StartEmpty());
    const struct {
        const wchar_t* line;
        bool centredOrigin;
        std::array<float, 2> point;  // the create-origin point
        float layer;
        CameraRelationship camera;
    } rows[] = {
        {L"bg back img.png", false, {0, 0}, 0, CameraRelationship::camera_default},
        {L"bg back img.png", true, {640, 360}, 0, CameraRelationship::camera_default},
        {L"bg back img.png 10.7 -3.9 2.5", false, {10, -3}, 2, CameraRelationship::camera_default},
        {L"bg back img.png on_camera", false, {0, 0}, 0, CameraRelationship::on_camera},
        {L"bg back img.png 100 on_camera", false, {100, 0}, 0, CameraRelationship::on_camera},
        {L"bg back img.png 10 20 3 on_camera", false, {10, 20}, 3, CameraRelationship::on_camera},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << std::string(row.line, row.line + std::wcslen(row.line)) << " centred "
                                        << row.centredOrigin);
        host.Main()->obj_create_origin.setCurVal(row.centredOrigin ? CoreMath::Vector3f(0.5f, 0.5f, 0.0f)
                                                                   : CoreMath::Vector3f(0.0f, 0.0f, 0.0f));
        ASSERT_EQ(host.RunFetched(row.line), CommandResult::success);
        const auto back = EntitiesHost::Obj(L"back");
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getNType(), NType::bg);
        const CTransform& transform = EntitiesHost::Transform(*back);
        EXPECT_EQ(transform.GetBounds(), CoreMath::Vector3f(1280, 720, 0));
        EXPECT_FLOAT_EQ(transform.GetCreateOriginPos().x(), row.point[0]);
        EXPECT_FLOAT_EQ(transform.GetCreateOriginPos().y(), row.point[1]);
        if (row.centredOrigin) {
            // The picture still covers the render area.
            EXPECT_FLOAT_EQ(transform.getZavPositionTLXYZ().x(), 0.0f);
            EXPECT_FLOAT_EQ(transform.getZavPositionTLXYZ().y(), 0.0f);
        }
        EXPECT_FLOAT_EQ(transform.GetR(), row.layer);
        EXPECT_EQ(EntitiesHost::Camera(*back), row.camera);
        EXPECT_FLOAT_EQ(EntitiesHost::Alpha(*back), 255.0f);
    }
}

TEST(CmdHandlerEntities, CgReadsItsNumbersAndCameraWord)
{
    EntitiesHost host;
    ASSERT_TRUE(host.StartEmpty());
    EXPECT_EQ(host.RunFetched(L"cg obj img.png 0 0 89 on_camera extra"), CommandResult::success);
    auto obj = EntitiesHost::Obj(L"obj");
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->getNType(), NType::cg);
    EXPECT_EQ(EntitiesHost::Transform(*obj).GetBounds(), CoreMath::Vector3f(100, 50, 0));
    EXPECT_FLOAT_EQ(EntitiesHost::Transform(*obj).GetR(), 89.0f);
    EXPECT_EQ(EntitiesHost::Camera(*obj), CameraRelationship::on_camera);

    EXPECT_EQ(host.Run(L"cg word img.png 0 0 top"), CommandResult::error_invalid_input);
    EXPECT_FALSE(EntitiesHost::Obj(L"word"));

    host.Main()->auto_on_camera.setCurVal(true);
    EXPECT_EQ(host.Run(L"cg follow img.png 5 6 1"), CommandResult::success);
    ASSERT_TRUE(EntitiesHost::Obj(L"follow"));
    EXPECT_EQ(EntitiesHost::Camera(*EntitiesHost::Obj(L"follow")), CameraRelationship::on_camera);
    host.Main()->auto_on_camera.setCurVal(false);

    EXPECT_EQ(host.Run(L"cg0 hidden img.png 5 6 1"), CommandResult::success);
    ASSERT_TRUE(EntitiesHost::Obj(L"hidden"));
    EXPECT_FLOAT_EQ(EntitiesHost::Alpha(*EntitiesHost::Obj(L"hidden")), 0.0f);
}

TEST(CmdHandlerEntities, ImagesComeFirstAndTheScriptWaitsForThem)
{
    EntitiesHost host;
    ASSERT_TRUE(host.StartEmpty());
    host.WriteImage("late.png", 8, 8);
    // Nothing exists before the image can be used.
    EXPECT_EQ(host.Run(L"bg back late.png"), CommandResult::async_resource_loading);
    EXPECT_FALSE(EntitiesHost::Obj(L"back"));
    EXPECT_EQ(host.RunFetched(L"bg back late.png"), CommandResult::success);
    ASSERT_TRUE(EntitiesHost::Obj(L"back"));
    // The bg holds the image: a cg of it goes through at once.
    EXPECT_EQ(host.Run(L"cg front late.png 0 0 1"), CommandResult::success);

    ASSERT_EQ(host.RunFetched(L"cg keep img.png 0 0 1"), CommandResult::success);
    const auto kept = EntitiesHost::Obj(L"keep");
    EXPECT_EQ(host.RunFetched(L"cg keep missing.png 0 0 1"), CommandResult::failure_error_handled);
    EXPECT_EQ(EntitiesHost::Obj(L"keep"), kept);
    EXPECT_FALSE(kept->IsTerminatedOrEnding());
}

TEST(CmdHandlerEntities, AScriptLineWaitsForItsImageAndRunsAgain)
{
    EntitiesHost host;
    host.WriteImage("slow.png", 8, 8);
    ASSERT_TRUE(host.Start("bg back slow.png\nwait 100000\n"));
    CoreHelper::CoreVars().viewport_size = CoreMath::Vector2i(1280, 720);
    bool waited = false;
    ASSERT_TRUE(host.StepUntil([&] {
        waited = waited || host.Main()->getParserState() == ParserState::WAIT_THREADED_RESOURCE_FETCH;
        return EntitiesHost::Obj(L"back") != nullptr;
    }));
    EXPECT_TRUE(waited);
}

TEST(CmdHandlerEntities, ASecondObjectOfTheNameReplacesTheFirstOnlyWhenItCanBeAdded)
{
    EntitiesHost host;
    ASSERT_TRUE(host.StartEmpty());
    ASSERT_EQ(host.RunFetched(L"cg obj img.png 0 0 1"), CommandResult::success);
    const auto first = EntitiesHost::Obj(L"obj");
    ASSERT_EQ(host.Run(L"cg obj img.png 10 0 1"), CommandResult::success);
    const auto second = EntitiesHost::Obj(L"obj");
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->IsTerminatedOrEnding());

    host.ClearLog();
    EXPECT_EQ(host.Run(L"bg obj img.png"), CommandResult::failure_error_handled);
    EXPECT_EQ(host.LogCount("name 'obj' already belongs to an object of another kind (cg, where bg is wanted); use "
                            "another name"),
              1);
    EXPECT_EQ(EntitiesHost::Obj(L"obj"), second);
    EXPECT_FALSE(second->IsTerminatedOrEnding());

    ASSERT_EQ(host.Run(L"cg hero2 img.png 0 0 1"), CommandResult::success);
    const auto hero = EntitiesHost::Obj(L"hero2");
    ASSERT_EQ(host.Run(L"globalvar hero2 = 1"), CommandResult::success);
    EXPECT_EQ(host.Run(L"cg hero2 img.png 0 0 1"), CommandResult::failure_error_handled);
    EXPECT_FALSE(hero->IsTerminatedOrEnding());
    EXPECT_EQ(hero->GetRunState(), NRunState::running);
}

}  // namespace
}  // namespace zav
