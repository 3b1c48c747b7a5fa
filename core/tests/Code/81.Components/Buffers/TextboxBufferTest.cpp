// The text-box buffer: the flow's letter alphas, and the end of a script's display wait.
#include "Code/81.Components/Buffers/TextboxBuffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Text/Face/NFace.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/81.Components/Buffers/BufferMgr.h"
#include "Code/81.Components/Buffers/TextboxRenderInfo.h"
#include "Code/81.Components/Colour.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Support/CheckCapture.h"
#include "Support/FontGame.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

TEST(TextboxBufferAlphaTest, LettersFadeInOverStrengthLettersTimeOnceTheirTimeHasCome)
{
    struct Row {
        const char* what;
        int32_t letter, length, full, start, count, elapsed, strength, speed;
        int32_t alpha;
        int checks;
    };
    const Row rows[] = {
        {"first letter, fully in", 0, 4, 255, 0, 3, 120, 2, 50, 255, 0},
        {"second letter, 70 of 100 ms", 1, 4, 255, 0, 3, 120, 2, 50, 178, 0},
        {"third letter, 20 of 100 ms", 2, 4, 255, 0, 3, 120, 2, 50, 51, 0},
        {"fourth letter, not yet", 3, 4, 255, 0, 3, 120, 2, 50, 0, 0},
        {"elapsed exactly at its start", 2, 4, 255, 0, 3, 100, 2, 50, 0, 0},
        {"before the flow start", 1, 4, 200, 3, 1, 0, 2, 50, 200, 0},
        {"after the flow start, faded from it", 4, 6, 255, 3, 2, 75, 2, 50, 63, 0},
        {"no flow", 3, 4, 78, -1, -1, -1, 8, 50, 78, 0},
        {"strength 0, its time come", 1, 4, 255, 0, 2, 51, 0, 50, 255, 0},
        {"strength 0, its time not come", 1, 4, 255, 0, 2, 50, 0, 50, 0, 0},
        {"negative strength shows it at once", 1, 4, 255, 0, 2, 51, -1, 50, 255, 1},
        {"text shorter than the flow start", 3, 2, 255, 3, 1, 10, 2, 50, 25, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Testing::CheckCapture checks;
        EXPECT_EQ(CTextboxBuffer::CalcAlphaLetter(row.letter, row.length, row.full, row.start, row.count, row.elapsed,
                                                  row.strength, row.speed),
                  row.alpha);
        EXPECT_EQ(checks.Checks(), row.checks);
    }
}

// A script waiting in WAIT_TEXTDISPLAYFIN on the text box in use, whose text is two spaces: they
// have no pixels, so the draw needs no GL.
class TextboxBufferWaitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.WriteFile("Data/Fonts/DejaVuSans.ttf", Testing::FontGame::FontBytes());
        ASSERT_TRUE(host.Start("wait 1\n"));
        CFontMgr::Create();
        CBufferMgr::Create();
        box = std::make_shared<NTextbox>(NType::textbox, L"box");
        sTextbox& state = box->GetState();
        ASSERT_TRUE(state.loadFontFromFile(L"DejaVuSans.ttf"));
        state.getCurFaceInfo().setCharacterSize(32);
        ASSERT_TRUE(box->PushText(L"  ", true, false, false));
        ASSERT_EQ(state.getNLines().size(), 1u);
        ASSERT_EQ(state.getNLines()[0].size(), 2u);
        host.Sys().curUseTextboxName.setCurVal(L"box");
        ASSERT_TRUE(host.Main()->setParserState(ParserState::WAIT_TEXTDISPLAYFIN));
        ASSERT_EQ(host.Main()->getParserState(), ParserState::WAIT_TEXTDISPLAYFIN);
    }
    void TearDown() override
    {
        box.reset();
        CBufferMgr::Destroy();
        CFontMgr::Destroy();
    }

    // Both letters out for a while.
    static TextboxRenderInfo FlowedOut()
    {
        TextboxRenderInfo info;
        info.start_index = 0;
        info.visible_count = 2;
        info.elapsed_ms = 10000.0;
        return info;
    }

    Testing::ScriptHost host;
    std::shared_ptr<NTextbox> box;
    CTextboxBuffer buffer;
};

TEST_F(TextboxBufferWaitTest, ADrawWithTheLastLetterFullyOutReleasesTheWaitAtAnyBoxAlpha)
{
    for (const float alpha : {255.0f, 78.43f}) {
        SCOPED_TRACE(alpha);
        host.Main()->setParserState(ParserState::WAIT_TEXTDISPLAYFIN);
        box->GetState().GetComponent<CColour>().SetAlpha(alpha);
        buffer.RenderTextbox(*box, FlowedOut());
        EXPECT_EQ(host.Main()->getParserState(), ParserState::WAIT_TIME);
    }
}

TEST_F(TextboxBufferWaitTest, ADrawWithoutFlowWithLettersStillComingOrUnseenReleasesNothing)
{
    buffer.RenderTextbox(*box, TextboxRenderInfo{});
    EXPECT_EQ(host.Main()->getParserState(), ParserState::WAIT_TEXTDISPLAYFIN);

    TextboxRenderInfo coming = FlowedOut();
    coming.elapsed_ms = 40.0;
    buffer.RenderTextbox(*box, coming);
    EXPECT_EQ(host.Main()->getParserState(), ParserState::WAIT_TEXTDISPLAYFIN);

    // A box drawn at an alpha below 1 updates and draws nothing.
    const std::shared_ptr<NFace> first = box->GetState().getNLines()[0][0];
    first->SetReadTransition(0, 100.0);
    first->StartReadTransition();
    TextboxRenderInfo hidden = FlowedOut();
    hidden.delta_ms = 50.0;
    for (const float alpha : {0.0f, 0.5f}) {
        box->GetState().GetComponent<CColour>().SetAlpha(alpha);
        buffer.RenderTextbox(*box, hidden);
        EXPECT_EQ(host.Main()->getParserState(), ParserState::WAIT_TEXTDISPLAYFIN);
        EXPECT_EQ(first->GetReadTransition()->time_passed_ms, 0.0);
    }
    box->GetState().GetComponent<CColour>().SetAlpha(255.0f);
    TextboxRenderInfo shown;
    shown.delta_ms = 50.0;
    buffer.RenderTextbox(*box, shown);
    EXPECT_EQ(first->GetReadTransition()->time_passed_ms, 50.0);
    EXPECT_EQ(host.Main()->getParserState(), ParserState::WAIT_TEXTDISPLAYFIN);

    host.Sys().curUseTextboxName.setCurVal(L"another");
    buffer.RenderTextbox(*box, FlowedOut());
    EXPECT_EQ(host.Main()->getParserState(), ParserState::WAIT_TEXTDISPLAYFIN);
}

}  // namespace
}  // namespace zav
