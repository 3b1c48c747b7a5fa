// The movie commands in the script host: movie, movieFinishType, movieChromakey and setMovie.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Media/NMovie.h"
#include "Code/81.Components/Buffers/VideoBuffer/ffmpeg/VideoBuffer_ffmpeg.h"
#include "Code/81.Components/Renderable.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Support/MovieWriter.h"
#include "Support/PngFiles.h"
#include "Support/ScriptHost.h"

namespace zav {
namespace {

using Testing::ScriptHost;
using R = CommandResult;

// Encodes a clip of one colour. The tone entry is the same for each clip, so clips made here
// differ only in size and colour.
std::string Clip(int width, int height, std::array<uint8_t, 3> colour)
{
    Testing::MovieRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.pixel = Testing::SolidColours({0.0}, {colour});
    recipe.tones = {{0.0, 1.0, 440.0, 0.5}};
    return Testing::MovieBytes(recipe);
}

// The cast gives null for an object that is no NMovie as well as for a null lookup, so a test may
// dereference the result only after a movie command has succeeded for that name.
std::shared_ptr<NMovie> Movie(const wchar_t* name)
{
    return std::dynamic_pointer_cast<NMovie>(CObjHelper::getObjWithName(name));
}

// The game: a.webm and b.webm of 64x48, small.webm of 32x32, and a sprite "hero".
bool StartMovieCommands(ScriptHost& host)
{
    // a and b share a size and differ in colour, while small differs in size.
    // SetMovieSwapsFilesOfTheSameSize needs one pair that can be swapped and one that cannot.
    host.WriteFile("Data/Movies/a.webm", Clip(64, 48, {255, 0, 0}));
    host.WriteFile("Data/Movies/b.webm", Clip(64, 48, {0, 0, 255}));
    host.WriteFile("Data/Movies/small.webm", Clip(32, 32, {0, 255, 0}));
    host.WriteFile("Data/Images/hero.png", Testing::SolidPngBytes(8, 8, {255, 255, 255, 255}));
    // The variable lets a command name the movie as {{who}}, which must resolve to op before the
    // name is looked up.
    return host.Start("var who = \"op\"\n");
}

TEST(CmdHandlerMovie, SettingsCommandsWriteTheRecordOrRefuse)
{
    // A null check or a null logged leaves that part of the row untested; the result is compared
    // for every row.
    struct Row {
        const wchar_t* line;
        R result;
        std::function<void(const sMovie&)> check;
        const char* logged = nullptr;
    };
    // The rows share one movie and run in order, so a row may rely on values left by an earlier
    // one. Moving or inserting a chromakey row can break the checks after it.
    const Row rows[] = {
        {L"movieFinishType op 1", R::success, [](const sMovie& s) { EXPECT_EQ(s.on_finish_display_type, 1); }},
        {L"movieFinishType op one", R::error_invalid_input, nullptr},
        {L"movieFinishType ghost 1", R::failure_error_handled, nullptr, "no movie exists with name: 'ghost'"},
        {L"movieChromakey {{who}} #00FF00 0.4 0.08 0.1", R::success,
         [](const sMovie& s) {
             // The hex colour is stored on a scale of 0 to 255, so #00FF00 gives a green of
             // 255.0f, not 1.0f.
             EXPECT_TRUE(s.chromakey_use);
             EXPECT_EQ(s.chromakey.r, 0.0f);
             EXPECT_EQ(s.chromakey.g, 255.0f);
             EXPECT_FLOAT_EQ(s.similarity, 0.4f);
             EXPECT_FLOAT_EQ(s.smoothness, 0.08f);
             EXPECT_FLOAT_EQ(s.spill, 0.1f);
             // Leaving out the last word means no debug; the longer row below ends in true and
             // sets it.
             EXPECT_FALSE(s.chromakey_debug);
         }},
        {L"movieChromakey op false", R::success,
         [](const sMovie& s) {
             // Only the switch changes. The 0.4 and the green of 255 come from the row before, so
             // turning the key off must not reset them.
             EXPECT_FALSE(s.chromakey_use);
             EXPECT_FLOAT_EQ(s.similarity, 0.4f);
             EXPECT_EQ(s.chromakey.g, 255.0f);
         }},
        {L"movieChromakey op true", R::success,
         [](const sMovie& s) {
             // Turning the key on again needs no colour: the spill of 0.1 is still the one from
             // the {{who}} row.
             EXPECT_TRUE(s.chromakey_use);
             EXPECT_FLOAT_EQ(s.spill, 0.1f);
         }},
        {L"movieChromakey op 0 0 255 0.5 0.06 0.2 true", R::success,
         [](const sMovie& s) {
             // Three decimal components stand in for the hex word, then come similarity,
             // smoothness and spill, and the final true is the debug flag.
             EXPECT_EQ(s.chromakey.b, 255.0f);
             EXPECT_FLOAT_EQ(s.similarity, 0.5f);
             EXPECT_FLOAT_EQ(s.smoothness, 0.06f);
             EXPECT_FLOAT_EQ(s.spill, 0.2f);
             EXPECT_TRUE(s.chromakey_debug);
         }},
        // Kept as the command reads it: the new values stay and the key is on.
        {L"movieChromakey op #FF0000 0.3 0.05 0.1 maybe", R::error_invalid_input,
         [](const sMovie& s) {
             // Red and 0.3 differ from the blue and 0.5 of the row before, which shows they were
             // written although the command reports an error.
             EXPECT_TRUE(s.chromakey_use);
             EXPECT_EQ(s.chromakey.r, 255.0f);
             EXPECT_FLOAT_EQ(s.similarity, 0.3f);
         }},
        {L"movieChromakey op #FF0000", R::error_invalid_input, nullptr},
        // Four decimal components put the alpha where the similarity is read.
        {L"movieChromakey op 0 255 0 255 0.4 0.08", R::success,
         [](const sMovie& s) {
             // Each later value moves along by one: 0.4, meant as similarity, lands in smoothness,
             // and 0.08 lands in spill.
             EXPECT_FLOAT_EQ(s.similarity, 255.0f);
             EXPECT_FLOAT_EQ(s.smoothness, 0.4f);
             EXPECT_FLOAT_EQ(s.spill, 0.08f);
         }},
        {L"movieChromakey ghost true", R::failure_error_handled, nullptr, "no movie exists with name: 'ghost'"},
    };
    ScriptHost host;
    ASSERT_TRUE(StartMovieCommands(host));
    host.Step();
    // The settings rows all need this movie, so a failure here ends the test at once.
    ASSERT_EQ(host.RunFetched(L"movie op a.webm 0 0 5"), R::success);
    for (const Row& row : rows) {
        // The wide text is narrowed character by character, which holds only while the rows stay
        // plain ASCII.
        SCOPED_TRACE(std::string(row.line, row.line + std::wcslen(row.line)));
        // Two rows expect the same ghost message exactly once, so the log must start empty for
        // each row.
        host.ClearLog();
        EXPECT_EQ(host.Run(row.line), row.result);
        if (row.check)
            row.check(Movie(L"op")->GetState());
        if (row.logged) {
            EXPECT_EQ(host.LogCount(row.logged), 1);
        }
    }
}

TEST(CmdHandlerMovie, MovieReadsItsLoopAndCameraTokensAndIsSkippedWithTheText)
{
    // The loops and camera columns are read only when the result is success; for other rows they
    // are placeholders.
    struct Row {
        const wchar_t* line;
        bool skipping;
        R result;
        bool loops;
        CameraRelationship camera;
    };
    // The camera word counts directly after the numbers or after repeat. Behind another word such
    // as once it is not read, so that row keeps camera_default. While skipping, a one-shot movie
    // is not created and returns failure_no_error, but a repeating one is still made.
    const Row rows[] = {
        {L"movie op a.webm 10 20 5", false, R::success, false, CameraRelationship::camera_default},
        {L"movie op a.webm 10 20 5 repeat", false, R::success, true, CameraRelationship::camera_default},
        {L"movie op a.webm 10 20 5 on_camera", false, R::success, false, CameraRelationship::on_camera},
        {L"movie op a.webm 10 20 5 repeat on_camera", false, R::success, true, CameraRelationship::on_camera},
        {L"movie op a.webm 10 20 5 once on_camera", false, R::success, false, CameraRelationship::camera_default},
        {L"movie op a.webm 10 20 5", true, R::failure_no_error, false, CameraRelationship::camera_default},
        {L"movie op a.webm 10 20 5 repeat", true, R::success, true, CameraRelationship::camera_default},
        {L"movie op a.webm x 20 5", false, R::error_invalid_input, false, CameraRelationship::camera_default},
        {L"movie op missing.webm 10 20 5", false, R::failure_error_handled, false, CameraRelationship::camera_default},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.line, row.line + std::wcslen(row.line)) + (row.skipping ? " (skipping)" : ""));
        // A new host for each row keeps the skip mode and the name op from carrying over to the
        // next.
        ScriptHost host;
        ASSERT_TRUE(StartMovieCommands(host));
        host.Step();
        // The mode must be set before the command runs, because the same line succeeds in normal
        // reading and creates nothing while skipping.
        if (row.skipping)
            host.Sys().sysTextReadMethod = TextReadMethod::read_skip;
        EXPECT_EQ(host.RunFetched(row.line), row.result);
        const std::shared_ptr<NMovie> movie = Movie(L"op");
        // An object may exist exactly when the command succeeded, so a failing row must not leave
        // a half-made movie behind.
        ASSERT_EQ(movie != nullptr, row.result == R::success);
        if (!movie)
            continue;
        // Normal reading is restored before playback, so the row made while skipping is stepped
        // under the same conditions as the others.
        host.Sys().sysTextReadMethod = TextReadMethod::normal;
        EXPECT_EQ(movie->GetState().GetComponent<CRenderable>()._camera_relationship, row.camera);
        // A looping movie never ends; a one-shot one does within its second and a bit.
        for (int i = 0; i < 40; ++i) {
            // Forty rounds of 40 ms make 1600 ms, long enough for a one-shot clip to end.
            host.Step(40.0);
            movie->DrawObj(40.0);
        }
        // One comparison covers both kinds: with loops true the state must not be ended, with
        // loops false it must be.
        EXPECT_EQ(movie->GetMovie()->_playState == PlayState::ended, !row.loops);
    }
}

TEST(CmdHandlerMovie, SetMovieSwapsFilesOfTheSameSize)
{
    ScriptHost host;
    ASSERT_TRUE(StartMovieCommands(host));
    host.Step();
    // op repeats and op2 does not, and hero is no movie; the steps below depend on these three
    // roles.
    ASSERT_EQ(host.RunFetched(L"movie op a.webm 0 0 5 repeat"), R::success);
    ASSERT_EQ(host.RunFetched(L"movie op2 a.webm 0 0 5"), R::success);
    ASSERT_EQ(host.RunFetched(L"cg hero hero.png 0 0 5"), R::success);
    // op plays for five rounds before the swap, so that the later clock check of zero tells a
    // restart from a continued position.
    for (int i = 0; i < 5; ++i) {
        host.Step(40.0);
        Movie(L"op")->DrawObj(40.0);
    }
    // This pointer serves only for comparing addresses: an equal one means the buffer was kept, a
    // different one that it was replaced.
    const VideoBufferAbstract* before = Movie(L"op")->GetMovie();

    host.ClearLog();
    // 32x32 does not match 64x48, so the command is refused and both buffer and file name stay as
    // they were.
    EXPECT_EQ(host.RunFetched(L"setMovie op small.webm"), R::failure_error_handled);
    EXPECT_EQ(host.LogCount("new movie size != current movie size."), 1);
    EXPECT_EQ(Movie(L"op")->GetMovie(), before);
    // The path is reported in lower case from the data folder's top, although the file was written
    // under Data/Movies.
    EXPECT_EQ(Movie(L"op")->GetPlayFilename().GetFilepathFromTop(), L"/movies/a.webm");

    // The same file changes nothing.
    EXPECT_EQ(host.RunFetched(L"setMovie op a.webm"), R::success);
    EXPECT_EQ(Movie(L"op")->GetMovie(), before);

    EXPECT_EQ(host.RunFetched(L"setMovie op b.webm"), R::success);
    const auto* swapped = dynamic_cast<VideoBuffer_ffmpeg*>(Movie(L"op")->GetMovie());
    ASSERT_NE(swapped, nullptr);
    EXPECT_NE(static_cast<const VideoBufferAbstract*>(swapped), before);
    EXPECT_EQ(Movie(L"op")->GetPlayFilename().GetFilepathFromTop(), L"/movies/b.webm");
    EXPECT_EQ(swapped->_playState, PlayState::playing);
    // The replacement starts from the beginning and is already playing, without a further command.
    EXPECT_EQ(swapped->GetClockMs(), 0.0f);
    // The old loop flag goes with it: b loops.
    for (int i = 0; i < 40; ++i) {
        host.Step(40.0);
        Movie(L"op")->DrawObj(40.0);
    }
    EXPECT_EQ(swapped->_playState, PlayState::playing);

    // A non-movie stops the list there; the movies before it have changed.
    host.ClearLog();
    // Names are handled from left to right without rollback: op2 already has b.webm when hero
    // fails, yet the command as a whole reports failure.
    EXPECT_EQ(host.RunFetched(L"setMovie op2, hero b.webm"), R::failure_error_handled);
    EXPECT_EQ(host.LogCount("obj: 'hero' is not a movie."), 1);
    EXPECT_EQ(Movie(L"op2")->GetPlayFilename().GetFilepathFromTop(), L"/movies/b.webm");
    EXPECT_EQ(host.RunFetched(L"setMovie hero a.webm"), R::failure_error_handled);
}

}  // namespace
}  // namespace zav
