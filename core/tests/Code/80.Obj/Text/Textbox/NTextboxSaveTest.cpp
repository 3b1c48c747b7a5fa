// Text boxes written to their save node and rebuilt from it: settings, glyphs, ruby, wait icons,
// and the scene load through the object type registry.
#include "Code/80.Obj/Text/Textbox/NTextbox.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/80.Obj/00/NRoot.h"
#include "Code/80.Obj/Sprite/Basic/NSprite.h"
#include "Code/80.Obj/Text/Face/NFace.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ObjMgr/ObjTypeRegistry.h"
#include "Platform/Image/Codec.h"
#include "TextboxFontHost.h"
#include "Support/ReportCapture.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

// Each test builds a text box, saves it into a pugixml node, rebuilds a second box from that node
// with NTextbox::CreateFromData and compares the two. Some tests change the saved tree between the
// two steps, to see what the load falls back to or refuses. SetUp has to start the script host
// first, because SaveBox dereferences it. The nodes passed around are handles into a document that
// each test owns, so that document must stay alive until the load is done.
class TextboxSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Testing::StartTextboxFontHost(host, [](Testing::ScriptHost& game) {
            // 4 by 4 pixels with 4 bytes each give 64 bytes, and 255 in every one makes the
            // picture opaque white.
            std::vector<std::uint8_t> rgba(4 * 4 * 4, 255);
            const Image::Image2D picture(Image::PixelStorage(4), Image::PixelFormat::RGBA8Unorm, {4, 4},
                                         std::move(rgba));
            // ASSERT_TRUE returns from the enclosing function only, here the lambda. If encoding
            // fails, the test is marked as failed and no icon is written, but SetUp itself carries
            // on.
            const auto png = Image::encodePng(picture);
            ASSERT_TRUE(png);
            game.WriteFile("Data/Images/icon.png", std::string(png->begin(), png->end()));
        });
    }

    // The configure hook receives the box's state, so a test can change settings that the default
    // box lacks. The tests pass no width when they only want to measure where a glyph lands.
    std::shared_ptr<NTextbox> SaveBox(NType type = NType::textbox, int32_t width = 0,
                                      const std::function<void(sTextbox&)>& configure = nullptr)
    {
        return Testing::MakeDejaVuBox(*host, type, width, 0, configure);
    }

    // The box's node in a document of its own.
    static pugi::xml_node SaveSaved(pugi::xml_document& doc, NTextbox& box)
    {
        // The returned handle points into doc and does not own the node. EXPECT_TRUE is used
        // because the ASSERT macros need a function returning void.
        pugi::xml_node node = doc.append_child("obj");
        EXPECT_TRUE(box.SaveObjToData(node));
        return node;
    }

    // A missing child yields an empty handle in pugixml, so chained lookups on the result do not
    // crash; they end in another empty handle.
    static pugi::xml_node SaveProps(pugi::xml_node obj) { return obj.child("properties"); }

    std::optional<Testing::ScriptHost> host;
};

TEST_F(TextboxSaveTest, ARoundTripKeepsLinesRubyIconAndReadFades)
{
    // Wide enough for "this is the" and not for the word after it.
    int32_t width = 0;
    {
        // The last glyph, the e, starts where "this is the " ends. Rounding that position up gives
        // a whole-number width that still holds the three words, while "end" starts at the edge
        // and has to wrap.
        auto probe = SaveBox();
        ASSERT_TRUE(probe->PushText(L"this is the e", false, false, false));
        width = static_cast<int32_t>(
            std::ceil(probe->GetState().getNLines().back().back()->GetFaceBuffer().getBasePos().x()));
    }
    // The thickness 2.7 has a fraction on purpose: the checks at the end expect 2.0 after the
    // load.
    auto box = SaveBox(NType::textbox, width, [](sTextbox& s) {
        s.formatSettings.wordWrap = true;
        s.formatSettings.textAlignment = 1;
        s.SetTextShadow(0, 2.7f, 3, 4, FaceColour::Solid(CoreMath::Colour(255, 0, 0, 255)));
    });
    // Saved while its text still flows, which needs play mode.
    host->Core().gameplaymode = true;
    // This push differs from the others in its third argument, and the next line checks that the
    // text is indeed flowing. The load is then tested against a box caught in the middle of its
    // text.
    ASSERT_TRUE(box->PushText(L"this <ruby yeah>is</> the end\nok", false, true, false)) << host->Log();
    ASSERT_TRUE(box->getTextCurrentlyFlowing());
    sTextbox& s = box->GetState();
    ASSERT_TRUE(s.SetWaitIcon(0, 0, L"icon.png", 2.0f, 3.0f)) << host->Log();
    box->SetTextAlignment(1);
    // The three lines are "this is the", "end" and "ok": one automatic break from the width and
    // one explicit line feed. The automatic break is also why the formatted string differs from
    // the plain one.
    ASSERT_EQ(s.getNLines().size(), 3u);
    ASSERT_NE(s.getFormattedString(), s.getString());
    NFace& fading = *s.getNLines()[0][1];
    fading.SetReadTransition(100, 500.0);
    fading.StartReadTransition();
    ASSERT_EQ(s.ruby.size(), 1u);
    RubyInfo& ruby = s.ruby.begin()->second;
    ruby.absolute_offset = RubyInfo::Offset{7, 2};
    // The ruby box may not exist yet at this point. One is then built by hand, with font and size
    // set before the text is pushed, so that the save has a nested box to write.
    if (!ruby.ruby_textbox) {
        ruby.ruby_textbox = std::make_shared<NTextbox>(NType::text, L"rubyTextbox");
        ASSERT_TRUE(ruby.ruby_textbox->GetState().loadFontFromFile(L"DejaVuSans.ttf"));
        ruby.ruby_textbox->GetState().getCurFaceInfo().setCharacterSize(16);
        ASSERT_TRUE(ruby.ruby_textbox->PushText(L"yeah", false, false, false));
    }

    pugi::xml_document doc;
    const pugi::xml_node node = SaveSaved(doc, *box);
    // Capturing starts after the save, so the count of failed checks covers the load alone.
    Testing::ReportCapture capture;
    const std::shared_ptr<NTextbox> loaded = NTextbox::CreateFromData(node);
    ASSERT_TRUE(loaded) << capture.Text();
    EXPECT_EQ(capture.Checks(), 0) << capture.Text();

    sTextbox& l = loaded->GetState();
    // Shown whole at once: it does not flow again.
    EXPECT_FALSE(loaded->getTextCurrentlyFlowing());
    // The original is still flowing, so the loaded box's displayed text is compared with the whole
    // string and not with what the original shows.
    EXPECT_EQ(loaded->getDisplayedText(), s.getString());
    EXPECT_EQ(loaded->getNType(), NType::textbox);
    EXPECT_EQ(loaded->getName(), L"tb");
    EXPECT_EQ(l.getString(), s.getString());
    EXPECT_EQ(l.getFormattedString(), s.getFormattedString());
    ASSERT_EQ(l.getNLines().size(), s.getNLines().size());
    // The sizes are asserted before the elements are indexed, both for the lines and for the
    // glyphs in each line; a mismatch ends the test instead of reading past the end.
    for (size_t i = 0; i < s.getNLines().size(); ++i) {
        ASSERT_EQ(l.getNLines()[i].size(), s.getNLines()[i].size()) << i;
        for (size_t j = 0; j < s.getNLines()[i].size(); ++j)
            EXPECT_EQ(l.getNLines()[i][j]->GetFaceBuffer().getBasePos(),
                      s.getNLines()[i][j]->GetFaceBuffer().getBasePos())
                << i << ' ' << j;
    }
    const auto& fade = l.getNLines()[0][1]->GetReadTransition();
    ASSERT_TRUE(fade.has_value());
    EXPECT_EQ(fade->dest_alpha, 100);
    EXPECT_DOUBLE_EQ(fade->transition_ms, 500.0);
    EXPECT_TRUE(l.getNLines()[0][1]->IsReadTransitionStarted());
    EXPECT_FALSE(l.getNLines()[0][0]->GetReadTransition().has_value());

    ASSERT_EQ(l.ruby.size(), 1u);
    const RubyInfo& lr = l.ruby.begin()->second;
    EXPECT_EQ(l.ruby.begin()->first, s.ruby.begin()->first);
    EXPECT_EQ(lr.word, L"is");
    EXPECT_EQ(lr.ruby, L"yeah");
    EXPECT_EQ(lr.position, ruby.position);
    ASSERT_TRUE(lr.absolute_offset.has_value());
    EXPECT_EQ(lr.absolute_offset->distance, 7);
    EXPECT_EQ(lr.absolute_offset->start, 2);
    ASSERT_TRUE(lr.ruby_textbox);
    EXPECT_EQ(lr.ruby_textbox->getNType(), NType::text);
    EXPECT_EQ(lr.ruby_textbox->getName(), L"rubyTextbox");
    EXPECT_EQ(lr.ruby_textbox->GetState().getString(), L"yeah");
    EXPECT_EQ(lr.ruby_textbox->GetState().getCurFaceInfo().getCharacterSize(),
              ruby.ruby_textbox->GetState().getCurFaceInfo().getCharacterSize());
    EXPECT_FALSE(lr.ruby_textbox->getTextCurrentlyFlowing());

    ASSERT_EQ(l.waitIcons.size(), 1u);
    EXPECT_EQ(l.waitIcons[0].position_type, 0);
    EXPECT_EQ(l.waitIcons[0].offset, CoreMath::Vector2f(2.0f, 3.0f));
    ASSERT_TRUE(l.waitIcons[0].icon);
    // The icon is a separate object after the load, so the animation names are compared and not
    // the pointers.
    EXPECT_EQ(l.waitIcons[0].icon->GetState().GetComponent<CSpriteAnimationCtrl>().getAnimationName(),
              s.waitIcons[0].icon->GetState().GetComponent<CSpriteAnimationCtrl>().getAnimationName());

    const TextboxFormatSettings& ls = l.formatSettings;
    EXPECT_EQ(ls.width, width);
    EXPECT_TRUE(ls.wordWrap);
    EXPECT_EQ(ls.textAlignment, 1);
    EXPECT_EQ(ls.textShadow, 0);
    // The thickness loses its fraction; no speed of its own stays none; the line size in use is kept.
    EXPECT_FLOAT_EQ(l.getCurFaceInfo().getOutlineThickness(), 2.0f);
    EXPECT_EQ(l.getCurFaceInfo().getOutlineOffset(), CoreMath::Vector2i(3, 4));
    EXPECT_EQ(l.getCurFaceInfo().getOutlineColor(), FaceColour::Solid(CoreMath::Colour(255, 0, 0, 255)));
    EXPECT_EQ(l.getCurFaceInfo().getCharacterSize(), 32);
    EXPECT_FALSE(ls.textSpeed.has_value());
    EXPECT_EQ(ls.textLineSize, std::optional<int32_t>(48));
    EXPECT_EQ(l.GetFontPath(), s.GetFontPath());
}

// Each automatic break comes back in the formatted text, also one that ends a line before an
// explicit line feed and one between two automatic breaks.
TEST_F(TextboxSaveTest, AutomaticBreaksComeBackInTheFormattedText)
{
    // The width is where the d of "abcd" starts, yet the expected lines hold four letters: a glyph
    // that starts within the width stays on its line, and the next one breaks.
    int32_t width = 0;
    {
        auto probe = SaveBox();
        ASSERT_TRUE(probe->PushText(L"abcd", false, false, false));
        width = static_cast<int32_t>(
            std::ceil(probe->GetState().getNLines().back().back()->GetFaceBuffer().getBasePos().x()));
    }
    auto box = SaveBox(NType::text, width);
    ASSERT_TRUE(box->PushText(L"abcdefghij\n\nxy", false, false, false));
    const std::wstring formatted = box->GetState().getFormattedString();
    // The ten letters split after d and after h, leaving "ij". The two explicit line feeds follow
    // unchanged, so the empty line between "ij" and "xy" survives.
    ASSERT_EQ(formatted, L"abcd\nefgh\nij\n\nxy");

    pugi::xml_document doc;
    const std::shared_ptr<NTextbox> loaded = NTextbox::CreateFromData(SaveSaved(doc, *box));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetState().getFormattedString(), formatted);
    // The plain string must come back without the automatic breaks; otherwise they would turn into
    // explicit ones with each save.
    EXPECT_EQ(loaded->GetState().getString(), L"abcdefghij\n\nxy");
}

TEST_F(TextboxSaveTest, ABoxWithoutAFontSavesAndLoads)
{
    // Built directly, since the boxes from SaveBox come with a font.
    auto box = std::make_shared<NTextbox>(NType::textbox, L"plain", 100, 50);
    pugi::xml_document doc;
    Testing::ReportCapture capture;
    const std::shared_ptr<NTextbox> loaded = NTextbox::CreateFromData(SaveSaved(doc, *box));
    ASSERT_TRUE(loaded) << capture.Text();
    EXPECT_EQ(capture.Checks(), 0) << capture.Text();
    EXPECT_FALSE(loaded->GetState().getCurFaceInfo().getFont());
    EXPECT_EQ(loaded->GetState().formatSettings.width, 100);
    EXPECT_EQ(loaded->GetState().formatSettings.height, 50);
    EXPECT_TRUE(loaded->GetState().fonts.empty());
    EXPECT_EQ(host->LogCount("(error)"), 0) << host->Log();
}

TEST_F(TextboxSaveTest, MissingKeysKeepTheRecordDefaults)
{
    // Each value differs from the default expected at the end: 3 against 8, 0 against 1, 100
    // against 255, false against true. A load that mixed up saved values and defaults would show
    // in any of the four.
    auto box = SaveBox(NType::textbox, 0, [](sTextbox& s) {
        s.formatSettings.textFlowStrength = 3;
        s.formatSettings.textShadow = 0;
        s.formatSettings.read_transition_dest_alpha = 100;
        s.formatSettings.wait_called_for_text = false;
    });
    pugi::xml_document doc;
    const pugi::xml_node node = SaveSaved(doc, *box);
    const auto settings = [](const std::shared_ptr<NTextbox>& b) {
        const TextboxFormatSettings& s = b->GetState().formatSettings;
        return std::array<int32_t, 4>{s.textFlowStrength, s.textShadow, s.read_transition_dest_alpha,
                                      s.wait_called_for_text ? 1 : 0};
    };
    // Loading the untouched node first proves that the four keys are written and read, so the
    // later change can only come from their removal.
    const std::shared_ptr<NTextbox> saved = NTextbox::CreateFromData(node);
    ASSERT_TRUE(saved);
    EXPECT_EQ(settings(saved), (std::array<int32_t, 4>{3, 0, 100, 0}));

    // remove_attribute returns false for a key that is not there, so renaming a key in the save
    // format fails here instead of leaving the test with nothing removed.
    for (const char* key : {"textFlowStrength", "textShadow", "read_transition_dest_alpha", "wait_called_for_text"})
        ASSERT_TRUE(SaveProps(node).remove_attribute(key)) << key;
    const std::shared_ptr<NTextbox> missing = NTextbox::CreateFromData(node);
    ASSERT_TRUE(missing);
    EXPECT_EQ(settings(missing), (std::array<int32_t, 4>{8, 1, 255, 1}));
}

// The load is all or nothing.
TEST_F(TextboxSaveTest, ABadPartFailsTheWholeBox)
{
    // spoil edits the saved tree in place, and report is a piece of text that must turn up in the
    // reports captured during the failed load.
    struct Case {
        const char* name;
        std::function<void(pugi::xml_node obj)> spoil;
        const char* report;
    };
    const Case cases[] = {
        {"wait icon misnamed",
         [](pugi::xml_node obj) { SaveProps(obj).child("waitIcons").child("iconInfo").set_name("icon"); }, "iconInfo"},
        {"glyph without its font",
         [](pugi::xml_node obj) {
             // child() returns the first match, so only the first glyph of the first line is
             // pointed at a font path the box does not have. One bad glyph is enough to lose the
             // whole box.
             pugi::xml_node glyph = SaveProps(obj).child("text").child("line").child("obj");
             glyph.child("properties").attribute("font_filepath").set_value("/fonts/none.ttf");
         },
         "face"},
        {"ruby without its box",
         [](pugi::xml_node obj) { SaveProps(obj).child("ruby").child("rubyText").remove_child("obj"); },
         "!rubyTextboxNode.empty()"},
    };
    // Box and document are made anew for each case, because the damage stays in the tree.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto box = SaveBox();
        ASSERT_TRUE(box->PushText(L"a<ruby b>c</>", false, false, false));
        ASSERT_TRUE(box->GetState().SetWaitIcon(0, 1, L"icon.png", 0.0f, 0.0f));
        RubyInfo& ruby = box->GetState().ruby.begin()->second;
        if (!ruby.ruby_textbox)
            ruby.ruby_textbox = std::make_shared<NTextbox>(NType::text, L"rubyTextbox");
        pugi::xml_document doc;
        const pugi::xml_node node = SaveSaved(doc, *box);
        // The same node loads before it is spoiled, which ties the failure below to that one edit.
        // The capture starts only after this load, so its reports cannot be counted.
        ASSERT_TRUE(NTextbox::CreateFromData(node));
        c.spoil(node);
        Testing::ReportCapture capture;
        EXPECT_FALSE(NTextbox::CreateFromData(node));
        EXPECT_GE(capture.Count(c.report), 1) << capture.Text();
    }
}

TEST_F(TextboxSaveTest, TheBacklogBoxSavesNoGlyphsAndNoRuby)
{
    auto box = SaveBox(NType::sysBacklogTextbox);
    // The text has both glyphs and a ruby, so their absence from the node comes from the box's
    // type and not from an empty box.
    ASSERT_TRUE(box->PushText(L"a<ruby b>c</>", false, false, false));
    pugi::xml_document doc;
    const pugi::xml_node node = SaveSaved(doc, *box);
    EXPECT_TRUE(SaveProps(node).child("text").empty());
    EXPECT_TRUE(SaveProps(node).child("ruby").empty());
    const std::shared_ptr<NTextbox> loaded = NTextbox::CreateFromData(node);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getNType(), NType::sysBacklogTextbox);
    EXPECT_TRUE(loaded->GetState().getNLines().empty());
    EXPECT_TRUE(loaded->GetState().ruby.empty());
}

TEST_F(TextboxSaveTest, ASceneSaveReloadsATextBoxThroughTheRegistry)
{
    for (const NType type : {NType::text, NType::textbox, NType::sysBacklogTextbox})
        ASSERT_TRUE(CObjTypeRegistry::Register(type, [](const pugi::xml_node& node) {
            // The pointer is converted to the base type the registry works with; a failed load
            // stays null through the conversion.
            return std::shared_ptr<NObj>(NTextbox::CreateFromData(node));
        }));
    auto box = SaveBox(NType::text);
    ASSERT_TRUE(box->PushText(L"hello", false, false, false));
    ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(box));

    pugi::xml_document doc;
    pugi::xml_node save = doc.append_child("save");
    ASSERT_TRUE(CObjMgr::GetInstance().SaveToData(save));
    ASSERT_TRUE(CObjMgr::GetInstance().CreateFromData(save)) << host->Log();

    std::shared_ptr<NTextbox> loaded;
    // The rebuilt box is looked up by name among the root's children, since the load returns only
    // success or failure. If several match, the last one is kept.
    for (const auto& child : CoreHelper::Entities().pRoot->GetState().GetComponent<CNode>().GetChildren())
        if (auto found = std::dynamic_pointer_cast<NTextbox>(child); found && found->getName() == L"tb")
            loaded = found;
    ASSERT_TRUE(loaded);
    // box still holds the original, so its address cannot have been reused; a different pointer
    // therefore means a newly built object.
    EXPECT_NE(loaded, box);
    EXPECT_EQ(loaded->getNType(), NType::text);
    EXPECT_EQ(loaded->GetState().getString(), L"hello");
    // The registry is reached through static calls and does not belong to the fixture, so the test
    // takes back the three types it registered.
    for (const NType type : {NType::text, NType::textbox, NType::sysBacklogTextbox})
        CObjTypeRegistry::Unregister(type);
}

}  // namespace
}  // namespace zav
