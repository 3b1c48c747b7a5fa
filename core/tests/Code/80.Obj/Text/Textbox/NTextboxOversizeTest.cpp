// Text whose whole-text picture would need a texture beyond the graphics limit, played through
// script lines: one error naming the object and the size, the text drawn clipped to the limit, no
// failed check, and the script and the frames go on.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Code/88.Managers/CommandMgr/CommandResult.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Code/90.Utility/Check.h"
#include "Platform/Gfx/Context.h"
#include "Platform/Image/Image2D.h"
#include "Support/FontGame.h"
#include "Support/GlContext.h"
#include "Support/HostRenderers.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

struct OversizeRow {
    const char* what;
    std::string lines;
    // The start of the one error expected.
    const char* error;
    // The line flows in a text box; the reader's click shows it whole.
    bool readOn = false;
};

class TextboxOversizeTest : public zav::Test::GlTest {};

TEST_F(TextboxOversizeTest, TextBeyondTheGraphicsLimitIsReportedOnceAndDrawnClipped)
{
    ASSERT_GT(Gfx::Context::maxTextureSize(), 0);
    // DejaVu Sans at 32 px: about 20 px a letter, past 16384 px in 2,000.
    const std::string letters(2000, 'a');
    const OversizeRow rows[] = {
        {"a 2,000-character text object", "text big 0 0 0 DejaVuSans.ttf 32 \"" + letters + "\"\n",
         "(error) text: 'big' needs a "},
        {"a 100,000-character ruby reading",
         "textbox tb 0 30 81 800 200 DejaVuSans.ttf 32\nuseTextbox tb\n\"<ruby " + std::string(100000, 'r') +
             ">word</>\n",
         "(error) text: 'rubyTextbox' of 'tb' needs a ", true},
        {"a shadow far off", "text far 0 0 0 DejaVuSans.ttf 32 \"<textShadow 1 2 #ffffff 100000 0>hi</>\"\n",
         "(error) text: 'far' needs a "},
        {"a text box line wider than the limit",
         "textbox wide 0 0 81 100000 200 DejaVuSans.ttf 32\nuseTextbox wide\n\"" + letters + "\n",
         "(error) text: 'wide' needs a ", true},
    };
    for (const OversizeRow& row : rows) {
        SCOPED_TRACE(row.what);
        Testing::ScriptHost host;
        host.WriteFile("Data/Fonts/DejaVuSans.ttf", Testing::FontGame::FontBytes());
        ASSERT_TRUE(host.Start(row.lines + "~var after = 1\n"));
        // The headless host leaves fonts to the text commands; the engine game ends it.
        if (!CFontMgr::Exists())
            CFontMgr::Create();
        const Testing::HostRenderers renderers({128, 64});
        ASSERT_TRUE(renderers.valid());
        const long checksBefore = FailedCheckCounts::Total();
        ASSERT_TRUE(host.StepUntil([&host] { return host.VarText(L"after") != "<missing>"; })) << host.Log();
        EXPECT_TRUE(renderers.Render());
        if (row.readOn) {
            EXPECT_EQ(host.Run(L"continueRead"), CommandResult::success);
        }
        for (int frame = 0; frame < 5; ++frame) {
            host.Step(16.0);
            EXPECT_TRUE(renderers.Render()) << frame;
        }
        const Image::Image2D picture = renderers.Frame();
        EXPECT_EQ(host.LogCount(row.error), 1) << host.Log();
        EXPECT_EQ(host.LogCount("(error)"), 1) << host.Log();
        EXPECT_EQ(FailedCheckCounts::Total() - checksBefore, 0) << host.Log();
        // Something of the clipped text is there.
        int lit = 0;
        for (int y = 0; y < picture.size().y; ++y)
            for (int x = 0; x < picture.size().x; ++x)
                lit += picture.pixel(x, y)[0] > 128 ? 1 : 0;
        EXPECT_GT(lit, 20);
    }
}

}  // namespace
}  // namespace zav
