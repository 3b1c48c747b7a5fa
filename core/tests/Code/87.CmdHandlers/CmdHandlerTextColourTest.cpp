// Colours and gradients read from command tokens, shared by the text commands and the style tags.
#include "Code/87.CmdHandlers/CmdHandlerText.h"

#include <gtest/gtest.h>

#include "Code/89.Misc/Helper.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

// Feeds command lines through CreateFromLine into ParseColourFromTokens and compares the two
// colours, the gradient stop, whether a text box name was read and the index of the last token
// used. A refused line must give an empty result, and its remaining columns are not compared.
TEST(ParseColourFromTokensTest, ReadsColoursStopsAndNames)
{
    Testing::ScriptHost host;
    ASSERT_TRUE(host.Start("SystemLog \"start\"\n"));
    const CoreMath::Colour white = CoreMath::Colour::White;
    struct Case {
        const wchar_t* line;
        bool ok;
        bool named;
        FaceColour colour;
        int last;
    };
    // Token 0 is the command, so in the "box" row the closing 0 is token 6. There 80 in hex gives
    // alpha 128, while 150% is held at 1.0.
    const Case cases[] = {
        {L"textColour #ff0000", true, false, {{255, 0, 0, 255}, 1.0f, white}, 1},
        {L"textColour 1 2 3 4", true, false, {{1, 2, 3, 4}, 1.0f, white}, 4},
        {L"textColour box #00ff0080 50% 0 0 0", true, true, {{0, 255, 0, 128}, 0.5f, {0, 0, 0, 255}}, 6},
        {L"textColour #ffffff 150% #000000", true, false, {white, 1.0f, {0, 0, 0, 255}}, 3},
        {L"textShadow 1 5 #ffffff 35% 0 0 0", true, false, {white, 0.35f, {0, 0, 0, 255}}, 7},
        {L"textColour box", false, true, {}, 0},
        {L"textColour #ffffff 20% nothing", false, false, {}, 0},
    };
    for (const Case& c : cases) {
        const auto result = CmdHandlers::ParseColourFromTokens(ParseInfo::CreateFromLine(c.line));
        ASSERT_EQ(result.has_value(), c.ok) << NHelper::ws2s(c.line);
        if (!c.ok)
            continue;
        EXPECT_EQ(result->uses_textbox_name, c.named) << NHelper::ws2s(c.line);
        EXPECT_EQ(result->info, c.colour) << NHelper::ws2s(c.line);
        EXPECT_EQ(result->last_idx_included, c.last) << NHelper::ws2s(c.line);
    }
}

}  // namespace
}  // namespace zav
