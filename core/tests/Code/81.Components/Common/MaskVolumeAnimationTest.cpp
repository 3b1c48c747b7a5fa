/*
 * Tests CMask, CVolume and CState_Animation, mainly by writing each to XML and reading it back.
 * Each round trip fills a component, lets SaveComponent write it below a fresh element, and passes
 * the returned node to the matching CreateFromData; the document has to stay alive while that node
 * is in use. The last test feeds the readers elements without attributes and then one of another
 * name, counting failed checks through CheckCapture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/81.Components/Mask.h"
#include "Code/81.Components/State_Animation.h"
#include "Code/81.Components/Volume.h"
#include "CommonFixture.h"
#include "Support/CheckCapture.h"

namespace zav::Testing {
namespace {

TEST(MaskTest, ApplyKeepsTheNameOfThatMoment)
{
    SceneFixture scene;
    auto mask = scene.Add<ProbeWith<>>(L"mask_a");
    auto masked = scene.Add<MaskedProbe>(L"masked");
    ASSERT_TRUE(mask && masked);

    CMask& component = masked->GetState(NStateGetMethod::PUSH).GetComponent<CMask>();
    EXPECT_TRUE(component.ApplyMask(mask, 1));
    mask->Rename(L"mask_b");
    // The rename must have taken effect first; otherwise the next check would hold even if the
    // mask followed the object's current name.
    ASSERT_EQ(mask->getName(), L"mask_b");

    EXPECT_EQ(component.mask_name, L"mask_a");
    EXPECT_EQ(component._mask_obj, mask);
    EXPECT_EQ(component.apply_type, 1);

    // A copy shares the mask object.
    const auto copy = component.Clone();
    EXPECT_EQ(static_cast<const CMask&>(*copy)._mask_obj, mask);
}

// The element holds the mask's name and type but no object, so the loaded mask has an empty
// _mask_obj. The two still compare equal, which means equality does not look at the reference.
TEST(MaskTest, SaveFormAndLoadedMaskHasNoReference)
{
    SceneFixture scene;
    auto mask = scene.Add<ProbeWith<>>(L"mask_a");
    ASSERT_TRUE(mask);
    CMask applied;
    applied.ApplyMask(mask, 1);

    pugi::xml_document doc;
    const pugi::xml_node element = SaveComponent(doc, applied);
    EXPECT_EQ(ElementText(element), "<CMask mask_name=\"mask_a\" apply_type=\"1\"/>");

    const auto loaded = CMask::CreateFromData(element);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(*loaded == applied);
    EXPECT_EQ(loaded->mask_name, L"mask_a");
    EXPECT_EQ(loaded->apply_type, 1);
    EXPECT_FALSE(loaded->_mask_obj);
}

TEST(VolumeTest, RoundTripAndDefaults)
{
    CVolume volume;
    volume.val = 0.35f;
    pugi::xml_document doc;
    const pugi::xml_node element = SaveComponent(doc, volume);
    // Nine significant digits are enough to restore any float exactly: 0.35f is written as
    // 0.349999994 and reads back as the same value.
    EXPECT_EQ(ElementText(element), "<CVolume val=\"0.349999994\"/>");
    const auto loaded = CVolume::CreateFromData(element);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->val, 0.35f);
    EXPECT_TRUE(*loaded == volume);
}

TEST(StateAnimationTest, RoundTrip)
{
    CState_Animation animation;
    animation._state_name = L"walk_ö";
    animation._repeat = true;
    animation._transition_ms = 0.1 + 0.2;  // needs all of a double's digits
    pugi::xml_document doc;
    const auto loaded = CState_Animation::CreateFromData(SaveComponent(doc, animation));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->_state_name, animation._state_name);
    EXPECT_TRUE(loaded->_repeat);
    // The comparison is exact. The sum is 0.30000000000000004, and cutting it to 0.3 would load
    // the neighbouring double.
    EXPECT_EQ(loaded->_transition_ms, animation._transition_ms);
    EXPECT_TRUE(*loaded == animation);
}

// Each reader on an element without attributes gives the defaults; on another element, nothing.
TEST(CommonComponentsTest, MissingAttributesLoadDefaultsAndWrongNamesAreRefused)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<CMask/><CVolume/><CState_Animation/><CPlayable/>"));
    CheckCapture capture;

    const auto mask = CMask::CreateFromData(doc.child("CMask"));
    ASSERT_TRUE(mask);
    EXPECT_TRUE(*mask == CMask());
    const auto volume = CVolume::CreateFromData(doc.child("CVolume"));
    ASSERT_TRUE(volume);
    EXPECT_TRUE(*volume == CVolume());
    const auto animation = CState_Animation::CreateFromData(doc.child("CState_Animation"));
    ASSERT_TRUE(animation);
    EXPECT_TRUE(*animation == CState_Animation());
    // Missing attributes count as no failed check, so the three counted below come from the wrong
    // element alone.
    EXPECT_EQ(capture.Checks(), 0);

    const pugi::xml_node other = doc.child("CPlayable");
    EXPECT_FALSE(CMask::CreateFromData(other));
    EXPECT_FALSE(CVolume::CreateFromData(other));
    EXPECT_FALSE(CState_Animation::CreateFromData(other));
    EXPECT_EQ(capture.Checks(), 3);
    for (const char* name : {"== L\"CMask\"", "== L\"CVolume\"", "== L\"CState_Animation\""})
        EXPECT_EQ(capture.Count(name), 1) << name;
}

}  // namespace
}  // namespace zav::Testing
