// The movie object in a running engine: opening through the movie command, drawing in real frames,
// its end and the waits it releases, its gain, and its save form.
#include "Code/80.Obj/Media/NMovie.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <AL/al.h>
#include <ogg/ogg.h>
#include <glm/vec4.hpp>
#include <pugixml.hpp>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Media/MediaVolumeHelper.h"
#include "Code/81.Components/Buffers/VideoBuffer/VideoBufferImpl.h"
#include "Code/81.Components/Buffers/VideoBuffer/ffmpeg/VideoBuffer_ffmpeg.h"
#include "Code/81.Components/Buffers/VideoBuffer/mpeg/VideoBuffer_mpeg.h"
#include "Code/81.Components/Buffers/VideoBuffer/theora/VideoBuffer_theora.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Volume.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/89.Misc/Helper.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_SpriteImpl.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Code/88.Managers/TimeMgr/TimeMgr.h"
#include "Code/88.Managers/VarParserMgr/VNVar.h"
#include "Platform/Image/Image2D.h"
#include "Support/CheckCapture.h"
#include "Support/GlContext.h"
#include "Support/HostRenderers.h"
#include "Support/MovieWriter.h"
#include "Support/PngFiles.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

using Testing::MovieRecipe;
using Testing::RedThenBlue;
using Testing::ScriptHost;

constexpr std::array<uint8_t, 3> kRed{255, 0, 0};
constexpr std::array<uint8_t, 3> kBlue{0, 0, 255};

std::shared_ptr<NMovie> Movie(const wchar_t* name)
{
    return std::dynamic_pointer_cast<NMovie>(CObjHelper::getObjWithName(name));
}

// The clip as most cameras and editors write it: H.264 in MP4, which the player does not read.
MovieRecipe H264Clip()
{
    MovieRecipe recipe = RedThenBlue();
    recipe.format = "mp4";
    recipe.video_codec = "libx264";
    recipe.audio_codec.clear();
    return recipe;
}

VideoBuffer_ffmpeg* BackEnd(const wchar_t* name)
{
    const std::shared_ptr<NMovie> movie = Movie(name);
    return movie ? dynamic_cast<VideoBuffer_ffmpeg*>(movie->GetMovie()) : nullptr;
}

// A started host with intro.webm (red, then blue) and the volume settings at 100 and on.
bool StartMovieGame(ScriptHost& host)
{
    host.WriteFile("Data/Movies/intro.webm", Testing::MovieBytes(RedThenBlue()));
    if (!host.Start("// lines come from the test\n"))
        return false;
    for (const wchar_t* name : {L"vn_sysMasterVolume"})
        host.Sys().user_vars.getCurValMod().el.insert_or_assign(name, VNVar(100.0f, VNVarRange::SYSTEM));
    host.Sys().user_vars.getCurValMod().el.insert_or_assign(L"vn_sysMasterVolumeOn", VNVar(true, VNVarRange::SYSTEM));
    return true;
}

// One frame without GL: the update step, then every movie's draw, as the render pass would.
void Frame(ScriptHost& host, double ms = 40.0)
{
    host.Step(ms);
    for (const std::shared_ptr<NObj>& obj : CObjHelper::getObjsWithNType(NType::movie))
        obj->DrawObj(ms);
}

glm::ivec4 FramePixel(const Image::Image2D& frame, int x, int y)
{
    const std::uint8_t* p = frame.pixel(x, frame.size().y - 1 - y);
    return p ? glm::ivec4(p[0], p[1], p[2], p[3]) : glm::ivec4(-1);
}

bool IsRed(const glm::ivec4& p) { return p.r >= 180 && p.g <= 80 && p.b <= 80; }
bool IsBlue(const glm::ivec4& p) { return p.b >= 180 && p.r <= 80 && p.g <= 80; }

TEST(NMovie, OpensThroughTheMovieCommandAndIsDrawnInRealFrames)
{
    zav::Test::GlContext gl;
    ASSERT_TRUE(gl.valid()) << gl.error();
    ScriptHost host;
    ASSERT_TRUE(StartMovieGame(host));
    const Testing::HostRenderers renderers({640, 360});
    ASSERT_TRUE(renderers.valid());

    host.ClearLog();
    EXPECT_EQ(host.Run(L"movie op intro.webm 320 180 5"), CommandResult::async_resource_loading);
    // The movie program is built while the file loads, not by the frame that opens the movie.
    bool built_later = false;
    CShaderMgr::GetInstance().GetEffectProgram(VideoBufferImpl::kProgramName, [&] {
        built_later = true;
        return std::shared_ptr<NShader_SpriteImpl>();
    });
    EXPECT_FALSE(built_later);
    ASSERT_EQ(host.RunFetched(L"movie op intro.webm 320 180 5"), CommandResult::success);
    ASSERT_TRUE(Movie(L"op"));
    EXPECT_EQ(host.LogCount("Video frame duration=40ms"), 1);
    sMovie& record = Movie(L"op")->GetState();
    EXPECT_EQ(record.GetComponent<CPlayable>().GetPlayState(), PlayState::playing);
    EXPECT_EQ(record.GetComponent<CTransform>().GetBounds(), CoreMath::Vector3f(64.0f, 48.0f, 0.0f));

    // A frame drawn after a step of 40 ms, or (shot) the picture as it stands.
    const auto frame = [&] {
        host.Step(40.0);
        CTimeMgr::GetInstance().AddRenderFrame();
        renderers.Render();
    };
    const auto shot = [&] {
        CTimeMgr::GetInstance().AddRenderFrame();
        return renderers.Frame();
    };
    const glm::ivec4 background = FramePixel(shot(), 10, 10);
    const auto centreAt = [&](float clock_ms) {
        for (int i = 0; i < 100 && BackEnd(L"op")->GetClockMs() < clock_ms; ++i)
            frame();
        return FramePixel(shot(), 320, 180);
    };
    EXPECT_TRUE(IsRed(centreAt(200.0f)));
    EXPECT_TRUE(IsBlue(centreAt(800.0f)));
    // Finish type 1 keeps the last picture, 0 shows nothing after the end.
    ASSERT_EQ(host.Run(L"movieFinishType op 1"), CommandResult::success);
    for (int i = 0; i < 20; ++i)
        frame();
    ASSERT_EQ(BackEnd(L"op")->_playState, PlayState::ended);
    EXPECT_TRUE(IsBlue(FramePixel(shot(), 320, 180)));
    ASSERT_EQ(host.Run(L"movieFinishType op 0"), CommandResult::success);
    EXPECT_EQ(FramePixel(shot(), 320, 180), background);

    // The hidden form draws nothing and still plays to its end.
    ASSERT_EQ(host.RunFetched(L"movie0 op intro.webm 320 180 5"), CommandResult::success);
    for (int i = 0; i < 60 && BackEnd(L"op")->_playState != PlayState::ended; ++i) {
        frame();
        EXPECT_EQ(FramePixel(shot(), 320, 180), background);
    }
    EXPECT_EQ(BackEnd(L"op")->_playState, PlayState::ended);

    // A file whose content is another kind than its name says is refused before any back end sees
    // it, as is one whose name sends it to the MPEG-1 reader (an .mp4, one without an extension) that
    // holds another kind; one the back end of its extension cannot read fails to open.
    std::string noise(4000, '\0');
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>(i * 7919 % 251);
    const std::string opened = "[NMovie::loadMovieFromFile] openFromStream FAILED. filepath: /movies/";
    const struct {
        const char* file;
        std::string bytes;
        std::string error;
    } unplayable[] = {
        {"fake.mpg", Testing::MovieBytes(RedThenBlue()),
         "movie '/movies/fake.mpg' refused: its name says MPEG, but it holds a WebM movie"},
        {"picture.webm", Testing::SolidPngBytes(4, 4, {255, 0, 0, 255}),
         "movie '/movies/picture.webm' refused: its name says WebM, but it holds a PNG picture"},
        {"noise.ogv", noise, "movie '/movies/noise.ogv' refused: its name says Ogg, but it does not begin as one does"},
        {"pages.ogv", "OggS" + noise, opened + "pages.ogv"},
        {"a", Testing::MovieBytes(RedThenBlue()),
         "movie '/movies/a' refused: it holds a WebM movie; movies are read as WebM (.webm), Ogg Theora (.ogv) or "
         "MPEG-1 (any other name)\n"},
        {"clip.mp4", Testing::MovieBytes(H264Clip()),
         "movie '/movies/clip.mp4' refused: it holds an MP4 movie of H.264 video; movies are read as WebM (.webm), "
         "Ogg Theora (.ogv) or MPEG-1 (any other name)\n"},
    };
    for (const auto& row : unplayable) {
        SCOPED_TRACE(row.file);
        host.WriteFile(std::string("Data/Movies/") + row.file, row.bytes);
        host.ClearLog();
        EXPECT_EQ(host.RunFetched(L"movie other " + NHelper::s2ws(row.file) + L" 0 0 5"),
                  CommandResult::failure_error_handled);
        EXPECT_EQ(host.LogCount(row.error), 1) << host.Log();
        if (row.error.find(" refused: ") != std::string::npos) {
            EXPECT_EQ(Testing::ErrorLines(host.Log()).size(), 1u) << host.Log();
        }
        EXPECT_FALSE(Movie(L"other"));
    }
}

// The same red, then blue, clip as an MPEG-1 program stream, an Ogg Theora file or WebM. Theora's
// encoder leaves out a picture that repeats the one before, so a small mark in a corner moves.
MovieRecipe MovieAs(const std::string& format)
{
    MovieRecipe recipe = Testing::RedThenBlueAs(format);
    if (format == "ogg")
        recipe.pixel = Testing::WithMovingMark(recipe.pixel, recipe.fps);
    return recipe;
}

// The clock of either back end in milliseconds; -1 for another one.
float MovieClockMs(const wchar_t* name)
{
    const std::shared_ptr<NMovie> movie = Movie(name);
    if (!movie)
        return -1.0f;
    if (const auto* mpeg = dynamic_cast<VideoBuffer_mpeg*>(movie->GetMovie()))
        return static_cast<float>(mpeg->GetClockSeconds() * 1000.0);
    if (const auto* theora = dynamic_cast<VideoBuffer_theora*>(movie->GetMovie()))
        return theora->GetClockMs();
    return -1.0f;
}

// The threads of this process, as the system lists them.
int ThreadCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// The player builds what a movie draws with while it starts, for a game that has a Movies folder
// only: the first clip's frames do not wait for it, and a game without movies does not pay for it.
TEST(NMovie, ThePlayerPreparesMovieDrawingAtStartOnlyForAGameWithMovies)
{
    for (const bool movies : {true, false}) {
        SCOPED_TRACE(movies ? "with Data/Movies" : "without");
        ScriptHost::Options options;
        options.appType = 1;
        ScriptHost host(options);
        if (movies)
            host.WriteFile("Data/Movies/intro.webm", Testing::MovieBytes(RedThenBlue()));
        ASSERT_TRUE(host.Start("// lines come from the test\n"));
        bool built_later = false;
        CShaderMgr::GetInstance().GetEffectProgram(VideoBufferImpl::kProgramName, [&] {
            built_later = true;
            return std::shared_ptr<NShader_SpriteImpl>();
        });
        EXPECT_EQ(built_later, !movies);
    }
}

TEST(NMovie, MpegAndTheoraMoviesPlayThroughTheCommandAndReleaseTheWait)
{
    struct Row {
        const char* file;
        const char* format;
        const char* logged;
    };
    const Row rows[] = {
        {"intro.mpg", "mpeg", "opening new video. fps: 25"},
        {"intro.ogv", "ogg", nullptr},
    };
    zav::Test::GlContext gl;
    ASSERT_TRUE(gl.valid()) << gl.error();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        ScriptHost host;
        ASSERT_TRUE(StartMovieGame(host));
        host.WriteFile(std::string("Data/Movies/") + row.file, Testing::MovieBytes(MovieAs(row.format)));
        const Testing::HostRenderers renderers({640, 360});
        ASSERT_TRUE(renderers.valid());
        host.ClearLog();
        const std::wstring file(row.file, row.file + std::strlen(row.file));
        ASSERT_EQ(host.RunFetched(L"movie op " + file + L" 320 180 5"), CommandResult::success);
        ASSERT_TRUE(Movie(L"op"));
        if (row.logged) {
            EXPECT_EQ(host.LogCount(row.logged), 1);
        }
        EXPECT_EQ(Movie(L"op")->GetState().GetComponent<CTransform>().GetBounds(),
                  CoreMath::Vector3f(64.0f, 48.0f, 0.0f));
        // The Theora decoder reads ahead on its own thread; a second fits in its lead, so once it
        // has read it all nothing races the frames.
        if (auto* theora = dynamic_cast<VideoBuffer_theora*>(Movie(L"op")->GetMovie())) {
            ASSERT_TRUE(host.StepUntil([theora] { return theora->DecoderFinished(); }));
        }
        ASSERT_EQ(host.Run(L"wait movieFin"), CommandResult::success);
        const auto frame = [&] {
            host.Step(40.0);
            CTimeMgr::GetInstance().AddRenderFrame();
            renderers.Render();
        };
        const auto centreAt = [&](float clock_ms) {
            for (int i = 0; i < 100 && MovieClockMs(L"op") < clock_ms; ++i)
                frame();
            CTimeMgr::GetInstance().AddRenderFrame();
            return FramePixel(renderers.Frame(), 320, 180);
        };
        EXPECT_TRUE(IsRed(centreAt(200.0f)));
        EXPECT_EQ(host.Main()->getParserState(), ParserState::WAIT_MOVIEFIN);
        EXPECT_TRUE(IsBlue(centreAt(800.0f)));
        for (int i = 0; i < 30 && host.Main()->getParserState() == ParserState::WAIT_MOVIEFIN; ++i)
            frame();
        EXPECT_EQ(Movie(L"op")->GetMovie()->_playState, PlayState::ended);
        EXPECT_NE(host.Main()->getParserState(), ParserState::WAIT_MOVIEFIN);
    }
}

// A playing Theora movie takes its decoder thread with it when `clear` removes it, and when the
// engine closes.
TEST(NMovie, ClearAndClosingTheEngineEndATheoraMoviesThread)
{
    MovieRecipe recipe = MovieAs("ogg");
    recipe.seconds = 3.0;
    recipe.tones = {{0.0, 3.0, 440.0, 0.5}};
    const std::string bytes = Testing::MovieBytes(recipe);
    for (const bool by_clear : {true, false}) {
        SCOPED_TRACE(by_clear ? "clear" : "closing the engine");
        const int before_engine = ThreadCount();
        std::weak_ptr<NMovie> gone;
        {
            ScriptHost host;
            ASSERT_TRUE(StartMovieGame(host));
            host.WriteFile("Data/Movies/long.ogv", bytes);
            ASSERT_EQ(host.RunFetched(L"movie op long.ogv 0 0 5"), CommandResult::success);
            for (int i = 0; i < 3; ++i)
                Frame(host);
            gone = Movie(L"op");
            auto* theora = dynamic_cast<VideoBuffer_theora*>(Movie(L"op")->GetMovie());
            ASSERT_NE(theora, nullptr);
            // Three seconds are more than it may decode ahead: its thread waits for room.
            ASSERT_TRUE(host.StepUntil([theora] {
                return theora->GetQueuedPictures() >= VideoBuffer_theora::kMaxQueuedFrames - 3;
            }));
            ASSERT_FALSE(theora->DecoderFinished());
            if (by_clear) {
                const int playing = ThreadCount();
                CommandResult result = host.Run(L"clear");
                for (int i = 0; i < 5 && result == CommandResult::rerun_next_frame; ++i) {
                    host.Step();
                    result = host.Run(L"clear");
                }
                ASSERT_EQ(result, CommandResult::success);
                EXPECT_TRUE(gone.expired());
                EXPECT_EQ(ThreadCount(), playing - 1);
            }
        }
        EXPECT_TRUE(gone.expired());
        EXPECT_EQ(ThreadCount(), before_engine);
    }
}

// Each row: lines before the wait, and what the frames do until the wait is released.
TEST(NMovie, AWaitForTheEndGoesOnForTheRightClip)
{
    struct Row {
        const char* what;
        std::vector<std::wstring> before;
        // Run once the wait holds (may be empty).
        std::function<void(ScriptHost&)> during;
        // The wait goes on only after this holds; checked every frame before the release.
        std::function<bool()> mayRelease;
        int maxFrames;
        bool released;
    };
    const auto ended = [](const wchar_t* name) {
        return [name] {
            VideoBuffer_ffmpeg* movie = BackEnd(name);
            return movie && movie->_playState == PlayState::ended;
        };
    };
    const Row rows[] = {
        {"released in the update after the end", {L"movie op intro.webm 0 0 5"}, nullptr, ended(L"op"), 60, true},
        {"a fade still running holds it",
         {L"movie op intro.webm 0 0 5", L"alpha op 0 1500"},
         nullptr,
         [] { return Movie(L"op")->GetState().GetComponent<CColour>().GetVal().a == 0.0f; },
         80,
         true},
        {"a looping movie never ends", {L"movie op intro.webm 0 0 5 repeat"}, nullptr, nullptr, 75, false},
        {"removing the movie releases it",
         {L"movie op intro.webm 0 0 5 repeat"},
         [](ScriptHost&) { Movie(L"op")->Destroy(); },
         nullptr,
         3,
         true},
        {"an ended clip in the scene waits for the next one",
         {L"movie op intro.webm 0 0 5"},
         [ended](ScriptHost& host) {
             for (int i = 0; i < 60 && !ended(L"op")(); ++i)
                 Frame(host);
             Frame(host);
             host.RunFetched(L"movie op2 intro.webm 0 0 5");
             host.Run(L"wait movieFin");
         },
         ended(L"op2"),
         60,
         true},
        {"a looping movie beside a one-shot neither holds nor releases it",
         {L"movie loop intro.webm 0 0 5 repeat", L"movie op intro.webm 0 0 5"},
         [](ScriptHost& host) {
             Frame(host);
             host.Run(L"remove loop");
         },
         ended(L"op"),
         60,
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScriptHost host;
        ASSERT_TRUE(StartMovieGame(host));
        for (const std::wstring& line : row.before)
            ASSERT_EQ(host.RunFetched(line), CommandResult::success) << std::string(line.begin(), line.end());
        ASSERT_EQ(host.Run(L"wait movieFin"), CommandResult::success);
        ASSERT_EQ(host.Main()->getParserState(), ParserState::WAIT_MOVIEFIN);
        if (row.during)
            row.during(host);
        bool released = false;
        for (int i = 0; i < row.maxFrames && !released; ++i) {
            Frame(host);
            const bool allowed = !row.mayRelease || row.mayRelease();
            released = host.Main()->getParserState() != ParserState::WAIT_MOVIEFIN;
            if (released) {
                EXPECT_TRUE(allowed) << "released before it may be, at frame " << i;
            }
        }
        EXPECT_EQ(released, row.released);
    }
}

// The bytes with the first occurrence of one run replaced by another of the same length; empty
// when the run is not there, so a row whose damage missed fails.
std::string Patched(std::string bytes, std::string_view from, std::string_view to)
{
    const size_t at = bytes.find(from);
    if (at == std::string::npos || from.size() != to.size())
        return {};
    return bytes.replace(at, to.size(), to);
}

// The Ogg Theora file with its identification header declaring these frame macroblocks and this
// picture, the first page's checksum made right again; empty when the header is not there.
std::string WithTheoraSizes(std::string bytes, uint16_t frame_blocks, uint32_t picture_side)
{
    const size_t at = bytes.find("\x80theora");
    if (bytes.compare(0, 4, "OggS") != 0 || at == std::string::npos || at + 22 > bytes.size())
        return {};
    const auto put = [&bytes](size_t from, uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            bytes[from + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * (count - 1 - i))) & 0xff);
    };
    put(at + 10, frame_blocks, 2);
    put(at + 12, frame_blocks, 2);
    put(at + 14, picture_side, 3);
    put(at + 17, picture_side, 3);
    put(at + 20, 0, 2);
    auto* data = reinterpret_cast<unsigned char*>(bytes.data());
    const long header = 27 + data[26];
    long body = 0;
    for (long i = 0; i < data[26]; ++i)
        body += data[27 + i];
    ogg_page page{data, header, data + header, body};
    ogg_page_checksum_set(&page);
    return bytes;
}

// Files that declare another picture size than they decode, or decode one too large to show: each
// plays at its decoded size or ends with one error naming it, and a wait for it is released.
TEST(NMovie, PicturesAreShownAtTheirDecodedSizeOrRefused)
{
    MovieRecipe webm;
    webm.width = 320;
    webm.height = 32;
    webm.seconds = 0.2;
    webm.audio_codec.clear();
    webm.pixel = Testing::SolidColours({0.0}, {kRed});
    MovieRecipe mpeg = webm;
    mpeg.format = "mpeg";
    mpeg.video_codec = "mpeg1video";
    mpeg.width = 64;
    mpeg.height = 48;
    mpeg.seconds = 2.0;
    MovieRecipe wide = webm;
    wide.width = 8200;
    wide.height = 16;
    wide.seconds = 0.08;
    MovieRecipe wide_theora = wide;
    wide_theora.format = "ogg";
    wide_theora.video_codec = "libtheora";
    // The WebM track's PixelWidth element, 320 in two bytes, and the MPEG-1 sequence header's
    // start code with 64 x 48 in its first three bytes.
    const std::string webm_bytes = Testing::MovieBytes(webm);
    MovieRecipe theora = webm;
    theora.format = "ogg";
    theora.video_codec = "libtheora";
    const std::string theora_bytes = Testing::MovieBytes(theora);
    const std::string_view pixel_width("\xB0\x82\x01\x40", 4);
    const std::string_view sequence("\x00\x00\x01\xB3\x04\x00\x30", 7);
    struct Row {
        const char* what;
        const wchar_t* file;
        std::string bytes;
        CoreMath::Vector2i shown;  // 0 x 0: refused
        const char* error;
    };
    const Row rows[] = {
        {"PixelWidth 65535", L"a.webm", Patched(webm_bytes, pixel_width, std::string_view("\xB0\x82\xFF\xFF", 4)),
         {320, 32}, nullptr},
        {"PixelWidth 640", L"a.webm", Patched(webm_bytes, pixel_width, std::string_view("\xB0\x82\x02\x80", 4)),
         {320, 32}, nullptr},
        {"PixelWidth 321", L"a.webm", Patched(webm_bytes, pixel_width, std::string_view("\xB0\x82\x01\x41", 4)),
         {320, 32}, nullptr},
        {"sequence header 4095 x 4095", L"a.mpg",
         Patched(Testing::MovieBytes(mpeg), sequence, std::string_view("\x00\x00\x01\xB3\xFF\xFF\xFF", 7)), {64, 48},
         nullptr},
        {"WebM 8200 wide", L"a.webm", Testing::MovieBytes(wide), {0, 0},
         "movie picture of 8200 x 16 refused: sides from 2 to 8192 are shown: '/movies/a.webm'"},
        // The key picture's own header, behind the container's: refused before the decoder makes
        // frames of 200 MB each.
        {"VP8 key picture 12000 square", L"a.webm",
         Patched(webm_bytes, std::string_view("\x9d\x01\x2a\x40\x01\x20\x00", 7),
                 std::string_view("\x9d\x01\x2a\xe0\x2e\xe0\x2e", 7)),
         {0, 0}, "movie picture of 12000 x 12000 refused: sides from 2 to 8192 are shown: '/movies/a.webm'"},
        {"Theora 8200 wide", L"a.ogv", Testing::MovieBytes(wide_theora), {0, 0},
         "movie picture of 8200 x 16 refused: sides from 2 to 8192 are shown: '/movies/a.ogv'"},
        // Refused from the header alone: the decoder would first make gigabytes of frame buffers.
        {"Theora header 65535 square", L"a.ogv", WithTheoraSizes(theora_bytes, 4096, 65535), {0, 0},
         "movie picture of 65535 x 65535 refused: sides from 2 to 8192 are shown: '/movies/a.ogv'"},
        {"Theora frame 65536 square around a small picture", L"a.ogv", WithTheoraSizes(theora_bytes, 4096, 32),
         {0, 0}, "movie frame of 65536 x 65536 around a picture of 32 x 32 refused: '/movies/a.ogv'"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_FALSE(row.bytes.empty());
        ScriptHost host;
        ASSERT_TRUE(StartMovieGame(host));
        host.WriteFile("Data/Movies/" + std::string(row.file, row.file + std::wcslen(row.file)), row.bytes);
        Testing::CheckCapture log;
        ASSERT_EQ(host.RunFetched(std::wstring(L"movie op ") + row.file + L" 320 180 5"), CommandResult::success);
        ASSERT_EQ(host.Run(L"wait movieFin"), CommandResult::success);
        // Released on the movie's clock, which runs on the frames' game time alone.
        for (int i = 0; i < 100 && host.Main()->getParserState() == ParserState::WAIT_MOVIEFIN; ++i)
            Frame(host);
        EXPECT_NE(host.Main()->getParserState(), ParserState::WAIT_MOVIEFIN);
        EXPECT_EQ(log.Checks(), 0);
        VideoBufferAbstract& movie = *Movie(L"op")->GetMovie();
        // The log's worker writes the entries: read once it has written those queued so far.
        ASSERT_TRUE(CLogMgr::GetInstance().RunOnWorkerForTests([] {}, true));
        const std::vector<std::string> errors = Testing::ErrorLines(log.Text());
        if (row.error) {
            ASSERT_EQ(errors.size(), 1u) << log.Text();
            EXPECT_NE(errors[0].find(row.error), std::string::npos) << errors[0];
            continue;
        }
        EXPECT_TRUE(errors.empty()) << log.Text();
        EXPECT_EQ(movie._size, row.shown);
        EXPECT_EQ(Movie(L"op")->GetState().GetComponent<CTransform>().GetBounds(),
                  CoreMath::Vector3f(static_cast<float>(row.shown.x()), static_cast<float>(row.shown.y()), 0.0f));
        const Image::Image2D& luma = *movie.GetTextureY()->GetImageData();
        ASSERT_EQ(luma.size(), glm::ivec2(row.shown.x(), row.shown.y()));
        // Red's video-range luma, in the middle of the picture.
        const int centre = luma.data()[static_cast<size_t>(row.shown.y() / 2 * row.shown.x() + row.shown.x() / 2)];
        EXPECT_NEAR(centre, 81, 12);
    }
}

TEST(NMovie, TheGainFollowsTheMasterVolumeAndItsOwn)
{
    struct Row {
        const char* what;
        const wchar_t* line;
        float master;
        float own;
        bool masterOn;
        bool gameplay;
        float gain;
    };
    const Row rows[] = {
        {"master 100, own 100", L"movie op intro.webm 0 0 5", 100, 100, true, true, 1.0f},
        {"master 80, own 50", L"movie op intro.webm 0 0 5", 80, 50, true, true, 0.4f},
        {"master switched off", L"movie op intro.webm 0 0 5", 100, 100, false, true, 0.0f},
        {"outside gameplay mode", L"movie op intro.webm 0 0 5", 100, 100, true, false, 0.0f},
        {"the hidden form", L"movie0 op intro.webm 0 0 5", 100, -1, true, true, 0.0f},
        {"a negative master", L"movie op intro.webm 0 0 5", -20, 100, true, true, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScriptHost host(row.gameplay ? ScriptHost::Options{} : ScriptHost::Options::ForEditor());
        ASSERT_TRUE(StartMovieGame(host));
        ASSERT_EQ(host.RunFetched(row.line), CommandResult::success);
        host.Sys().user_vars.getCurValMod().el.insert_or_assign(L"vn_sysMasterVolume",
                                                               VNVar(row.master, VNVarRange::SYSTEM));
        host.Sys().user_vars.getCurValMod().el.insert_or_assign(L"vn_sysMasterVolumeOn",
                                                               VNVar(row.masterOn, VNVarRange::SYSTEM));
        if (row.own >= 0)
            Movie(L"op")->GetState().GetComponent<CVolume>().val = row.own;
        host.Step();
        ASSERT_NE(BackEnd(L"op"), nullptr);
        ALfloat gain = -1.0f;
        alGetSourcef(BackEnd(L"op")->GetAudio().source.id(), AL_GAIN, &gain);
        EXPECT_NEAR(gain, row.gain, 1e-5);
    }
}

// A playing movie is saved with its clock and comes back there where its format can seek; where it
// cannot, it plays from the start, with one warning.
TEST(NMovie, ALoadedMovieResumesAtItsSavedPositionWhereItsFormatCanSeek)
{
    struct Row {
        const char* file;
        const char* format;
        bool resumes;
    };
    const Row rows[] = {
        {"intro.mpg", "mpeg", true},
        {"intro.ogv", "ogg", false},
        {"intro.webm", "webm", false},
    };
    zav::Test::GlContext gl;
    ASSERT_TRUE(gl.valid()) << gl.error();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        ScriptHost host;
        ASSERT_TRUE(StartMovieGame(host));
        host.WriteFile(std::string("Data/Movies/") + row.file, Testing::MovieBytes(MovieAs(row.format)));
        const Testing::HostRenderers renderers({640, 360});
        ASSERT_TRUE(renderers.valid());
        const std::wstring file(row.file, row.file + std::strlen(row.file));
        ASSERT_EQ(host.RunFetched(L"movie op " + file + L" 320 180 5"), CommandResult::success);
        if (auto* theora = dynamic_cast<VideoBuffer_theora*>(Movie(L"op")->GetMovie())) {
            ASSERT_TRUE(host.StepUntil([theora] { return theora->DecoderFinished(); }));
        }
        for (int i = 0; i < 100 && Movie(L"op")->GetPositionMs() < 600.0; ++i) {
            host.Step(40.0);
            CTimeMgr::GetInstance().AddRenderFrame();
            renderers.Render();
        }
        const double saved = Movie(L"op")->GetPositionMs();
        ASSERT_GE(saved, 600.0);
        ASSERT_TRUE(Movie(L"op")->HasSaveForm());

        pugi::xml_document document;
        pugi::xml_node obj = document.append_child("obj");
        ASSERT_TRUE(Movie(L"op")->SaveObjToData(obj));
        EXPECT_DOUBLE_EQ(obj.child("properties").attribute("position_ms").as_double(), saved);
        host.ClearLog();
        const std::shared_ptr<NMovie> loaded = NMovie::CreateFromData(obj);
        ASSERT_TRUE(loaded);
        ASSERT_TRUE(loaded->GetMovie());
        EXPECT_EQ(loaded->GetMovie()->_playState, PlayState::playing);
        EXPECT_NEAR(loaded->GetPositionMs(), row.resumes ? saved : 0.0, 1e-3);
        EXPECT_EQ(host.LogCount("(warning) movie 'op' cannot resume at"), row.resumes ? 0 : 1) << host.Log();
    }
}

TEST(NMovie, ItsSaveFormKeepsTheKeyAndFinishAndPlaysAgainFromTheStart)
{
    ScriptHost host;
    ASSERT_TRUE(StartMovieGame(host));
    ASSERT_EQ(host.RunFetched(L"movie op intro.webm 0 0 5"), CommandResult::success);
    ASSERT_EQ(host.Run(L"movieChromakey op #00FF00FF 0.4 0.08 0.1"), CommandResult::success);
    ASSERT_EQ(host.Run(L"movieFinishType op 1"), CommandResult::success);
    // Played to its end: an ended movie comes back playing.
    for (int i = 0; i < 60 && BackEnd(L"op")->_playState != PlayState::ended; ++i)
        Frame(host);
    host.Step();
    ASSERT_EQ(Movie(L"op")->GetState().GetComponent<CPlayable>().GetPlayState(), PlayState::ended);
    // An ended movie is over: the scene's save leaves it out. Its own form still reads back.
    EXPECT_FALSE(Movie(L"op")->HasSaveForm());

    pugi::xml_document document;
    pugi::xml_node obj = document.append_child("obj");
    ASSERT_TRUE(Movie(L"op")->SaveObjToData(obj));
    const pugi::xml_node properties = obj.child("properties");
    EXPECT_STREQ(properties.attribute("playFilename").as_string(), "/movies/intro.webm");
    EXPECT_FALSE(properties.attribute("repeat").as_bool(true));
    EXPECT_TRUE(properties.attribute("chromakey_use").as_bool());
    EXPECT_EQ(properties.child("chromakey").attribute("g").as_float(), 255.0f);
    EXPECT_EQ(properties.child("chromakey").attribute("a").as_float(), 255.0f);
    EXPECT_FLOAT_EQ(properties.attribute("similarity").as_float(), 0.4f);
    EXPECT_FLOAT_EQ(properties.attribute("smoothness").as_float(), 0.08f);
    EXPECT_FLOAT_EQ(properties.attribute("spill").as_float(), 0.1f);
    EXPECT_EQ(properties.attribute("on_finish_display_type").as_int(), 1);

    const std::shared_ptr<NMovie> loaded = NMovie::CreateFromData(obj);
    ASSERT_TRUE(loaded);
    const sMovie& record = loaded->GetState();
    EXPECT_TRUE(record.chromakey_use);
    EXPECT_EQ(record.chromakey.r, 0.0f);
    EXPECT_EQ(record.chromakey.g, 255.0f);
    EXPECT_FLOAT_EQ(record.similarity, 0.4f);
    EXPECT_FLOAT_EQ(record.smoothness, 0.08f);
    EXPECT_FLOAT_EQ(record.spill, 0.1f);
    EXPECT_EQ(record.on_finish_display_type, 1);
    ASSERT_TRUE(loaded->GetMovie());
    EXPECT_EQ(loaded->GetMovie()->_playState, PlayState::playing);
    EXPECT_EQ(dynamic_cast<VideoBuffer_ffmpeg*>(loaded->GetMovie())->GetClockMs(), 0.0f);

    // A saved movie whose file is gone still loads, after the open error, and never ends.
    properties.attribute("playFilename").set_value("/movies/gone.webm");
    host.ClearLog();
    const std::shared_ptr<NMovie> orphan = NMovie::CreateFromData(obj);
    ASSERT_TRUE(orphan);
    EXPECT_EQ(host.LogCount("openFromStream FAILED. filepath: /movies/gone.webm"), 1);
    for (int i = 0; i < 40; ++i)
        orphan->DrawObj(40.0);
    ASSERT_NE(orphan->GetMovie(), nullptr);
    EXPECT_FALSE(orphan->GetMovie()->IsFinished());
    EXPECT_EQ(orphan->GetMovie()->GetTextureY(), nullptr);
}

}  // namespace
}  // namespace zav
