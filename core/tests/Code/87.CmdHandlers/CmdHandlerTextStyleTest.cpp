// The text box setting commands in the script host with DejaVu Sans: styles, shadows, layout,
// appearance and clearing, on the box in use ("msg") and on boxes named by a pattern. "msg" and
// "msg2" are text boxes, "caption" a text object shown whole at once.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Sprite/Basic/NSprite.h"
#include "Code/80.Obj/Text/Face/NFace.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Support/FontGame.h"
#include "Support/PngFiles.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

// Gives each test its own script host and three boxes that start from the same style, so a change
// seen on a box comes from the lines the test itself has run. Tests read the result from a box's
// state and from the glyphs it shows, since many commands treat the two differently.
class TextStyleCommandTest : public ::testing::Test {
protected:
    // The order matters: the font and images must be on disk before the commands look for them,
    // and the font manager must exist before AddBox loads a font. A failed ASSERT here leaves
    // SetUp early, and the test body is then not run.
    void SetUp() override
    {
        host.emplace();
        host->WriteFile("Data/Fonts/DejaVuSans.ttf", Testing::FontGame::FontBytes());
        host->WriteFile("Data/Images/skin.png", Testing::SolidPngBytes(40, 20, {10, 20, 30, 255}));
        host->WriteFile("Data/Images/icon.png", Testing::SolidPngBytes(8, 8, {255, 255, 0, 255}));
        ASSERT_TRUE(host->Start("SystemLog \"start\"\n"));
        // The headless host leaves fonts to the text commands; the engine game ends it.
        if (!CFontMgr::Exists())
            CFontMgr::Create();
        host->Step();
        msg = AddBox(L"msg", NType::textbox);
        msg2 = AddBox(L"msg2", NType::textbox);
        caption = AddBox(L"caption", NType::text);
        // The redisplay test counts on this 0: after SetText the caption is not flowing, and only
        // textRedisplay takes the fixed speed away.
        caption->GetState().formatSettings.textSpeed = 0;
        // A line without a box name acts on the box named here. Without it the short forms in the
        // tests would not reach "msg".
        host->Sys().curUseTextboxName.setCurVal(L"msg");
    }

    // Each box starts at 32 px with a shadow of kind 1 and thickness 2. Tests compare against
    // these numbers, so changing them here means changing the expectations too. The checks are
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    std::shared_ptr<NTextbox> AddBox(const std::wstring& name, NType type)
    {
        auto box = type == NType::text ? std::make_shared<NTextbox>(type, name, -1, -1)
                                       : std::make_shared<NTextbox>(type, name, 800, 200);
        sTextbox& state = box->GetState();
        EXPECT_TRUE(state.loadFontFromFile(L"DejaVuSans.ttf")) << host->Log();
        state.getCurFaceInfo().setCharacterSize(32);
        state.SetTextShadow(1, 2.0f, 0, 0, FaceColour());
        EXPECT_TRUE(CObjMgr::GetInstance().AddToEntities(box));
        return box;
    }

    // The faces of the glyphs a box shows, in order.
    static std::vector<std::shared_ptr<NFace>> Faces(NTextbox& box)
    {
        // The result holds the glyph objects themselves, not copies. Comparing two lists therefore
        // tells whether the text was laid out again (new pointers) or left in place (same
        // pointers). Empty slots are skipped, and glyphs of ruby boxes are not included; those
        // need a call of their own on the ruby box.
        std::vector<std::shared_ptr<NFace>> faces;
        for (const sTextbox::Line& line : box.GetState().getNLines())
            for (const std::shared_ptr<NFace>& face : line)
                if (face)
                    faces.push_back(face);
        return faces;
    }

    // Declared before the boxes because members are destroyed in reverse order: the fixture lets
    // go of its boxes first, while the host still exists.
    std::optional<Testing::ScriptHost> host;
    std::shared_ptr<NTextbox> msg;
    std::shared_ptr<NTextbox> msg2;
    std::shared_ptr<NTextbox> caption;
};

// A solid colour as the commands read it: its second stop stays white.
const FaceColour kStyleRed{{255, 0, 0, 255}, 1.0f, CoreMath::Colour::White};
// The fill of glyphs laid out before any colour command; finding it on a glyph shows that the
// glyph was not restyled.
const FaceColour kStyleWhite = FaceColour::Solid(CoreMath::Colour::White);

// ---- Styles ----

TEST_F(TextStyleCommandTest, ColourStylesLaterTextOnTheBoxInUseAndShownTextOnNamedBoxes)
{
    // The marked part "is" carries the ruby text "yeah", which lives in a text box of its own,
    // reached through the ruby map of the state.
    ASSERT_TRUE(msg->SetText(L"this <ruby yeah>is</> ab", false, false));
    ASSERT_TRUE(msg->GetState().ruby.begin()->second.ruby_textbox);
    const std::shared_ptr<NTextbox> ruby = msg->GetState().ruby.begin()->second.ruby_textbox;

    EXPECT_EQ(host->Run(L"textColour 255 0 0"), CommandResult::success);
    // The short form changes only the current style. The loop after it checks that glyphs already
    // on screen stay white.
    EXPECT_EQ(msg->GetState().getCurFaceInfo().getFillColor(), kStyleRed);
    for (const auto& face : Faces(*msg))
        EXPECT_EQ(face->GetFaceBuffer().getFillColor(), kStyleWhite);
    // The next text line is red.
    ASSERT_EQ(host->Run(L"\"cd"), CommandResult::success) << host->Log();
    // Every glyph must be red now. This holds because a quoted line replaces the text of the box;
    // had "cd" been added to the old text, its white glyphs would still be found.
    for (const auto& face : Faces(*msg))
        EXPECT_EQ(face->GetFaceBuffer().getFillColor(), kStyleRed);

    // Named: every shown glyph of the box and of its ruby boxes.
    ASSERT_TRUE(msg2->SetText(L"this <ruby yeah>is</> ab", false, false));
    const std::shared_ptr<NTextbox> ruby2 = msg2->GetState().ruby.begin()->second.ruby_textbox;
    ASSERT_TRUE(ruby2);
    // The line is read as first colour, position, second colour: 0 0 255 gives blue, 50% becomes
    // 0.5 and #00ff00 gives green. Alpha is left out in both colours and comes out as 255.
    EXPECT_EQ(host->Run(L"textColour msg2 0 0 255 50% #00ff00"), CommandResult::success);
    const FaceColour gradient{{0, 0, 255, 255}, 0.5f, {0, 255, 0, 255}};
    // A loop over no glyphs would pass without checking anything, so the list must be shown to
    // hold some first.
    ASSERT_FALSE(Faces(*msg2).empty());
    for (const auto& face : Faces(*msg2))
        EXPECT_EQ(face->GetFaceBuffer().getFillColor(), gradient);
    ASSERT_FALSE(Faces(*ruby2).empty());
    for (const auto& face : Faces(*ruby2))
        EXPECT_EQ(face->GetFaceBuffer().getFillColor(), gradient);
    // The named form sets the current style as well as the shown glyphs, so text added later
    // matches what is already there.
    EXPECT_EQ(msg2->GetState().getCurFaceInfo().getFillColor(), gradient);

    // A pattern naming two boxes changes both; a pattern naming none changes nothing.
    EXPECT_EQ(host->Run(L"textColour \"msg.*\" #ff0000"), CommandResult::success);
    EXPECT_EQ(msg->GetState().getCurFaceInfo().getFillColor(), kStyleRed);
    EXPECT_EQ(msg2->GetState().getCurFaceInfo().getFillColor(), kStyleRed);
    EXPECT_EQ(Faces(*msg2).front()->GetFaceBuffer().getFillColor(), kStyleRed);
    EXPECT_EQ(host->Run(L"textColour nobody 1 2 3"), CommandResult::success);

    // Skippable text keeps its own colour; no glyph is restyled.
    EXPECT_EQ(host->Run(L"textColourSkippable msg2 #808080"), CommandResult::success);
    ASSERT_TRUE(msg2->GetState().formatSettings.colour_skippable);
    // 0x80 is 128, and the parts left out take their defaults: alpha 255, first stop at 1.0 and a
    // white second stop, as with kStyleRed.
    EXPECT_EQ(*msg2->GetState().formatSettings.colour_skippable,
              FaceColour({128, 128, 128, 255}, 1.0f, CoreMath::Colour::White));
    EXPECT_EQ(Faces(*msg2).front()->GetFaceBuffer().getFillColor(), kStyleRed);

    // The log has not been cleared in this test, so the count covers all lines run so far,
    // including the pattern that names no box. Keep it ahead of the malformed line below, which is
    // meant to fail.
    EXPECT_EQ(host->LogCount("(error)"), 0) << host->Log();
    EXPECT_EQ(host->Run(L"textColour msg2"), CommandResult::error_invalid_input);
}

TEST_F(TextStyleCommandTest, SizeBoldFontAndNotImplementedStyles)
{
    ASSERT_TRUE(msg->SetText(L"ab", false, false));
    // Holding the old list keeps the old glyphs alive. A new glyph then cannot get the address of
    // a freed one, which makes the pointer comparisons below reliable.
    const auto before = Faces(*msg);
    EXPECT_EQ(host->Run(L"textSize 40"), CommandResult::success);
    EXPECT_EQ(msg->GetState().getCurFaceInfo().getCharacterSize(), 40);
    // Same pointers, and the first glyph is still 32 px: without a box name the new size waits for
    // later text.
    EXPECT_EQ(Faces(*msg), before);
    EXPECT_EQ(before.front()->GetFaceBuffer().getCharacterSize(), 32);

    // Named: laid out again at 40 px, shown whole at once.
    EXPECT_EQ(host->Run(L"textSize msg 40"), CommandResult::success);
    const auto after = Faces(*msg);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_NE(after.front(), before.front());
    EXPECT_EQ(after.front()->GetFaceBuffer().getCharacterSize(), 40);
    EXPECT_EQ(msg->getDisplayedText(), L"ab");
    EXPECT_EQ(host->Run(L"textSize msg big"), CommandResult::error_invalid_input);

    EXPECT_EQ(host->Run(L"textLineSize 50"), CommandResult::success);
    EXPECT_EQ(msg->GetState().formatSettings.textLineSize, 50);

    EXPECT_EQ(host->Run(L"textBold msg true"), CommandResult::success);
    EXPECT_EQ(msg->GetState().getCurFaceInfo().getStyle(), FaceStyle::Bold);
    for (const auto& face : Faces(*msg))
        EXPECT_EQ(face->GetFaceBuffer().getStyle(), FaceStyle::Bold);
    EXPECT_EQ(host->Run(L"textBold false"), CommandResult::success);
    EXPECT_EQ(msg->GetState().getCurFaceInfo().getStyle(), FaceStyle::Regular);
    // The shown glyph stays bold from the named line before, although the style is Regular again.
    // Style and glyphs may differ until the text is next laid out or restyled.
    EXPECT_EQ(Faces(*msg).front()->GetFaceBuffer().getStyle(), FaceStyle::Bold);
    EXPECT_EQ(host->Run(L"textBold msg yes"), CommandResult::error_invalid_input);

    // A font still fetched answers 19, then the box takes it.
    const CommandResult font = host->RunFetched(L"textFont msg DejaVuSans.ttf");
    EXPECT_EQ(font, CommandResult::success) << host->Log();
    // A font that does not exist ends in a handled failure once the fetch is over, and does not
    // keep the line waiting.
    EXPECT_EQ(host->RunFetched(L"textFont Missing.ttf"), CommandResult::failure_error_handled);

    for (const wchar_t* line : {L"textItalic true", L"textUnderline msg true", L"textStrike false"})
        EXPECT_EQ(host->Run(line), CommandResult::error_not_implemented) << NHelper::ws2s(line);
}

TEST_F(TextStyleCommandTest, ShadowsOfTheBoxInUseAndOfNamedBoxes)
{
    // The fields after the result are the outline expected on the box in use once the line has
    // run.
    struct Case {
        const wchar_t* line;
        CommandResult result;
        int kind;
        float thickness;
        FaceColour colour;
        CoreMath::Vector2i offset;
    };
    const CoreMath::Colour white = CoreMath::Colour::White;
    const CoreMath::Colour black{0, 0, 0, 255};
    // Rows run in order on the same box without a reset. In the first, 1 is the kind, 5 the
    // thickness, white runs to 25% (0.25), then comes black and the offset 25, 25. In the third,
    // the fourth number 10 is alpha, and with no offset given the 25, 25 of the row before goes
    // back to 0, 0. The kind 0 row must stay last, since the check after the loop expects kind 0.
    const Case cases[] = {
        {L"textShadow 1 5 255 255 255 25% #000000 25 25", CommandResult::success, 1, 5.0f, {white, 0.25f, black},
         {25, 25}},
        {L"textShadow 1 5 #ffffff 25 25", CommandResult::success, 1, 5.0f, {white, 1.0f, white}, {25, 25}},
        {L"textShadow 2 3 255 255 255 10 10% 255 255 255 25", CommandResult::success, 2, 3.0f,
         {{255, 255, 255, 10}, 0.1f, {255, 255, 255, 25}}, {0, 0}},
        {L"textShadow 0", CommandResult::success, 0, 0.0f, FaceColour(), {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(NHelper::ws2s(c.line));
        EXPECT_EQ(host->Run(c.line), c.result);
        const sTextbox& state = msg->GetState();
        EXPECT_EQ(state.formatSettings.textShadow, c.kind);
        EXPECT_FLOAT_EQ(state.getCurFaceInfo().getOutlineThickness(), c.thickness);
        EXPECT_EQ(state.getCurFaceInfo().getOutlineColor(), c.colour);
        EXPECT_EQ(state.getCurFaceInfo().getOutlineOffset(), c.offset);
    }
    // A percentage with no colour after it reads no colour; nothing changes.
    EXPECT_EQ(host->Run(L"textShadow 1 5 #ffffff 25%"), CommandResult::error_invalid_input);
    // The refused line asked for kind 1, so a 0 here shows that nothing is stored from a line that
    // cannot be read to its end.
    EXPECT_EQ(msg->GetState().formatSettings.textShadow, 0);

    // Named with kind 0: the outline goes from the style and from every shown glyph.
    ASSERT_TRUE(msg2->SetText(L"ab", false, false));
    // Makes sure the glyphs really have the outline from AddBox; otherwise the zero checked below
    // would prove nothing.
    ASSERT_FLOAT_EQ(Faces(*msg2).front()->GetFaceBuffer().getOutlineThickness(), 2.0f);
    EXPECT_EQ(host->Run(L"textShadow msg2 0"), CommandResult::success);
    EXPECT_FLOAT_EQ(msg2->GetState().getCurFaceInfo().getOutlineThickness(), 0.0f);
    for (const auto& face : Faces(*msg2))
        EXPECT_FLOAT_EQ(face->GetFaceBuffer().getOutlineThickness(), 0.0f);
    // The outline returns to glyphs already shown, not just to later text, and an offset may be
    // negative.
    EXPECT_EQ(host->Run(L"textShadow msg2 1 4 #ff0000 3 -2"), CommandResult::success);
    for (const auto& face : Faces(*msg2)) {
        EXPECT_FLOAT_EQ(face->GetFaceBuffer().getOutlineThickness(), 4.0f);
        EXPECT_EQ(face->GetFaceBuffer().getOutlineColor(), kStyleRed);
        EXPECT_EQ(face->GetFaceBuffer().getOutlineOffset(), CoreMath::Vector2i(3, -2));
    }
}

// What the form of a line may change on a box.
struct StyleBoxLook {
    int32_t size = 0;
    FaceColour fill;
    float outline = 0.0f;
    FaceColour outlineColour;
    // Counts child nodes, so an added skin shows up as a difference.
    size_t children = 0;
    // Compared by address only and never read through; the box keeps the icon.
    const void* icon = nullptr;
    int32_t drawMethod = 0;

    // Compares member by member, so a single changed field makes two looks differ. Floats are
    // compared exactly, which works because both sides are plain copies of stored values.
    bool operator==(const StyleBoxLook&) const = default;
};

StyleBoxLook StyleLookOf(NTextbox& box)
{
    sTextbox& state = box.GetState();
    const CFaceBuffer& style = state.getCurFaceInfo();
    // A box without wait icons gives a null pointer, so the first icon set on it counts as a
    // change.
    return {style.getCharacterSize(),
            style.getFillColor(),
            style.getOutlineThickness(),
            style.getOutlineColor(),
            state.GetComponent<CNode>().GetChildren().size(),
            state.waitIcons.empty() ? nullptr : state.waitIcons[0].icon.get(),
            state.formatSettings.text_draw_method};
}

// Which form a line has: one row per rule. The named form acts on msg2, the other on msg.
TEST_F(TextStyleCommandTest, TheFormOfALineDecidesItsTargets)
{
    struct Case {
        const wchar_t* line;
        bool named;
    };
    // Each row must give its target a value it does not have yet, because a line that sets the
    // present value would look like no change. For example, "textSize 41" takes msg from 32 to 41;
    // then "textSize msg2 42" takes msg2 from 32 to 42 while msg stays at 41. Mind this when
    // adding or reordering rows.
    const Case cases[] = {
        {L"textSize 41", false},                    // two tokens
        {L"textSize msg2 42", true},                // three tokens
        {L"textColour #010203", false},             // "#" in token 1
        {L"textColour 4 5 6", false},               // a number in token 1
        {L"textColour msg2 7 8 9", true},           // a name in token 1
        {L"textShadow 1 3 #010203", false},         // a number in token 1
        {L"textShadow msg2 1 4 #010203", true},     // a name in token 1
        {L"textboxSkin skin.png 0 0", false},       // token 1 loads as an image
        {L"textboxSkin msg2 skin.png 0 0", true},   // token 1 does not
        {L"textWaitIcon icon.png 0 0", false},      // token 1 loads as an image
        {L"textWaitIcon 1 icon.png 0 0", false},    // a number in token 1
        {L"textWaitIcon msg2 icon.png 0 0", true},  // neither
        {L"textDrawMethod 1", false},               // two tokens
        {L"textDrawMethod msg2 1 x", true},         // three or more
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(NHelper::ws2s(c.line));
        // Both looks are taken anew for each row, so changes left by earlier rows do not count.
        const StyleBoxLook inUse = StyleLookOf(*msg);
        const StyleBoxLook named = StyleLookOf(*msg2);
        host->ClearLog();
        EXPECT_EQ(host->RunFetched(c.line), CommandResult::success) << host->Log();
        // One flag drives both checks. For a named line msg must look the same and msg2 must
        // differ; for the short form it is the other way round.
        EXPECT_EQ(StyleLookOf(*msg) == inUse, c.named);
        EXPECT_EQ(StyleLookOf(*msg2) == named, !c.named);
        // A name where an image may stand is a correct line: the probe logs nothing.
        EXPECT_EQ(host->LogCount("(error)"), 0) << host->Log();
    }
}

// ---- Layout ----

TEST_F(TextStyleCommandTest, LayoutSettings)
{
    EXPECT_EQ(host->Run(L"textAutoIndent \"「(\""), CommandResult::success);
    EXPECT_EQ(host->Run(L"textAutoIndent \"『\" 5"), CommandResult::success);
    // The second line adds its character to the two from the first and does not replace them, so
    // three are left.
    EXPECT_EQ(msg->GetState().formatSettings.auto_indent_chars, (std::unordered_set<wchar_t>{L'「', L'(', L'『'}));
    EXPECT_EQ(msg->GetState().formatSettings.auto_indent_offset_extra, 5);
    EXPECT_EQ(host->Run(L"textAutoIndent msg2 \"“\""), CommandResult::success);
    EXPECT_EQ(msg2->GetState().formatSettings.auto_indent_chars, (std::unordered_set<wchar_t>{L'“'}));
    // The extra offset is optional and stays 0 here; the 5 given to the other box does not carry
    // over.
    EXPECT_EQ(msg2->GetState().formatSettings.auto_indent_offset_extra, 0);
    EXPECT_EQ(msg->GetState().formatSettings.auto_indent_chars.size(), 3u);

    EXPECT_EQ(host->Run(L"textIndent 7"), CommandResult::success);
    EXPECT_EQ(msg->GetState().formatSettings.auto_indent_offset, 7);
    // A word in place of the number is not refused here: the indent goes from 7 to 0. The spacing
    // command below does refuse one.
    EXPECT_EQ(host->Run(L"textIndent msg word"), CommandResult::success);
    EXPECT_EQ(msg->GetState().formatSettings.auto_indent_offset, 0);

    EXPECT_EQ(host->Run(L"textDisallowStart \"、。\""), CommandResult::success);
    EXPECT_EQ(host->Run(L"textDisallowEnd msg \"「\""), CommandResult::success);
    EXPECT_EQ(msg->GetState().formatSettings.disallow_start_chars, (std::unordered_set<wchar_t>{L'、', L'。'}));
    EXPECT_EQ(msg->GetState().formatSettings.disallow_end_chars, (std::unordered_set<wchar_t>{L'「'}));

    EXPECT_EQ(host->Run(L"textExtraSpacing 3 4"), CommandResult::success);
    EXPECT_EQ(msg->GetState().formatSettings.extra_spacing, CoreMath::Vector2i(3, 4));
    // Both numbers must be readable, or the line is refused.
    EXPECT_EQ(host->Run(L"textExtraSpacing msg 3 y"), CommandResult::error_invalid_input);

    // Word wrap: the box in use keeps its laid-out text, a named box is laid out again.
    ASSERT_TRUE(msg->SetText(L"ab", false, false));
    const auto shown = Faces(*msg);
    EXPECT_EQ(host->Run(L"textWordWrap false"), CommandResult::success);
    EXPECT_FALSE(msg->GetState().formatSettings.wordWrap);
    EXPECT_EQ(Faces(*msg), shown);
    EXPECT_EQ(host->Run(L"textWordWrap msg false"), CommandResult::success);
    EXPECT_NE(Faces(*msg).front(), shown.front());
    // Switches take the words true and false; 1 is refused, as "yes" is for textBold.
    EXPECT_EQ(host->Run(L"textWordWrap msg 1"), CommandResult::error_invalid_input);

    // DejaVu Sans has no vertical metrics.
    host->ClearLog();
    // The answer depends on the current font of the box, not on the form of the line. The refusal
    // is written to the log and the setting stays off.
    EXPECT_EQ(host->Run(L"textDir vertical"), CommandResult::failure_no_error);
    EXPECT_EQ(host->LogCount("current font:'/fonts/dejavusans.ttf' doesn't support vertical layouts"), 1)
        << host->Log();
    EXPECT_FALSE(msg->GetState().formatSettings.textVertical);
    EXPECT_EQ(host->Run(L"textDir msg horizontal"), CommandResult::success);

    // Alignment lays out the box in use at once; a text object is skipped with its error.
    const auto left = Faces(*msg);
    EXPECT_EQ(host->Run(L"textAlignment middle"), CommandResult::success);
    // "middle" is stored as 1; the caption checked below still has 0.
    EXPECT_EQ(msg->GetState().formatSettings.textAlignment, 1);
    ASSERT_FALSE(Faces(*msg).empty());
    EXPECT_NE(Faces(*msg).front(), left.front());
    host->ClearLog();
    // The line succeeds even though the only box it names is skipped, so the log is the only place
    // where the skip shows.
    EXPECT_EQ(host->Run(L"textAlignment caption right"), CommandResult::success);
    EXPECT_EQ(host->LogCount("obj: caption is of type: text. cannot set textAlignment."), 1) << host->Log();
    EXPECT_EQ(caption->GetState().formatSettings.textAlignment, 0);
    EXPECT_EQ(host->Run(L"textAlignment centre"), CommandResult::error_invalid_input);
    // An unknown word leaves the alignment set before it.
    EXPECT_EQ(msg->GetState().formatSettings.textAlignment, 1);
}

// ---- Appearance ----

TEST_F(TextStyleCommandTest, SpeedDrawMethodAndFlow)
{
    EXPECT_EQ(host->Run(L"textSpeed -1"), CommandResult::error_invalid_input);
    // 0 is the lowest speed accepted, and it is a real value: the setting holds 0, which is not
    // the same as holding none.
    EXPECT_EQ(host->Run(L"textSpeed 0"), CommandResult::success);
    EXPECT_EQ(msg->GetState().formatSettings.textSpeed, 0);
    EXPECT_EQ(msg->GetState().GetTextSpeed(), 0);

    // The two system speeds differ, 77 and 33, so the number read back tells which of them a box
    // follows.
    host->Sys().user_vars.getCurValMod().el.insert_or_assign(L"vn_sysAutoSpeed", VNVar(77.0f, VNVarRange::SYSTEM));
    host->Sys().user_vars.getCurValMod().el.insert_or_assign(L"vn_sysTextSpeed", VNVar(33.0f, VNVarRange::SYSTEM));
    EXPECT_EQ(host->Run(L"textSpeed followSystemAuto"), CommandResult::success);
    // Following the system empties the box's own speed; GetTextSpeed then has to take its value
    // from the system variables.
    EXPECT_FALSE(msg->GetState().formatSettings.textSpeed);
    EXPECT_TRUE(msg->GetState().formatSettings.text_speed_follow_auto);
    // With the read method normal, the 77 below can only come from the box's own follow setting,
    // not from the player reading in auto mode.
    ASSERT_EQ(host->Sys().sysTextReadMethod, TextReadMethod::normal);
    EXPECT_EQ(msg->GetState().GetTextSpeed(), 77);
    EXPECT_EQ(host->Run(L"textSpeed msg2 followSystem"), CommandResult::success);
    EXPECT_EQ(msg2->GetState().GetTextSpeed(), 33);
    // A number ends the following: the box has its own speed again and 33 no longer counts.
    EXPECT_EQ(host->Run(L"textSpeed msg2 12"), CommandResult::success);
    EXPECT_EQ(msg2->GetState().GetTextSpeed(), 12);

    EXPECT_EQ(host->Run(L"textDrawMethod 1"), CommandResult::success);
    EXPECT_EQ(msg->GetState().formatSettings.text_draw_method, 1);
    // The value must be a number, while a spare token after a valid one is accepted, as the last
    // row of the form table shows.
    EXPECT_EQ(host->Run(L"textDrawMethod msg2 x"), CommandResult::error_invalid_input);

    host->ClearLog();
    // A negative strength is read and then turned down with its own message, so the result differs
    // from that of a negative textSpeed, which counts as invalid input.
    EXPECT_EQ(host->Run(L"textFlowEffect -1"), CommandResult::failure_error_handled);
    EXPECT_EQ(host->LogCount("[Execute_textFlowEffect] strength needs to be at least 0. provided: -1"), 1)
        << host->Log();
    EXPECT_EQ(host->Run(L"textFlowEffect 3"), CommandResult::success);
    EXPECT_EQ(msg->GetState().formatSettings.textFlowStrength, 3);
}

TEST_F(TextStyleCommandTest, SkinsAndWaitIcons)
{
    struct Case {
        const wchar_t* line;
        const wchar_t* box;
        float scaleX;
        float scaleY;
    };
    // A single percentage sets both axes, so 50% gives 50 and 50, while 50% 25% gives 50 and 25.
    // The image name may be quoted or bare.
    const Case cases[] = {
        {L"textboxSkin msg2 skin.png 0 0 100%", L"msg2", 100.0f, 100.0f},
        {L"textboxSkin skin.png 5 6 50%", L"msg", 50.0f, 50.0f},
        {L"textboxSkin \"skin.png\" 5 6 50% 25%", L"msg", 50.0f, 25.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(NHelper::ws2s(c.line));
        const std::shared_ptr<NTextbox> box = std::wstring(c.box) == L"msg" ? msg : msg2;
        // Two rows act on msg, so its count does not start at zero for the second; only the growth
        // by one is checked.
        const size_t before = box->GetState().GetComponent<CNode>().GetChildren().size();
        host->ClearLog();
        ASSERT_EQ(host->RunFetched(c.line), CommandResult::success) << host->Log();
        EXPECT_EQ(host->LogCount("(error)"), 0) << host->Log();
        const auto& children = box->GetState().GetComponent<CNode>().GetChildren();
        // Each line adds one skin more.
        ASSERT_EQ(children.size(), before + 1);
        // The newest skin is the last child. The name does not tell skins apart, because both
        // skins of msg are called "msg_skin".
        const auto skin = std::dynamic_pointer_cast<NSprite>(children.back());
        ASSERT_TRUE(skin);
        EXPECT_EQ(skin->getName(), std::wstring(c.box) + L"_skin");
        EXPECT_EQ(skin->getNType(), NType::cg);
        const CTransform& transform = skin->GetState().GetComponent<CTransform>();
        // The msg2 row places its skin at 0 0 and the msg rows at 5 6, so the box name is enough
        // to choose the expected position.
        const bool origin = std::wstring(c.box) == L"msg2";
        EXPECT_FLOAT_EQ(transform.getZavPositionXYR_atCreateOrigin().x(), origin ? 0.0f : 5.0f);
        EXPECT_FLOAT_EQ(transform.getZavPositionXYR_atCreateOrigin().y(), origin ? 0.0f : 6.0f);
        EXPECT_FLOAT_EQ(transform.getZavPositionXYR_atCreateOrigin().z(), -1.0f);
        // Scale is kept in percent: an unscaled image has 100, not 1.
        EXPECT_FLOAT_EQ(transform.GetScale().x(), c.scaleX);
        EXPECT_FLOAT_EQ(transform.GetScale().y(), c.scaleY);
    }
    EXPECT_EQ(host->Run(L"textboxSkin skin.png"), CommandResult::error_invalid_input);
    EXPECT_EQ(host->Run(L"textboxSkin msg nothere.png 0 0"), CommandResult::failure_no_error);

    // The icon waits for its image first.
    host->WriteFile("Data/Images/icon2.png", Testing::SolidPngBytes(8, 8, {0, 255, 255, 255}));
    // A plain Run shows the first answer, given while the image is still loading; RunFetched below
    // gives the final one. The image must not have been used earlier in this test, or there would
    // be nothing to wait for.
    EXPECT_EQ(host->Run(L"textWaitIcon 1 icon2.png 10.7 20"), CommandResult::async_resource_loading);
    EXPECT_EQ(host->RunFetched(L"textWaitIcon 1 icon2.png 10.7 20"), CommandResult::success) << host->Log();
    ASSERT_FALSE(msg->GetState().waitIcons.empty());
    const IconInfo& icon = msg->GetState().waitIcons[0];
    EXPECT_EQ(icon.position_type, 1);
    // The fraction is cut off, not rounded: 10.7 becomes 10.
    EXPECT_EQ(icon.offset, CoreMath::Vector2f(10.0f, 20.0f));
    EXPECT_TRUE(icon.icon);
    // Only one of the two coordinates is given, so the line is refused even though its image
    // exists.
    EXPECT_EQ(host->RunFetched(L"textWaitIcon msg2 icon.png 3"), CommandResult::error_invalid_input);
}

// ---- Clearing and redisplay ----

TEST_F(TextStyleCommandTest, ClearingPoppingRedisplayAndRepeat)
{
    EXPECT_EQ(host->Run(L"textExplicitClear true"), CommandResult::success);
    host->ClearLog();
    EXPECT_EQ(host->Run(L"\"Hi"), CommandResult::error_invalid_input);
    EXPECT_EQ(host->LogCount("textExplicitClear true. cannot execute."), 1) << host->Log();
    // With explicit clearing on, a plain quoted line is refused, but the form with a leading minus
    // still shows its text.
    EXPECT_EQ(host->Run(L"-\"more"), CommandResult::success);
    EXPECT_EQ(msg->GetState().getString(), L"more");
    EXPECT_EQ(host->Run(L"textExplicitClear false"), CommandResult::success);
    EXPECT_EQ(host->Run(L"\"Hi"), CommandResult::success);
    // The new text replaces "more", so ordinary clearing is back.
    EXPECT_EQ(msg->GetState().getString(), L"Hi");

    struct Case {
        const wchar_t* line;
        const wchar_t* left;
    };
    // The count is taken from the end of the text: 1 leaves "a" of "ab". A count beyond the length
    // empties the box, and a negative one removes nothing, all without an error.
    const Case pops[] = {
        {L"textPop 3", L""},
        {L"textPop -1", L"ab"},
        {L"textPop 1", L"a"},
        {L"textPop msg 99999999", L""},
    };
    for (const Case& c : pops) {
        SCOPED_TRACE(NHelper::ws2s(c.line));
        // The text is set again for each row, so rows do not build on each other.
        ASSERT_TRUE(msg->SetText(L"ab", false, false));
        EXPECT_EQ(host->Run(c.line), CommandResult::success);
        EXPECT_EQ(msg->GetState().getString(), c.left);
        // String and shown glyphs must shrink together; "ab" has one glyph for each character.
        EXPECT_EQ(Faces(*msg).size(), std::wstring(c.left).size());
    }
    EXPECT_EQ(host->Run(L"textPop some"), CommandResult::error_invalid_input);

    ASSERT_TRUE(msg2->SetText(L"ab", false, false));
    EXPECT_EQ(host->Run(L"textClear msg2"), CommandResult::success);
    EXPECT_EQ(msg2->GetState().getString(), L"");
    // With no box in use, textClear still succeeds but has nothing to act on, so msg keeps "ab".
    // The name is put back afterwards because the short form of textRepeat below needs it.
    host->Sys().curUseTextboxName.setCurVal(L"");
    ASSERT_TRUE(msg->SetText(L"ab", false, false));
    EXPECT_EQ(host->Run(L"textClear"), CommandResult::success);
    EXPECT_EQ(msg->GetState().getString(), L"ab");
    host->Sys().curUseTextboxName.setCurVal(L"msg");

    // A text object of speed 0 flows in again at the system speed.
    host->Sys().user_vars.getCurValMod().el.insert_or_assign(L"vn_sysTextSpeed", VNVar(33.0f, VNVarRange::SYSTEM));
    ASSERT_TRUE(caption->SetText(L"cap", false, false));
    EXPECT_FALSE(caption->getTextCurrentlyFlowing());
    EXPECT_EQ(host->Run(L"textRedisplay caption ignored"), CommandResult::success);
    // The speed must be emptied, not just changed: with a 0 left in place the caption would again
    // appear whole and nothing would flow.
    EXPECT_FALSE(caption->GetState().formatSettings.textSpeed);
    EXPECT_EQ(caption->GetState().GetTextSpeed(), 33);
    EXPECT_TRUE(caption->getTextCurrentlyFlowing());

    EXPECT_EQ(host->Run(L"textRepeat true"), CommandResult::success);
    EXPECT_TRUE(msg->GetState().formatSettings.repeat_display);
    EXPECT_FALSE(msg2->GetState().formatSettings.repeat_display);
    EXPECT_EQ(host->Run(L"textRepeat msg2 true"), CommandResult::success);
    EXPECT_TRUE(msg2->GetState().formatSettings.repeat_display);
    EXPECT_EQ(host->Run(L"textRepeat msg2 on"), CommandResult::error_invalid_input);
}

}  // namespace
}  // namespace zav
