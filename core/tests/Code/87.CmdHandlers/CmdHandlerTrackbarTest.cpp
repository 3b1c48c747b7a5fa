// The trackbar command: how its tokens become a trackbar, and the lines it refuses.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Code/80.Obj/UI/Trackbar/NTrackbar.h"
#include "Code/81.Components/Clickable/Clickable.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Support/PointerHost.h"

namespace zav {
namespace {

using Testing::PointerHost;

TEST(CmdHandlerTrackbar, TokensBecomeTheTrackbarsFieldsAndBadLinesAreRefused)
{
    struct Case {
        const char* what;
        std::wstring line;
        CommandResult result;
        CoreMath::Vector2i range{};
        bool horizontal = true;
        CoreMath::Vector2i values{1, 10};
        std::wstring untouched = L"a.png";
        bool ignoreTrans = false;
        CameraRelationship camera = CameraRelationship::camera_default;
        std::wstring command;
        float alpha = 255;
        const char* logged = nullptr;
    };
    const Case cases[] = {
        {"defaults from touchableRes", L"trackbar obj 200 487 105 horizontal 760 random_name 1 10",
         CommandResult::success, {200, 960}, true, {1, 10}, L"a.png", false, CameraRelationship::camera_default,
         L"", 255, nullptr},
        {"vertical", L"trackbar obj 200 487 105 vertical 760 random_name 1 10",
         CommandResult::success, {487, 1247}, false, {1, 10}, L"a.png", false, CameraRelationship::camera_default,
         L"", 255, nullptr},
        {"200.7 reads 200", L"trackbar obj 200.7 487 105 horizontal 760 random_name 1 10",
         CommandResult::success, {200, 960}, true, {1, 10}, L"a.png", false, CameraRelationship::camera_default,
         L"", 255, nullptr},
        {"an image of the line", L"trackbar obj b.png 200 487 105 horizontal 760 random_name 1 10",
         CommandResult::success, {200, 960}, true, {1, 10}, L"b.png", false, CameraRelationship::camera_default,
         L"", 255, nullptr},
        {"options and a click line",
         L"trackbar obj 200 487 105 horizontal 760 random_name 1 10 ignoreTrans on_camera jump menu",
         CommandResult::success, {200, 960}, true, {1, 10}, L"a.png", true, CameraRelationship::on_camera,
         L"jump menu", 255, nullptr},
        {"hidden", L"trackbar0 obj 200 487 105 horizontal 760 random_name 1 10",
         CommandResult::success, {200, 960}, true, {1, 10}, L"a.png", false, CameraRelationship::camera_default,
         L"", 0, nullptr},
        {"four words before the first number",
         L"trackbar obj a.png a.png a.png a.png 200 487 105 horizontal 760 random_name 1 10",
         CommandResult::error_invalid_input, {}, true, {}, L"", false, CameraRelationship::camera_default,
         L"", 255, nullptr},
        {"missing variable", L"trackbar obj 200 487 105 horizontal 760 nope 1 10",
         CommandResult::failure_error_handled, {}, true, {}, L"", false, CameraRelationship::camera_default,
         L"", 255, "(ExecuteTrackbar) var:'nope' doesn't exist!"},
        {"text variable", L"trackbar obj 200 487 105 horizontal 760 label 1 10",
         CommandResult::failure_error_handled, {}, true, {}, L"", false, CameraRelationship::camera_default,
         L"", 255, "(ExecuteTrackbar) var:\'label\' is not a number!"},
        {"length 0", L"trackbar obj 200 487 105 horizontal 0 random_name 1 10",
         CommandResult::error_invalid_input, {}, true, {}, L"", false, CameraRelationship::camera_default,
         L"", 255, nullptr},
        {"equal range values", L"trackbar obj 200 487 105 horizontal 760 random_name 5 5",
         CommandResult::error_invalid_input, {}, true, {}, L"", false, CameraRelationship::camera_default,
         L"", 255, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PointerHost host;
        host.WriteImage("a.png", 20, 20, {0, 255, 0, 255});
        host.WriteImage("b.png", 20, 20, {0, 0, 255, 255});
        ASSERT_TRUE(host.StartSized("// lines come from the test\n"));
        ASSERT_EQ(host.RunFetched(L"touchableRes a.png a.png a.png"), CommandResult::success);
        ASSERT_EQ(host.Run(L"datavar random_name = 3"), CommandResult::success);
        ASSERT_EQ(host.Run(L"datavar label = \"words\""), CommandResult::success);
        host.ClearLog();
        ASSERT_EQ(host.RunFetched(c.line), c.result) << host.Log();
        const auto made = std::dynamic_pointer_cast<NTrackbar>(CObjHelper::getObjWithName(L"obj"));
        if (c.logged) {
            EXPECT_EQ(host.LogCount(c.logged), 1) << host.Log();
        }
        if (c.result != CommandResult::success) {
            EXPECT_FALSE(made);
            continue;
        }
        ASSERT_TRUE(made);
        sTrackbar& record = made->GetState();
        EXPECT_EQ(record.position_range, c.range);
        EXPECT_EQ(record.is_horizontal, c.horizontal);
        EXPECT_EQ(record.trackVarName, L"random_name");
        EXPECT_EQ(record.trackVarRange, c.values);
        EXPECT_EQ(record.resources.image_untouched, c.untouched);
        EXPECT_EQ(record.resources.image_touched, L"a.png");
        EXPECT_EQ(record.ignore_transparent_pixels, c.ignoreTrans);
        EXPECT_EQ(record.GetComponent<CRenderable>()._camera_relationship, c.camera);
        EXPECT_EQ(record.GetComponent<CClickable>().GetData().on_clicked_up_zav_command, c.command);
        EXPECT_EQ(record.GetComponent<CColour>().GetVal().a, c.alpha);
        EXPECT_EQ(record.GetComponent<CTransform>().GetCreateOriginPos(), CoreMath::Vector3f(200, 487, 10500));
    }
}

TEST(CmdHandlerTrackbar, ASecondTrackbarReplacesTheFirst)
{
    PointerHost host;
    host.WriteImage("a.png", 20, 20, {0, 255, 0, 255});
    ASSERT_TRUE(host.StartSized("// lines come from the test\n"));
    ASSERT_EQ(host.Run(L"datavar v = 3"), CommandResult::success);
    ASSERT_EQ(host.RunFetched(L"trackbar t a.png 10 10 1 horizontal 100 v 0 10"), CommandResult::success);
    const auto first = CObjHelper::getObjWithName(L"t");
    ASSERT_EQ(host.RunFetched(L"trackbar t a.png 10 20 1 vertical 100 v 0 10"), CommandResult::success);
    const auto second = std::dynamic_pointer_cast<NTrackbar>(CObjHelper::getObjWithName(L"t"));
    ASSERT_TRUE(second);
    EXPECT_NE(second.get(), first.get());
    EXPECT_TRUE(first->IsTerminatedOrEnding());
    EXPECT_FALSE(second->GetState().is_horizontal);
}

}  // namespace
}  // namespace zav
