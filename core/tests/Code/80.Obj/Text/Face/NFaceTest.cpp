// The glyph face: its read-colour transition and its save node.
#include "Code/80.Obj/Text/Face/NFace.h"

#include <gtest/gtest.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/Font.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Support/CheckCapture.h"
#include "Support/FontGame.h"

namespace zav {
namespace {

class NFaceTest : public ::testing::Test {
protected:
    // The tests change the core variables in place through CoreVars(), for example gameplaymode,
    // so they are set up anew before and after each test.
    void SetUp() override { CoreHelper::CoreVars(true); }
    void TearDown() override { CoreHelper::CoreVars(true); }
};

TEST_F(NFaceTest, AReadTransitionFadesOnlyOnceStartedAndStopsAtItsEnd)
{
    NFace face;
    EXPECT_EQ(face.getNType(), NType::face);
    EXPECT_TRUE(face.getName().empty());
    EXPECT_EQ(&face.GetAbstractState(NStateGetMethod::PUSH), &face);
    EXPECT_EQ(face.GetOwnerObj(), &face);
    EXPECT_TRUE(face.HasComponent<CTransform>());
    EXPECT_EQ(face.ReadAlphaFactor(), 1.0f);

    face.SetReadTransition(55, 400.0);
    face.SetReadTransition(0, 10.0);  // the first one stays
    // The transition is set but not started, so even 1000 ms, more than its whole length, leave
    // its time at zero and the face at full alpha.
    face.Update(1000.0);
    EXPECT_EQ(face.GetReadTransition()->time_passed_ms, 0.0);
    EXPECT_EQ(face.ReadAlphaFactor(), 1.0f);

    face.StartReadTransition();
    face.Update(100.0);
    // After 100 of 400 ms a quarter of the way from 255 to 55 is done: alpha 205, a factor of
    // about 0.80.
    EXPECT_FLOAT_EQ(face.ReadAlphaFactor(), (0.25f * (55.0f - 255.0f) + 255.0f) / 255.0f);
    // The sum would be 1100 ms, but the time stops at the transition's length of 400, which keeps
    // the alpha from running on past 55.
    face.Update(1000.0);
    EXPECT_EQ(face.GetReadTransition()->time_passed_ms, 400.0);
    EXPECT_FLOAT_EQ(face.ReadAlphaFactor(), 55.0f / 255.0f);
    EXPECT_EQ(face.GetReadTransition()->dest_alpha, 55);

    // With a length of zero there is no progress to divide out: the factor is that of the
    // destination at once, without a start or an update.
    NFace instant;
    instant.SetReadTransition(100, 0.0);
    EXPECT_FLOAT_EQ(instant.ReadAlphaFactor(), 100.0f / 255.0f);

    // The editor shows text unread; going back to play does not bring the fade back.
    CoreHelper::CoreVars().gameplaymode = false;
    // An update outside play mode drops the transition itself and not just its effect, so the
    // later return to play finds nothing to resume.
    face.Update(0.0);
    EXPECT_FALSE(face.GetReadTransition());
    EXPECT_FALSE(face.IsReadTransitionStarted());
    CoreHelper::CoreVars().gameplaymode = true;
    face.Update(0.0);
    EXPECT_EQ(face.ReadAlphaFactor(), 1.0f);
}

class NFaceSaveTest : public NFaceTest {
protected:
    // The base sets up the core variables before the font is fetched, and TearDown lets go of the
    // font before it hands back to the base.
    void SetUp() override
    {
        NFaceTest::SetUp();
        font = fonts.Get();
        ASSERT_TRUE(font);
    }
    void TearDown() override
    {
        font.reset();
        NFaceTest::TearDown();
    }

    // Uses EXPECT because an ASSERT cannot stand in a function that returns a value. The node is
    // only a handle into doc, which is a member so that the handle stays valid for the whole test.
    pugi::xml_node Save(NFace& face)
    {
        pugi::xml_node node = doc.append_child("obj");
        EXPECT_TRUE(face.SaveObjToData(node));
        return node;
    }

    Testing::FontGame fonts;
    std::shared_ptr<Font> font;
    pugi::xml_document doc;
};

TEST_F(NFaceSaveTest, AFaceWithAFinishedFadeAndADropShadowLoadsEqual)
{
    NFace face;
    CFaceBuffer& buffer = face.GetFaceBuffer();
    buffer.setFont(font);
    // A character outside ASCII, so the save has to carry more than plain letters.
    buffer.setCharacter(L'\u300C');
    buffer.setCharacterSize(32);
    buffer.setTextStyle(FaceStyle::Bold);
    buffer.setBasePos(12.5f, 40.25f);
    buffer.setAutoIndentOffset(17);
    buffer.setFillColor(FaceColour({255, 255, 0, 255}, 0.35f, {0, 0, 0, 255}));
    buffer.setOutlineThickness(2.7f);
    buffer.setOutlineColor(FaceColour::Solid({255, 0, 0, 200}));
    buffer.setOutlineOffset(2, 3);
    face.SetReadTransition(78, 333.3);
    face.StartReadTransition();
    // The 1000 ms go past the length of 333.3, so the save holds a fade that is at its end and not
    // one under way.
    face.Update(1000.0);
    const pugi::xml_node node = Save(face);

    Testing::CheckCapture checks;
    const std::shared_ptr<NFace> loaded = NFace::CreateFromData(node);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(checks.Checks(), 0) << checks.Text();
    const CFaceBuffer& back = loaded->GetFaceBuffer();
    // Compares pointers: the load must come back with the very font object that is already there,
    // not with a second copy of it.
    EXPECT_EQ(back.getFont(), font);
    EXPECT_EQ(back.getCharacter(), L'\u300C');
    EXPECT_EQ(back.getCharacterSize(), 32);
    EXPECT_EQ(back.getStyle(), FaceStyle::Bold);
    EXPECT_EQ(back.getBasePos(), CoreMath::Vector2f(12.5f, 40.25f));
    EXPECT_EQ(back.getAutoIndentOffset(), 17);
    EXPECT_EQ(back.getFillColor(), buffer.getFillColor());
    EXPECT_EQ(back.getOutlineThickness(), 2.7f);
    EXPECT_EQ(back.getOutlineColor(), buffer.getOutlineColor());
    EXPECT_EQ(back.getOutlineOffset(), CoreMath::Vector2i(2, 3));
    ASSERT_TRUE(loaded->GetReadTransition());
    EXPECT_EQ(loaded->GetReadTransition()->dest_alpha, 78);
    EXPECT_EQ(loaded->GetReadTransition()->transition_ms, 333.3);
    // The passed time equals the length, so the loaded face stays at alpha 78, a factor of about
    // 0.31, instead of fading again.
    EXPECT_EQ(loaded->GetReadTransition()->time_passed_ms, 333.3);
    EXPECT_TRUE(loaded->IsReadTransitionStarted());
    EXPECT_EQ(loaded->ReadAlphaFactor(), face.ReadAlphaFactor());
    EXPECT_EQ(loaded->getNType(), NType::face);
    EXPECT_TRUE(loaded->HasComponent<CTransform>());
}

TEST_F(NFaceSaveTest, AnOlderNodeWithoutOffsetOrFadeLoadsWithNeither)
{
    NFace face;
    face.GetFaceBuffer().setFont(font);
    face.GetFaceBuffer().setCharacter(L'x');
    // An offset other than zero makes sure that the (0, 0) found after the load comes from the
    // absent element and not from a saved value.
    face.GetFaceBuffer().setOutlineOffset(4, 4);
    pugi::xml_node node = Save(face);
    pugi::xml_node properties = node.child("properties");
    // A face without a transition writes no fade attributes, so only the offset has to be taken
    // out by hand to get the older form.
    EXPECT_FALSE(properties.attribute("_read_transition.dest_alpha"));
    ASSERT_TRUE(properties.remove_child("getOutlineOffset"));

    Testing::CheckCapture checks;
    const std::shared_ptr<NFace> loaded = NFace::CreateFromData(node);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(checks.Checks(), 0) << checks.Text();
    EXPECT_EQ(loaded->GetFaceBuffer().getOutlineOffset(), CoreMath::Vector2i(0, 0));
    EXPECT_FALSE(loaded->GetReadTransition());
    EXPECT_FALSE(loaded->IsReadTransitionStarted());
    EXPECT_EQ(loaded->ReadAlphaFactor(), 1.0f);
}

TEST_F(NFaceSaveTest, ANodeThatCannotMakeAFaceGivesNoneWithItsCheck)
{
    NFace face;
    face.GetFaceBuffer().setFont(font);
    face.GetFaceBuffer().setCharacter(L'x');
    pugi::xml_node node = Save(face);
    // Everything else in the node stays valid, so the missing font file is the one reason for the
    // second failure.
    node.child("properties").attribute("font_filepath").set_value("/fonts/missing.ttf");

    Testing::CheckCapture checks;
    // A default node is a null handle and fails on the node check, before any font is looked for.
    // The two checks are counted separately so that each failure is tied to its own cause.
    EXPECT_FALSE(NFace::CreateFromData(pugi::xml_node()));
    EXPECT_EQ(checks.Count("FAILED CHECK: obj_node"), 1);
    EXPECT_FALSE(NFace::CreateFromData(node));
    EXPECT_EQ(checks.Count("FAILED CHECK: pFont"), 1);
}

}  // namespace
}  // namespace zav
