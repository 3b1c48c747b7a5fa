// What the sample game's scene tests share: its files read from the repository, its first script
// started in a script host, and the pixels of frames read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <glm/vec4.hpp>

#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Platform/Image/Image2D.h"
#include "Support/FontGame.h"
#include "Support/HostRenderers.h"
#include "Support/ScriptHost.h"

namespace zav::Testing {

inline std::string ReadSampleFile(const std::string& relative)
{
    std::ifstream in(std::string(ZAVREN_SAMPLE_GAME_DIR) + "/" + relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The host as the player runs the sample: application type 1, whose entity set has a backlog.
inline ScriptHost::Options SamplePlayerOptions()
{
    ScriptHost::Options options;
    options.appType = 1;
    return options;
}

// RGBA of a pixel counted from the top-left; read-back frames and decoded files keep the bottom row
// first.
inline glm::ivec4 ImagePixel(const Image::Image2D& image, int x, int y, bool bottomUp)
{
    const std::uint8_t* pixel = image.pixel(x, bottomUp ? image.size().y - 1 - y : y);
    EXPECT_NE(pixel, nullptr);
    if (!pixel)
        return glm::ivec4(-1);
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

// Pixels of a rectangle (top-left origin) of a read-back frame that are near white: glyphs over the
// room's darker colours.
inline int CountLightPixels(const Image::Image2D& frame, int x0, int y0, int w, int h)
{
    int light = 0;
    for (int y = y0; y != y0 + h; ++y)
        for (int x = x0; x != x0 + w; ++x) {
            const glm::ivec4 p = ImagePixel(frame, x, y, true);
            light += p.r > 200 && p.g > 200 && p.b > 200 ? 1 : 0;
        }
    return light;
}

// Game time per step while a test waits for the script to reach an object: the script holds a clip
// and waits of seconds, too many 2 ms steps for a loaded machine to take within the wait's bound.
inline constexpr double kScriptStepMs = 20.0;

// The opening clip played through: a movie's clock runs only while it is drawn, so the frames draw
// it as the render pass would, until the script reads on past its wait.
inline bool PlayOpeningClip(ScriptHost& host)
{
    if (!host.StepUntil([] { return CObjHelper::getObjWithName(L"clip") != nullptr; }))
        return false;
    bool waited = false;
    for (int i = 0; i < 200; ++i) {
        const Parser* main = host.Main();
        const bool waiting = main && main->getParserState() == ParserState::WAIT_MOVIEFIN;
        if (waited && !waiting)
            return true;
        waited = waited || waiting;
        host.Step(40.0);
        if (const std::shared_ptr<NObj> clip = CObjHelper::getObjWithName(L"clip"))
            clip->DrawObj(40.0);
    }
    return false;
}

// The sample game's files in the host's game, then its first script started. The build copies the
// font into the staged game; the repository does not hold it. PlayOpeningClip then takes the script
// past its opening clip, once the test's renderers exist.
inline bool StartSampleGame(ScriptHost& host)
{
    for (const char* file : {"Data/BGM/theme.ogg", "Data/Images/room.png", "Data/Images/hero.png",
                             "Data/Images/wipe.png", "Data/Shaders/warm.frag", "Data/Images/choice.png",
                             "Data/Images/choice_over.png", "Data/Images/choice_down.png",
                             "Data/Voices/hello.ogg", "Data/Images/lantern.json", "Data/Images/lantern.atlas",
                             "Data/Images/lantern.png", "Data/Images/slider_track.png", "Data/Images/knob.png",
                             "Data/Models/gift.glb",
                             "Data/Movies/clip.webm",
                             "Data/Maps/floor.json", "Data/Maps/floor_tiles.png", "Data/Images/walker.png",
                             "Data/Images/panel.png", "Data/Images/mote.png",
                             "Data/Movies/sky.mpg", "Data/Movies/outro.ogv"})
        host.WriteFile(file, ReadSampleFile(file));
    host.WriteFile("Data/Fonts/DejaVuSans.ttf", FontGame::FontBytes());
    return host.Start(ReadSampleFile("Data/Scripts/start.txt"));
}

// The sample started, its renderers made at 1280 x 720 and its opening clip played through; null,
// with the test failed, when a step fails.
inline std::unique_ptr<HostRenderers> PlaySampleOpening(ScriptHost& host)
{
    if (!StartSampleGame(host))
        return nullptr;
    auto renderers = std::make_unique<HostRenderers>(CoreMath::Vector2i(1280, 720));
    if (!renderers->valid()) {
        ADD_FAILURE() << "no renderers";
        return nullptr;
    }
    if (!PlayOpeningClip(host)) {
        ADD_FAILURE() << "the opening clip did not play through\n" << host.Log();
        return nullptr;
    }
    return renderers;
}

}  // namespace zav::Testing
