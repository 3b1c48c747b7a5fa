// The image commands with behaviour of their own through script lines: flow_cg and flow_cg_set,
// ninecg and spine_cg, with their token forms, refusals and what they leave in place.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Code/80.Obj/Effects/FlowCG/NFlowCG.h"
#include "Code/80.Obj/Effects/NineCG/NNineCG.h"
#include "Code/80.Obj/Sprite/Basic/SpineFiles.h"
#include "Code/80.Obj/Sprite/Extern_Spine/NSprite_Spine.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/State_Animation.h"
#include "Code/81.Components/Transform.h"
#include "EffectsHost.h"

namespace zav {
namespace {

using Testing::EffectsHost;

// Script lines are run through EffectsHost, and the tests compare the command result, the log and
// the object left under the given name. Images are written first, then drawing is started, and
// only then do lines run. Rows of a table share one host and often one object name, so a later row
// starts from what an earlier one left, and reordering rows changes what they prove. Flow and Nine
// fetch the object again by name and give null when it has another type.
std::shared_ptr<NFlowCG> Flow(const wchar_t* name) { return std::dynamic_pointer_cast<NFlowCG>(EffectsHost::Obj(name)); }
std::shared_ptr<NNineCG> Nine(const wchar_t* name) { return std::dynamic_pointer_cast<NNineCG>(EffectsHost::Obj(name)); }

TEST(FlowCommands, CreateAndChangeAFlowingImage)
{
    EffectsHost host;
    host.WriteImage("stripes.png", 64, 16);
    ASSERT_TRUE(host.StartDrawing());

    struct Case {
        const wchar_t* line;
        const wchar_t* name;
        uint8_t direction;
        float speed, x, y;
        CoreMath::Vector3f position;
        float alpha;
        CameraRelationship camera;
    };
    // Direction is 0 for horizontal, also when the word is left out, and 1 for vertical. The
    // number after the speed becomes the offset along that axis: 12.5 lands in y for g, 7 in x for
    // k. Position tokens lose their fraction, so 10.7 20.2 3.9 gives 10, 20, 3. flow_cg0 differs
    // from flow_cg by starting at alpha 0.
    const Case cases[] = {
        {L"flow_cg f stripes.png 0 0 0 16", L"f", 0, 16.0f, 0.0f, 0.0f, {0, 0, 0}, 255.0f,
         CameraRelationship::camera_default},
        {L"flow_cg g stripes.png 10.7 20.2 3.9 60 vertical 12.5", L"g", 1, 60.0f, 0.0f, 12.5f, {10, 20, 3}, 255.0f,
         CameraRelationship::camera_default},
        {L"flow_cg h stripes.png 0 0 0 -60 horizontal", L"h", 0, -60.0f, 0.0f, 0.0f, {0, 0, 0}, 255.0f,
         CameraRelationship::camera_default},
        {L"flow_cg0 k stripes.png 0 0 0 5 7 on_camera", L"k", 0, 5.0f, 7.0f, 0.0f, {0, 0, 0}, 0.0f,
         CameraRelationship::on_camera},
    };
    for (const Case& c : cases) {
        // Each wide character is narrowed to one char, which works because the lines are plain
        // ASCII. The trace names the failing row.
        SCOPED_TRACE(std::string(c.line, c.line + std::wcslen(c.line)));
        // A failed row would leave no object to read, so this stops the test.
        ASSERT_EQ(host.RunFetched(c.line), CommandResult::success);
        const std::shared_ptr<NFlowCG> flow = Flow(c.name);
        ASSERT_TRUE(flow);
        const sFlowCG& record = flow->GetState();
        EXPECT_EQ(record.direction, c.direction);
        EXPECT_FLOAT_EQ(record.move_units_per_second, c.speed);
        EXPECT_FLOAT_EQ(record.offset_px.x(), c.x);
        EXPECT_FLOAT_EQ(record.offset_px.y(), c.y);
        EXPECT_EQ(EffectsHost::Transform(*flow).getZavPositionXYR_atCreateOrigin(), c.position);
        EXPECT_FLOAT_EQ(EffectsHost::Alpha(*flow), c.alpha);
        EXPECT_EQ(EffectsHost::Camera(*flow), c.camera);
    }

    // Refused lines leave the older f as it was.
    struct Refusal {
        const wchar_t* line;
        // A wrong kind of token gives error_invalid_input, while a well-formed line that cannot be
        // carried out gives failure_error_handled and a log entry. A null logged means the log is
        // not checked for that row.
        CommandResult result;
        const char* logged;
    };
    const Refusal refusals[] = {
        {L"flow_cg f stripes.png 0 0 0 0", CommandResult::failure_error_handled, "(error) movement cannot be 0"},
        {L"flow_cg f stripes.png 0 0 0 fast", CommandResult::error_invalid_input, nullptr},
        {L"flow_cg_set nope 5", CommandResult::failure_error_handled,
         "(error) flow_cg with name: 'nope' does not exist"},
        {L"flow_cg_set f 0", CommandResult::failure_error_handled, "(error) movement cannot be 0"},
        {L"flow_cg_set f fast", CommandResult::error_invalid_input, nullptr},
    };
    // Holding the pointer lets the loop tell an untouched object from a new one made under the
    // same name.
    const std::shared_ptr<NFlowCG> f = Flow(L"f");
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(std::string(r.line, r.line + std::wcslen(r.line)));
        host.ClearLog();
        EXPECT_EQ(host.RunFetched(r.line), r.result);
        if (r.logged) {
            EXPECT_EQ(host.LogCount(r.logged), 1) << host.Log();
        }
        EXPECT_EQ(Flow(L"f"), f);
        // 16 is the speed from the first row of the table above.
        EXPECT_FLOAT_EQ(f->GetState().move_units_per_second, 16.0f);
    }

    // flow_cg_set changes speed and direction and keeps the offset.
    f->GetState().offset_px = CoreMath::Vector2f(3.0f, 0.0f);
    struct Change {
        const wchar_t* line;
        float speed;
        uint8_t direction;
    };
    // The second row gives no direction and must keep the vertical set by the first, so these rows
    // depend on their order. The x offset of 3 has to survive even while the direction is
    // vertical.
    const Change changes[] = {
        {L"flow_cg_set f 30 vertical", 30.0f, 1},
        {L"flow_cg_set f -5", -5.0f, 1},
        {L"flow_cg_set f 8 horizontal", 8.0f, 0},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(std::string(c.line, c.line + std::wcslen(c.line)));
        ASSERT_EQ(host.Run(c.line), CommandResult::success);
        EXPECT_FLOAT_EQ(f->GetState().move_units_per_second, c.speed);
        EXPECT_EQ(f->GetState().direction, c.direction);
        EXPECT_FLOAT_EQ(f->GetState().offset_px.x(), 3.0f);
    }
}

TEST(NineCommands, SizesFromTheTokensAndRefusals)
{
    EffectsHost host;
    host.WriteImage("nine.png", 100, 100);
    ASSERT_TRUE(host.StartDrawing());

    struct Case {
        const wchar_t* line;
        CommandResult result;
        // The size of n afterwards: a refused line leaves the one before.
        CoreMath::Vector2i size;
        int32_t type;
        const char* logged;
    };
    // The cuts at 30 and 70 leave borders of 60 in all and a middle of 40. For a width of 150 the
    // middle would have to repeat 2.25 times; type 1 ends at 180, which is 60 plus three whole
    // middles, while type 2 keeps 150. Without a type token it is 0. Refused rows repeat 150 by
    // 130 from the last accepted one: a cut at 0, two equal cuts, and a cut at 170 in a picture of
    // 100. The last row is accepted but raised to the texture size.
    const Case cases[] = {
        {L"ninecg n nine.png 0 0 0 30 70 30 70 150 100 1", CommandResult::success, {180, 100}, 1, nullptr},
        {L"ninecg n nine.png 0 0 0 30 70 30 70 150 100 2", CommandResult::success, {150, 100}, 2, nullptr},
        {L"ninecg n nine.png 0 0 0 30 70 30 70 150 130", CommandResult::success, {150, 130}, 0, nullptr},
        {L"ninecg n nine.png 0 0 0 0 2 30 70 150 100", CommandResult::failure_error_handled, {150, 130}, 0,
         "(error) invalid input"},
        {L"ninecg n nine.png 0 0 0 2 2 30 70 150 100", CommandResult::failure_error_handled, {150, 130}, 0,
         "(error) invalid input"},
        {L"ninecg n nine.png 0 0 0 30 70 30 170 150 100", CommandResult::failure_error_handled, {150, 130}, 0,
         "(error) invalid input"},
        {L"ninecg n nine.png 0 0 0 30 70 30 70 150 100 3", CommandResult::error_invalid_input, {150, 130}, 0,
         nullptr},
        {L"ninecg n nine.png 0 0 0 30 70 30 70 150 wide", CommandResult::error_invalid_input, {150, 130}, 0,
         nullptr},
        {L"ninecg n nine.png 0 0 0 30 70 30 70 1 1", CommandResult::success, {100, 100}, 0,
         "(warning) start_size: (1, 1) is less than texture_size: (100, 100). will upscale to texture size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line, c.line + std::wcslen(c.line)));
        host.ClearLog();
        // Refusals are part of this table, so a mismatch is noted and the checks on n still run.
        EXPECT_EQ(host.RunFetched(c.line), c.result);
        if (c.logged) {
            EXPECT_EQ(host.LogCount(c.logged), 1) << host.Log();
        }
        const std::shared_ptr<NNineCG> nine = Nine(L"n");
        // This holds after refused rows too, because the first row already made n.
        ASSERT_TRUE(nine);
        EXPECT_EQ(nine->GetState().start_size, c.size);
        EXPECT_EQ(nine->GetState().stretch_type, c.type);
        const CTransform& transform = EffectsHost::Transform(*nine);
        // The transform has to follow the final size, such as 180 for the first row, not the 150
        // asked for.
        EXPECT_FLOAT_EQ(transform.GetBounds().x(), static_cast<float>(c.size.x()));
    }

    // The 0 before on_camera is the stretch type; the suffix 0 in ninecg0 is what makes the
    // picture start hidden.
    ASSERT_EQ(host.RunFetched(L"ninecg0 h nine.png 4.5 -2.5 1 30 70 30 70 150 100 0 on_camera"),
              CommandResult::success);
    const std::shared_ptr<NNineCG> hidden = Nine(L"h");
    ASSERT_TRUE(hidden);
    EXPECT_FLOAT_EQ(EffectsHost::Alpha(*hidden), 0.0f);
    EXPECT_EQ(EffectsHost::Camera(*hidden), CameraRelationship::on_camera);
    // Positions are rounded down, not towards zero: 4.5 becomes 4 and -2.5 becomes -3.
    EXPECT_EQ(EffectsHost::Transform(*hidden).getZavPositionXYR_atCreateOrigin(), CoreMath::Vector3f(4, -3, 1));
}

TEST(SpineCommand, MakesASkeletalSpriteOrSaysWhichFileIsMissing)
{
    EffectsHost host;
    Testing::WriteBar(host.engine.game);
    ASSERT_TRUE(host.StartDrawing());

    struct Case {
        const wchar_t* line;
        bool repeat;
        CameraRelationship camera;
    };
    // All rows reuse the name hero. The last one has neither repeat nor on_camera and follows a
    // row with both, so it shows that these settings do not carry over from the sprite before.
    const Case cases[] = {
        {L"spine_cg hero bar.json bar.atlas 32 32 0 idle repeat", true, CameraRelationship::camera_default},
        {L"spine_cg hero bar.json bar.atlas 32 32 0 walk repeat on_camera", true, CameraRelationship::on_camera},
        {L"spine_cg hero bar.json bar.atlas 32 32 0 idle", false, CameraRelationship::camera_default},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line, c.line + std::wcslen(c.line)));
        ASSERT_EQ(host.RunFetched(c.line), CommandResult::success);
        // The object is looked up for each row, since the line may have put a new one under the
        // name.
        const auto hero = std::dynamic_pointer_cast<NSprite_Spine>(EffectsHost::Obj(L"hero"));
        ASSERT_TRUE(hero);
        EXPECT_EQ(hero->getNType(), NType::extern_spine_cg);
        const CState_Animation& state = hero->GetState().GetComponent<CState_Animation>();
        EXPECT_EQ(state._repeat, c.repeat);
        EXPECT_EQ(EffectsHost::Camera(*hero), c.camera);
        EXPECT_EQ(EffectsHost::Transform(*hero).getZavPositionXYR_atCreateOrigin(), CoreMath::Vector3f(32, 32, 0));
    }

    host.ClearLog();
    // The atlas is missing while the json name is the one used above, so the log must name the
    // atlas, with its path resolved under /images/.
    EXPECT_EQ(host.RunFetched(L"spine_cg hero bar.json x.atlas 32 32 0 idle"), CommandResult::failure_error_handled);
    EXPECT_EQ(host.LogCount("(error) filepath: /images/x.atlas does not exist"), 1) << host.Log();
    // A word in place of the x coordinate is a token error, unlike the missing file, which is a
    // handled failure.
    EXPECT_EQ(host.Run(L"spine_cg hero bar.json bar.atlas left 32 0 idle"), CommandResult::error_invalid_input);
}

}  // namespace
}  // namespace zav
