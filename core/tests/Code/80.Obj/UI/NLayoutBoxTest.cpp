// The layout box on a script host: where it places children of several lengths in rows and
// columns, the overfull box, its save form, and its outline in an editor host.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "Code/00.Core/CoreHelper.h"
#include "Code/80.Obj/UI/LayoutBox/NLayoutBox.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ObjMgr/SceneFixture.h"
#include "Support/GlContext.h"
#include "Support/HostRenderers.h"
#include "Support/PointerHost.h"

namespace zav {
namespace {

using Testing::PointerHost;

// A name that no object has gives null, which the grid test relies on for g. TransformOf
// dereferences the result unchecked, so it needs a name that exists.
std::shared_ptr<NObj> Obj(const std::wstring& name) { return CObjHelper::getObjWithName(name); }

// kid_a, kid_b, …
std::wstring Kid(size_t i) { return std::wstring(L"kid_") + static_cast<wchar_t>(L'a' + i); }

// The reference does not keep the object alive, since the shared_ptr from Obj ends with the return
// statement. Use it while the manager still holds the object. GET is for reading; code here that
// changes a transform asks for PUSH.
CTransform& TransformOf(const std::wstring& name)
{
    return Obj(name)->GetAbstractState(NStateGetMethod::GET).GetComponent<CTransform>();
}

CoreMath::Vector2f TopLeft(const std::wstring& name) { return TransformOf(name).getZavPositionTLXY(); }

// Children kid_a, kid_b, … of the given lengths along the box (the other side 20), made with cg and
// parentChild; a length below 0 makes a child without a transform.
void MakeChildren(PointerHost& host, const std::wstring& box, const std::vector<float>& lengths, bool row)
{
    // The order of joining is the order along the box, so lengths[i] belongs to Kid(i). A failed
    // ASSERT leaves only this helper, and the calling test runs on.
    for (size_t i = 0; i < lengths.size(); ++i) {
        const std::wstring name = Kid(i);
        if (lengths[i] < 0) {
            // parentChild takes objects that tweens can move only.
            auto bare = std::make_shared<Testing::Probe>(name);
            ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(bare));
            // Linked directly on the node component, in its turn, so that in {50, -1, 50} the bare
            // child stands between the two that have transforms.
            ASSERT_TRUE(Obj(box)->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CNode>().AddChild(bare));
            continue;
        } else {
            ASSERT_EQ(host.RunFetched(L"cg " + name + L" dot.png 500 300 1"), CommandResult::success) << host.Log();
            CTransform& transform =
                Obj(name)->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CTransform>();
            // Replaces the size that came from the 4 x 4 image. The cross side of 20 is what puts
            // row children at y = 100 - 20 = 80 in a box 100 high.
            transform.SetBoundsCentered(row ? lengths[i] : 20.0f, row ? 20.0f : lengths[i]);
            // Comes after the sizing, so the top-left is known to be 500, 300. No expected place
            // in the table is near it, so a child that was never placed can't pass for a placed
            // one.
            transform.SetXY(500, 300);
        }
        ASSERT_EQ(host.Run(L"parentChild " + box + L" " + name), CommandResult::success) << host.Log();
    }
}

void StartLayoutGame(PointerHost& host)
{
    host.WriteImage("dot.png", 4, 4, {0, 255, 0, 255});
    // The script holds nothing but a comment, so the scene contains only what the tests' own
    // commands make.
    ASSERT_TRUE(host.StartSized("// lines come from the test\n"));
    // The image is fetched once, out of the way.
    ASSERT_EQ(host.RunFetched(L"cg warm dot.png 700 400 1"), CommandResult::success);
    host.Step();
}

TEST(NLayoutBox, PlacesItsChildrenInARowOrAColumnWithAFixedOrAFillingGap)
{
    // The vectors lengths and expected run in parallel, one entry per child. The line has to name
    // its box "box", because the children are joined to that name.
    struct Case {
        const char* what;
        std::wstring line;
        std::vector<float> lengths;
        // Top-left of each child; a child without a transform stays at (-1, -1) here.
        std::vector<CoreMath::Vector2f> expected;
    };
    // Rows rest on the bottom edge and columns on the left one. Without a spacing, the room left
    // over is shared among the gaps: (300 - 150) / 2 = 75 gives 0, 125, 250. For lengths of 150 it
    // is (300 - 450) / 2 = -75, so each child starts 75 after the one before. A spacing of 0 is
    // not the same as none: it packs the children edge to edge.
    const Case cases[] = {
        {"row, spacing 10", L"hbox box 0 0 0 300 100 10", {50, 50, 50}, {{0, 80}, {60, 80}, {120, 80}}},
        {"row, no spacing", L"hbox box 0 0 0 300 100", {50, 50, 50}, {{0, 80}, {125, 80}, {250, 80}}},
        {"row, no spacing, children too long overlap evenly", L"hbox box 0 0 0 300 100", {150, 150, 150},
         {{0, 80}, {75, 80}, {150, 80}}},
        {"column, spacing 5", L"vbox box 0 0 0 100 100 5", {20, 30}, {{0, 0}, {0, 25}}},
        {"fractional widths are truncated", L"hbox box 0 0 0 300 100 0", {10.7f, 10.7f}, {{0, 80}, {10, 80}}},
        {"spacing token 10.9 reads 10", L"hbox box 0 0 0 300 100 10.9", {50, 50}, {{0, 80}, {60, 80}}},
        {"a non-number spacing is none", L"hbox box 0 0 0 300 100 wide", {50, 50, 50}, {{0, 80}, {125, 80}, {250, 80}}},
        // The gap after it counts from the child before it, which keeps t.
        {"a child without a transform counts one gap", L"hbox box 0 0 0 300 100 10", {50, -1, 50},
         {{0, 80}, {-1, -1}, {10, 80}}},
        {"hbox0 behaves as hbox", L"hbox0 box 0 0 0 300 100 10", {50, 50}, {{0, 80}, {60, 80}}},
        {"a single child with a spacing starts at 0", L"hbox box 0 0 0 300 100 10", {50}, {{0, 80}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PointerHost host;
        StartLayoutGame(host);
        ASSERT_EQ(host.Run(c.line), CommandResult::success) << host.Log();
        // The prefix test also takes hbox0 as a row; a vbox line gives false and so a column.
        MakeChildren(host, L"box", c.lengths, c.line.starts_with(L"hbox"));
        host.Step();
        for (size_t i = 0; i < c.expected.size(); ++i) {
            // A negative x marks the child without a transform, whose position can't be asked for.
            if (c.expected[i].x() < 0)
                continue;
            EXPECT_EQ(TopLeft(Kid(i)), c.expected[i]) << i;
        }
        // Neither the word in place of a spacing nor the row that is too long without one may
        // count as an error.
        EXPECT_EQ(host.LogCount("(error)"), 0) << host.Log();
    }
}

// Three children of 50 with two gaps of 100 need 150 + 200 = 350, more than the 300 there is. The
// box must then leave every child where it was, not place those that would fit.
TEST(NLayoutBox, AnOverfullBoxLogsOnceAndMovesNothing)
{
    PointerHost host;
    StartLayoutGame(host);
    ASSERT_EQ(host.Run(L"hbox box 0 0 0 300 100 100"), CommandResult::success);
    // With two children the total is 50 + 50 + 100 = 200, which fits, so a step before the third
    // one joins would move them away from 500, 300.
    MakeChildren(host, L"box", {50, 50, 50}, true);
    host.ClearLog();
    // Many steps with an unchanged total, to show that the report is not repeated on each of them.
    host.Steps(20);
    EXPECT_EQ(host.LogCount("children length total: 350 >= layoutbox length: 300"), 1) << host.Log();
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(TopLeft(Kid(i)), CoreMath::Vector2f(500, 300));

    // A new total is reported again; the exact fit is refused too.
    std::dynamic_pointer_cast<NLayoutBox>(Obj(L"box"))->GetState(NStateGetMethod::PUSH).spacing = 75;
    host.Steps(5);
    // 150 + 2 * 75 = 300 equals the box length, and equality already counts as overfull.
    EXPECT_EQ(host.LogCount("children length total: 300 >= layoutbox length: 300"), 1) << host.Log();
    EXPECT_EQ(TopLeft(Kid(1)), CoreMath::Vector2f(500, 300));
    // Once it fits, the children take their places.
    std::dynamic_pointer_cast<NLayoutBox>(Obj(L"box"))->GetState(NStateGetMethod::PUSH).spacing = 10;
    // Now 150 + 2 * 10 = 170 fits, and the second child starts at 50 + 10 = 60. One step is enough
    // to recover from the refusal.
    host.Step();
    EXPECT_EQ(TopLeft(Kid(1)), CoreMath::Vector2f(60, 80));
}

TEST(NLayoutBox, CommandsReplaceBoxesAndTheGridFormsDoNothing)
{
    PointerHost host;
    StartLayoutGame(host);
    ASSERT_EQ(host.Run(L"hbox row 10 20 3 300 100 10"), CommandResult::success);
    // Holding the first box keeps its memory in use, so the second can't appear at the same
    // address, and its ending can still be asked about after the replacement.
    const std::shared_ptr<NObj> first = Obj(L"row");
    ASSERT_EQ(host.Run(L"vbox row 10 20 3 100 300"), CommandResult::success);
    const auto second = std::dynamic_pointer_cast<NLayoutBox>(Obj(L"row"));
    ASSERT_TRUE(second);
    EXPECT_NE(second.get(), first.get());
    EXPECT_TRUE(first->IsTerminatedOrEnding());
    EXPECT_EQ(second->GetState().direction, 1);
    // The line without a spacing leaves the field unset; the 10 of the replaced box is not carried
    // over.
    EXPECT_FALSE(second->GetState().spacing);

    EXPECT_EQ(host.Run(L"hbox row x 20 3 100 300"), CommandResult::error_invalid_input);
    ASSERT_EQ(host.RunFetched(L"cg taken dot.png 0 0 1"), CommandResult::success);
    // A box replaces another box of its name, but not an object of a different kind: here the name
    // belongs to an image.
    EXPECT_EQ(host.Run(L"hbox taken 0 0 0 100 100"), CommandResult::failure_error_handled);

    // Counted before the grid commands and compared afterwards, so that a box made under any name
    // would show. The last check covers an object g of another type.
    const size_t count = CObjHelper::getObjsWithNameRegexAndNTypes(L".*", {NType::layout_box}).size();
    EXPECT_EQ(host.Run(L"gbox g 1 2 3 4 5 6 7"), CommandResult::success);
    EXPECT_EQ(host.Run(L"gboxPush g 1 2 3"), CommandResult::success);
    EXPECT_EQ(CObjHelper::getObjsWithNameRegexAndNTypes(L".*", {NType::layout_box}).size(), count);
    EXPECT_FALSE(Obj(L"g"));
}

TEST(NLayoutBox, ASavedBoxKeepsItsDirectionSpacingBoundsAndPlace)
{
    PointerHost host;
    StartLayoutGame(host);
    // The two lines cover both directions, and both a set and an unset spacing. The second one
    // replaces the box of the first.
    for (const wchar_t* line : {L"hbox box 10 20 3 300 100 10", L"vbox box 10 20 3 300 100"}) {
        SCOPED_TRACE(std::string(line, line + std::wcslen(line)).c_str());
        ASSERT_EQ(host.Run(line), CommandResult::success);
        const auto box = std::dynamic_pointer_cast<NLayoutBox>(Obj(L"box"));
        pugi::xml_document doc;
        pugi::xml_node node = doc.append_child("obj");
        ASSERT_TRUE(box->SaveObjToData(node));
        // The loaded box is compared through the returned pointer, not looked up by name, because
        // the live box still has that name.
        const std::shared_ptr<NLayoutBox> loaded = NLayoutBox::CreateFromData(node);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->getNType(), NType::layout_box);
        EXPECT_EQ(loaded->GetState().direction, box->GetState().direction);
        EXPECT_EQ(loaded->GetState().spacing, box->GetState().spacing);
        CTransform& saved = box->GetState().GetComponent<CTransform>();
        CTransform& restored = loaded->GetState().GetComponent<CTransform>();
        EXPECT_EQ(restored.GetBounds(), saved.GetBounds());
        EXPECT_EQ(restored.GetCreateOriginPos(), saved.GetCreateOriginPos());
    }
}

// Counted from the top-left; frames keep their bottom row first.
bool IsRed(const Image::Image2D& frame, int x, int y)
{
    // Row y from the top is row height - 1 - y in memory: in a frame 360 high, 50 becomes 309. A
    // null pixel counts as not red.
    const std::uint8_t* p = frame.pixel(x, frame.size().y - 1 - y);
    return p && p[0] > 200 && p[1] < 60 && p[2] < 60;
}

// Allows one pixel of play in each direction, so the outline may fall on either side of the
// computed edge.
bool RedNear(const Image::Image2D& frame, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (IsRed(frame, x + dx, y + dy))
                return true;
    return false;
}

TEST(NLayoutBox, AnEditorHostWithTheWireframeDisplayOnOutlinesItInRed)
{
    // Declared first and so destroyed last: the context outlives the host and the renderers that
    // draw with it.
    zav::Test::GlContext gl;
    ASSERT_TRUE(gl.valid()) << gl.error();
    PointerHost host(Testing::ScriptHost::Options::ForEditor());
    StartLayoutGame(host);
    const Testing::HostRenderers renderers({640, 360});
    ASSERT_TRUE(renderers.valid());
    ASSERT_EQ(host.Run(L"hbox box 100 50 3 300 100 10"), CommandResult::success);
    host.Step();
    host.Core().show_bounding_boxes = true;
    const Image::Image2D frame = renderers.Frame();
    // The box covers x 100 to 399 and y 50 to 149, its last pixels being 100 + 300 - 1 and 50 +
    // 100 - 1. One point is probed on each side, and the centre must not be red, which tells an
    // outline from a filled box.
    EXPECT_TRUE(RedNear(frame, 250, 50));
    EXPECT_TRUE(RedNear(frame, 100, 100));
    EXPECT_TRUE(RedNear(frame, 399, 100));
    EXPECT_TRUE(RedNear(frame, 250, 149));
    EXPECT_FALSE(IsRed(frame, 250, 100));

    // The display flag stays on, so only the changed app_type can take the outline away.
    host.Core().app_type = 1;
    const Image::Image2D player = renderers.Frame();
    EXPECT_FALSE(RedNear(player, 250, 50));
}

}  // namespace
}  // namespace zav
