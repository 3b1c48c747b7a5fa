// The component's save form: what is written, and a load that comes back on the same frame.
#include <sstream>

#include <pugixml.hpp>

#include "Code/81.Components/ComponentReaderRegistry.h"
#include "Code/89.Misc/Helper_xml.h"
#include "SpriteAnimationGame.h"
#include "Support/CheckCapture.h"

namespace zav {
namespace {

using Testing::CheckCapture;

// Fixture for save and load round trips. A test drives a component, passes it to Save, hands the
// resulting element to Load and compares the two components. The three frames of "anim" last 300
// ms each, so 420.5 ms of updates end 120.5 ms into frame 1.
class SpriteAnimationSaveTest : public Testing::SpriteAnimationGame {
protected:
    SpriteAnimationSaveTest()
    {
        for (const char* name : {"a.png", "b.png", "c.png"})
            WriteImage(name, 4, 4);
        Define(L"anim", 0, {L"1", L"a.png", L"300", L"b.png", L"300", L"c.png", L"300"});
    }

    // The saved element, kept in doc.
    pugi::xml_node Save(const CSpriteAnimationCtrl& ctrl)
    {
        // Emptying doc first means the lookup below can find just the element written now. It also
        // destroys the nodes of an earlier Save, so a test must be done with an old node before
        // saving again.
        doc.reset();
        pugi::xml_node components = doc.append_child("components");
        ctrl.SaveToData(components);
        // If the component wrote nothing this is an empty node, and the reads that follow see
        // missing attributes instead of crashing.
        return components.child("CSpriteAnimationCtrl");
    }

    // Through the reader the object loader uses.
    static std::unique_ptr<CSpriteAnimationCtrl> Load(const pugi::xml_node& node)
    {
        const CComponentReaderRegistry::Reader* reader = CComponentReaderRegistry::Find(L"CSpriteAnimationCtrl");
        EXPECT_TRUE(reader);
        // ASSERT_TRUE needs a function returning void, so the missing reader is recorded with
        // EXPECT_TRUE and the null return keeps the call below from dereferencing it.
        if (!reader)
            return nullptr;
        std::unique_ptr<CComponent> loaded = (*reader)(node);
        // Ownership passes from the base pointer to the derived one. The cast has no runtime check
        // and relies on the reader under this name building this type; a null result stays null.
        return std::unique_ptr<CSpriteAnimationCtrl>(static_cast<CSpriteAnimationCtrl*>(loaded.release()));
    }

    // Owns the memory behind the nodes that Save returns, so it has to live as long as they are
    // read.
    pugi::xml_document doc;
};

TEST_F(SpriteAnimationSaveTest, AnAnimationComesBackOnItsFrame)
{
    CSpriteAnimationCtrl ctrl;
    ASSERT_TRUE(ctrl.loadTextureFromFile(L"anim"));
    ctrl.Update(300);
    // The first update uses up frame 0 exactly; this one leaves a fraction of a millisecond in
    // frame 1.
    ctrl.Update(120.5);
    const pugi::xml_node node = Save(ctrl);
    EXPECT_EQ(NHelperXML::attributeText(node, L"frame_passed_ms"), L"120.5");
    // An override that was not set leaves no child element behind.
    EXPECT_FALSE(node.child("texture_render_size_override"));

    const auto loaded = Load(node);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetData().frame_idx, 1);
    // The saved text has 120.5, but loading keeps whole milliseconds, so up to one millisecond of
    // progress is lost.
    EXPECT_EQ(loaded->GetData().frame_passed_ms, 120);
    EXPECT_EQ(loaded->GetCurrentTextureInfo().texture, ctrl.GetCurrentTextureInfo().texture);
    // 120 + 180 reaches the 300 ms of the frame exactly, which is enough to move on to frame 2.
    loaded->Update(180);
    EXPECT_EQ(loaded->GetData().frame_idx, 2);
}

TEST_F(SpriteAnimationSaveTest, ACrossFadeComesBackWithItsElapsedTime)
{
    CSpriteAnimationCtrl ctrl;
    ASSERT_TRUE(ctrl.loadTextureFromFile(L"a.png"));
    ASSERT_TRUE(ctrl.StartImageTransition(L"b.png", L"", 1000, false));
    // Saved with its fraction and loaded as 400, like the frame time of an animation.
    ctrl.Update(400.75);
    const auto loaded = Load(Save(ctrl));
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->GetTransitionData()._is_image_transition);
    EXPECT_EQ(FramePaths(*loaded), (std::vector<std::wstring>{L"/images/a.png", L"/images/b.png"}));
    EXPECT_EQ(loaded->GetData().frame_duration_ms, 1000);
    EXPECT_EQ(loaded->GetData().frame_passed_ms, 400);
    // 400 + 599 = 999, one millisecond short of the duration, so the fade still runs; the next
    // update reaches 1000 and ends it.
    loaded->Update(599);
    EXPECT_TRUE(loaded->GetTransitionData()._is_image_transition);
    loaded->Update(1);
    EXPECT_FALSE(loaded->GetTransitionData()._is_image_transition);
    // At its end the loaded component takes the destination as its own image name, so that name
    // must have survived the save too.
    EXPECT_EQ(loaded->getAnimationName(), L"b.png");
}

TEST_F(SpriteAnimationSaveTest, AStillImageAndItsSizeOverride)
{
    CSpriteAnimationCtrl ctrl;
    ASSERT_TRUE(ctrl.loadTextureFromFile(L"a.png"));
    ctrl.GetData().texture_render_size_override = CoreMath::Vector2i(30, 20);
    const pugi::xml_node node = Save(ctrl);
    // A still image has no current frame, which is stored as -1.
    EXPECT_EQ(NHelperXML::attributeInt(node, L"frame_idx"), -1);
    std::ostringstream text;
    node.print(text, "", pugi::format_raw);
    // The whole text is compared, so renaming, reordering or adding an attribute fails here even
    // if loading still works.
    EXPECT_EQ(text.str(),
              "<CSpriteAnimationCtrl anim_name=\"a.png\" frame_idx=\"-1\" frame_passed_ms=\"0\" "
              "frame_duration_ms=\"-1\" frames_total_duration_ms_override=\"-1\" invertedVer=\"false\" "
              "invertedHor=\"false\" transition_type=\"0\" play_animation=\"true\" pause_animation_at_idx=\"-1\">"
              "<texture_render_size_override x=\"30\" y=\"20\"/>"
              "<ImageTransitionInfo _is_image_transition=\"false\" dest_texture_name_in_images=\"\" "
              "alpha_texture_name_in_images=\"\" sync_cmd=\"false\" src_script_idx=\"0\"/></CSpriteAnimationCtrl>");
    const auto loaded = Load(node);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->HasAnimation());
    EXPECT_EQ(loaded->GetData().frame_idx, -1);
    // The size comes from the override, not from the 4x4 image.
    EXPECT_EQ(loaded->GetCurrentTextureInfo().render_size, CoreMath::Vector2i(30, 20));
}

TEST_F(SpriteAnimationSaveTest, ElementsThatGiveNoComponent)
{
    struct Row {
        const char* xml;
        const char* check;
    };
    // The first element lacks the child for the transition, the second has the wrong element name.
    // The check column is the source text of the condition that fails.
    const Row rows[] = {
        {"<CSpriteAnimationCtrl anim_name=\"a.png\"/>", "ImageTransitionInfo_node"},
        {"<CColour/>", "tstring(component_node.name()) == L\"CSpriteAnimationCtrl\""},
    };
    for (const Row& row : rows) {
        pugi::xml_document element;
        ASSERT_TRUE(element.load_string(row.xml));
        // Made anew for each row, so the count below belongs to one load.
        CheckCapture checks;
        EXPECT_FALSE(CSpriteAnimationCtrl::CreateFromData(element.first_child())) << row.xml;
        EXPECT_EQ(checks.Checks(), 1);
        EXPECT_TRUE(Reported(checks, row.check)) << row.check;
    }
    // An image a save names that is gone is the save's matter: the texture's one error, no check.
    {
        pugi::xml_document element;
        ASSERT_TRUE(element.load_string(
            "<CSpriteAnimationCtrl anim_name=\"gone.png\"><ImageTransitionInfo/></CSpriteAnimationCtrl>"));
        CheckCapture checks;
        EXPECT_FALSE(CSpriteAnimationCtrl::CreateFromData(element.first_child()));
        EXPECT_EQ(checks.Checks(), 0) << checks.Text();
        EXPECT_EQ(checks.Count("texture does not exist:/images/gone.png"), 1) << checks.Text();
    }

    // Missing switches read as stopped at frame 0, as saves of the engine never leave them out.
    pugi::xml_document bare;
    ASSERT_TRUE(bare.load_string("<CSpriteAnimationCtrl><ImageTransitionInfo/></CSpriteAnimationCtrl>"));
    const auto loaded = CSpriteAnimationCtrl::CreateFromData(bare.first_child());
    // No image name is given, yet the component is built, because the required transition child is
    // there.
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->GetData().play_animation);
    EXPECT_EQ(loaded->GetData().pause_animation_at_idx, 0);
    EXPECT_FALSE(loaded->GetCurrentTextureInfo_Optional());
}

}  // namespace
}  // namespace zav
