/*
 * Checks how the colour component works out the alpha to draw with and how it is saved and loaded.
 * Probe objects are added to a scene and attached to each other, and reading the colour of the
 * lowest one shows what its ancestors do to it. GetVal gives the drawn colour with the inherited
 * alpha, while GetRawVal gives the stored one, so several tests compare the two. The last tests
 * need no scene and work on XML alone.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Renderable.h"
#include "CommonFixture.h"
#include "Support/CheckCapture.h"

namespace zav::Testing {
namespace {

using ColourProbe = ProbeWith<CColour, CRenderable>;
using PlainProbe = ProbeWith<CRenderable>;

void SetAlpha(ColourProbe& obj, float alpha) { obj.Get<CColour>(NStateGetMethod::PUSH).SetAlpha(alpha); }

TEST(ColourTest, AlphaMultipliesDownTheChain)
{
    struct Case {
        std::optional<float> grandparent;
        float parent;
        float child;
        float expected;
    };
    // Alphas are multiplied as shares of 255: 51 / 255 is 0.2, and 0.2 * 200 gives 40. A
    // grandparent at 255 changes nothing, one at 0 hides the child, and one at 102 comes through
    // unchanged when both others are opaque.
    const std::vector<Case> cases = {
        {std::nullopt, 51.0f, 200.0f, 40.0f},
        {255.0f, 51.0f, 200.0f, 40.0f},
        {0.0f, 51.0f, 200.0f, 0.0f},
        {102.0f, 255.0f, 255.0f, 102.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "parent " << c.parent << ", child " << c.child);
        SceneFixture scene;
        auto parent = scene.Add<ColourProbe>(L"parent");
        auto child = scene.Add<ColourProbe>(L"child");
        ASSERT_TRUE(parent && child);
        child->Get<CColour>(NStateGetMethod::PUSH).SetRaw({10.0f, 20.0f, 30.0f, c.child});
        SetAlpha(*parent, c.parent);
        ASSERT_TRUE(SceneFixture::Attach(*parent, child));
        // The grandparent is attached last, when parent and child are already linked, and its
        // alpha must still reach the child.
        if (c.grandparent) {
            auto grandparent = scene.Add<ColourProbe>(L"grandparent");
            SetAlpha(*grandparent, *c.grandparent);
            ASSERT_TRUE(SceneFixture::Attach(*grandparent, parent));
        }

        const CoreMath::Colour drawn = child->Get<CColour>().GetVal();
        EXPECT_FLOAT_EQ(drawn.a, c.expected);
        // Red, green and blue are the child's own; the stored alpha is untouched.
        EXPECT_EQ(drawn.r, 10.0f);
        EXPECT_EQ(drawn.g, 20.0f);
        EXPECT_EQ(drawn.b, 30.0f);
        EXPECT_EQ(child->Get<CColour>().GetRawVal().a, c.child);
    }
}

TEST(ColourTest, RenderParentDrawsOpaqueAndItsChildrenStartAgain)
{
    SceneFixture scene;
    auto grandparent = scene.Add<ColourProbe>(L"grandparent");
    auto renderParent = scene.Add<ColourProbe>(L"render_parent");
    auto child = scene.Add<ColourProbe>(L"child");
    ASSERT_TRUE(grandparent && renderParent && child);
    ASSERT_TRUE(SceneFixture::Attach(*grandparent, renderParent));
    ASSERT_TRUE(SceneFixture::Attach(*renderParent, child));
    SetAlpha(*grandparent, 51.0f);
    SetAlpha(*renderParent, 100.0f);
    SetAlpha(*child, 100.0f);
    renderParent->Get<CRenderable>(NStateGetMethod::PUSH)._render_type_raw = RenderType::render_parent;

    EXPECT_EQ(renderParent->Get<CColour>().GetVal().a, 255.0f);
    EXPECT_EQ(renderParent->Get<CColour>().GetRawVal().a, 100.0f);
    EXPECT_FLOAT_EQ(child->Get<CColour>().GetVal().a, 100.0f);
}

// The object in the middle has no colour component, which ends the chain. The grandparent's alpha
// of 0 would make the child 0 if the search went past it; the child keeps its 200.
TEST(ColourTest, ParentWithoutColourStopsInheritance)
{
    SceneFixture scene;
    auto grandparent = scene.Add<ColourProbe>(L"grandparent");
    auto plain = scene.Add<PlainProbe>(L"plain");
    auto child = scene.Add<ColourProbe>(L"child");
    ASSERT_TRUE(grandparent && plain && child);
    ASSERT_TRUE(SceneFixture::Attach(*grandparent, plain));
    ASSERT_TRUE(SceneFixture::Attach(*plain, child));
    SetAlpha(*grandparent, 0.0f);
    SetAlpha(*child, 200.0f);

    EXPECT_EQ(child->Get<CColour>().GetVal().a, 200.0f);
}

TEST(ColourTest, SaveFormAndRoundTrip)
{
    pugi::xml_document doc;
    // A new colour is opaque white. The exact text is compared, so a renamed attribute or a
    // changed number format shows up here.
    EXPECT_EQ(ElementText(SaveComponent(doc, CColour())),
              "<CColour><_val r=\"255\" g=\"255\" b=\"255\" a=\"255\"/></CColour>");

    CColour tinted;
    // 12.5 shows that fractions survive saving and loading.
    tinted.SetRaw({12.5f, 0.0f, 255.0f, 7.0f});
    pugi::xml_document saved;
    const auto loaded = CColour::CreateFromData(SaveComponent(saved, tinted));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetRawVal(), tinted.GetRawVal());
    EXPECT_TRUE(*loaded == tinted);
}

// An element without its value still gives a component, white and with one failed check. An
// element of another name gives none and fails a second check; the capture counts on, hence 2 at
// the end.
TEST(ColourTest, MissingValueStaysWhiteAndWrongElementIsRefused)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<CColour/><CMask/>"));
    CheckCapture capture;
    const auto missing = CColour::CreateFromData(doc.child("CColour"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->GetRawVal(), CoreMath::Colour::White);
    EXPECT_EQ(capture.Checks(), 1);

    EXPECT_FALSE(CColour::CreateFromData(doc.child("CMask")));
    EXPECT_EQ(capture.Checks(), 2);
}

}  // namespace
}  // namespace zav::Testing
