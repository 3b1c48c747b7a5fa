// Voices as the reader hears them, recorded by OpenAL Soft's wave writer: a script of two voiced text
// lines under the play type "cut after text", read on while the first voice speaks.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/FontMgr.h"
#include "Code/88.Managers/VarParserMgr/VNVar.h"
#include "Support/AudioFiles.h"
#include "Support/FontGame.h"
#include "Support/ScriptHost.h"
#include "WaveOutFile.h"

namespace zav {
namespace {

using Clock = std::chrono::steady_clock;

TEST(VoiceWaveOut, ReadingOnCutsTheVoiceAndTheNextVoiceSpeaksAtItsVolume)
{
    const std::string& wave = Testing::WaveOutFile();
    double spokenBeforeClick = 0.0;
    {
        Testing::ScriptHost::Options options;
        options.gameSettingsAttributes = "vn_sysVoicePlayType=\"0\" vn_sysVoicePlayType_extra=\"0\"";
        Testing::ScriptHost host(options);
        const auto tone = [](double hz) {
            return Testing::ToneBytes(Testing::Tone{.format = Testing::AudioFormat::OggVorbis(), .channels = 1,
                                                    .seconds = 0.4, .hz = hz, .level = 0.5});
        };
        host.WriteFile("Data/Voices/first.ogg", tone(440.0));
        host.WriteFile("Data/Voices/second.ogg", tone(660.0));
        host.WriteFile("Data/Fonts/DejaVuSans.ttf", Testing::FontGame::FontBytes());
        ASSERT_TRUE(host.Start("voice alice first.ogg\n"
                               "\"The first line.\\w\n"
                               "~wait 300\n"
                               "voice bob second.ogg half\n"
                               "\"The second line.\\w\n"));
        if (!CFontMgr::Exists())
            CFontMgr::Create();
        auto box = std::make_shared<NTextbox>(NType::textbox, L"tb", 800, 200);
        ASSERT_TRUE(box->GetState().loadFontFromFile(L"DejaVuSans.ttf"));
        box->GetState().getCurFaceInfo().setCharacterSize(32);
        ASSERT_TRUE(CObjMgr::GetInstance().AddToEntities(box));
        host.Sys().curUseTextboxName.setCurVal(L"tb");
        host.Sys().user_vars.getCurValMod().el.insert_or_assign(L"half", VNVar(50.0f, VNVarRange::GLOBAL));

        ASSERT_TRUE(host.StepUntil([] { return CObjHelper::getObjWithName(L"alice") != nullptr; }));
        const Clock::time_point spoken = Clock::now();
        ASSERT_TRUE(host.StepUntil([&] { return host.Main()->getParserState() == ParserState::PARSE_FIN; }));
        // Nothing draws here, so the text would flow for ever: a first click shows it whole, and the
        // click that counts reads on.
        if (box->getTextCurrentlyFlowing()) {
            ASSERT_EQ(host.Run(L"continueRead"), CommandResult::success);
        }
        ASSERT_FALSE(box->getTextCurrentlyFlowing());
        ASSERT_EQ(host.Main()->getParserState(), ParserState::PARSE_FIN);
        std::this_thread::sleep_until(spoken + std::chrono::milliseconds(200));
        ASSERT_EQ(host.Run(L"continueRead"), CommandResult::success);
        // The queued fade of no length runs in the next steps and ends the voice at once.
        for (int i = 0; i < 3 && CObjHelper::getObjWithName(L"alice_auto_destroyed_voice"); ++i)
            host.Step();
        spokenBeforeClick = std::chrono::duration<double>(Clock::now() - spoken).count();
        ASSERT_FALSE(CObjHelper::getObjWithName(L"alice_auto_destroyed_voice"));

        ASSERT_TRUE(host.StepUntil([] { return CObjHelper::getObjWithName(L"bob") != nullptr; }));
        // Until the second voice has played out, and a little silence after it.
        ASSERT_TRUE(host.StepUntil([] { return CObjHelper::getObjWithName(L"bob") == nullptr; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }

    const Testing::ReadAudio written = Testing::ReadAudioFile(wave);
    ASSERT_GT(written.channels, 0);
    const std::vector<Testing::WaveSegment> segments =
        Testing::LoudSegments(written, 0.001f, static_cast<std::size_t>(written.rate) / 50);
    std::string found;
    for (const Testing::WaveSegment& segment : segments)
        found += std::to_string(segment.first) + ".." + std::to_string(segment.last) + " ";
    // The pause between the two lines parts them.
    ASSERT_EQ(segments.size(), 2u) << found;
    // The first voice up to the click, within 50 ms, and nothing of it after; the second whole.
    EXPECT_NEAR(segments[0].Seconds(written.rate), spokenBeforeClick, 0.05);
    EXPECT_NEAR(segments[1].Seconds(written.rate), 0.4, 0.05);
    EXPECT_GT(segments[0].peak, 0.1f);
    EXPECT_NEAR(segments[1].peak / segments[0].peak, 0.5, 0.05);
}

}  // namespace
}  // namespace zav
