// The "CClickable" element: what a save keeps, and what a damaged one cannot force.
#include <gtest/gtest.h>

#include <memory>

#include "Code/81.Components/Clickable/Clickable.h"
#include "Code/81.Components/ComponentReaderRegistry.h"
#include "Support/CheckCapture.h"

namespace zav {
namespace {

using State = CClickable::State;

// Saves a record with values unlike the defaults and loads it through the registry. Whoever adds a
// saved field should set it here too, or its loss goes unnoticed.
TEST(ClickableSaveTest, ASavedClickableComesBackWithItsStatesCommandsAlphaAndPendingLine)
{
    CClickable saved;
    CClickable::Data& data = saved.GetData();
    data.state = State::held;
    data.state_prev = State::pressed;
    data.state_forced = State::clicked_up;
    // The quotes have to survive being written into XML and read back.
    data.on_touch_start_zav_command = L"log \"in\"";
    data.on_touch_exit_zav_command = L"log out";
    data.on_clicked_up_zav_command = L"log {{n}}";
    // The fraction tells cutting off from rounding: 200.75 comes back as 200, while rounding would
    // give 201.
    data.touch_min_alpha = 200.75f;
    data.waiting_for_parse_info_id = 7;
    data.keep_pressed_outside = true;

    pugi::xml_document doc;
    pugi::xml_node components = doc.append_child("components");
    saved.SaveToData(components);
    const pugi::xml_node node = components.child("CClickable");
    ASSERT_TRUE(node);

    // Looking the reader up by element name also proves that the component is registered under the
    // name it saves itself with.
    const CComponentReaderRegistry::Reader* reader = CComponentReaderRegistry::Find(L"CClickable");
    ASSERT_NE(reader, nullptr);
    const std::unique_ptr<CComponent> component = (*reader)(node);
    // A borrowed view of the object that component owns, so component must outlive it.
    const auto* loaded = dynamic_cast<const CClickable*>(component.get());
    ASSERT_NE(loaded, nullptr);
    const CClickable::Data& back = loaded->GetData();
    EXPECT_EQ(back.state, State::held);
    EXPECT_EQ(back.state_prev, State::pressed);
    EXPECT_EQ(back.state_forced, State::clicked_up);
    EXPECT_EQ(back.on_touch_start_zav_command, L"log \"in\"");
    EXPECT_EQ(back.on_touch_exit_zav_command, L"log out");
    EXPECT_EQ(back.on_clicked_up_zav_command, L"log {{n}}");
    // Read back as a whole number.
    EXPECT_EQ(back.touch_min_alpha, 200.0f);
    EXPECT_EQ(back.waiting_for_parse_info_id, 7);
    // The owner installs these again.
    EXPECT_FALSE(back.keep_pressed_outside);
    EXPECT_FALSE(back.touch_test);
}

// Just state is given, and 1 is touched. The other states fall back to untouched or to no forced
// state, no line is pending, and a missing minimum alpha reads as 0.
TEST(ClickableSaveTest, MissingAttributesGiveTheDefaultsAndAnAlphaOfZero)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<CClickable state=\"1\"/>"));
    const std::unique_ptr<CClickable> loaded = CClickable::CreateFromData(doc.child("CClickable"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetData().state, State::touched);
    EXPECT_EQ(loaded->GetData().state_prev, State::untouched);
    EXPECT_FALSE(loaded->GetData().state_forced);
    EXPECT_FALSE(loaded->GetData().waiting_for_parse_info_id);
    EXPECT_EQ(loaded->GetData().touch_min_alpha, 0.0f);
}

// States run from 0 to 4, so 5 is the first number past the end and -1 lies below the start. Each
// attribute is judged by itself: a bad state becomes untouched and a bad forced state is dropped,
// so the object cannot get stuck in it.
TEST(ClickableSaveTest, StatesThatDoNotExistAreRefusedWithAnError)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<CClickable state=\"5\" state_prev=\"-1\" state_forced=\"9\"/>"));
    Testing::CheckCapture capture;
    const std::unique_ptr<CClickable> loaded = CClickable::CreateFromData(doc.child("CClickable"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetData().state, State::untouched);
    EXPECT_EQ(loaded->GetData().state_prev, State::untouched);
    EXPECT_FALSE(loaded->GetData().state_forced);
    EXPECT_EQ(capture.Count("invalid state_forced: '9'"), 1) << capture.Text();
    EXPECT_EQ(capture.Count("invalid state: '5'"), 1) << capture.Text();
    EXPECT_EQ(capture.Count("invalid state_prev: '-1'"), 1) << capture.Text();
    // Bad numbers are reported as errors but are not failed checks, and the component is still
    // created.
    EXPECT_EQ(capture.Checks(), 0);
}

// A wrong element name is treated more strictly than a bad value: it gives no object at all and
// counts as one failed check.
TEST(ClickableSaveTest, AnotherElementIsAFailedCheck)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<CVolume val=\"1\"/>"));
    Testing::CheckCapture capture;
    EXPECT_EQ(CClickable::CreateFromData(doc.child("CVolume")), nullptr);
    EXPECT_EQ(capture.Checks(), 1);
}

}  // namespace
}  // namespace zav
