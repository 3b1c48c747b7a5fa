// Loading images and named animations: the three builders, and loads that fail without a change.
#include <functional>
#include <mutex>

#include <pugixml.hpp>

#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "SpriteAnimationGame.h"
#include "Support/CheckCapture.h"
#include "Support/LogCapture.h"

namespace zav {
namespace {

using Testing::CheckCapture;
using Testing::LogCapture;

// Each test writes its images, stores a record with Define and loads it by name. The record's type
// picks the builder: 0 is a list of files with their times, 1 a run of numbered files, 2 the cells
// of a sheet.
class SpriteAnimationLoadTest : public Testing::SpriteAnimationGame {};

TEST_F(SpriteAnimationLoadTest, NumberedFilesWalkFromTheFirstToTheLastNumber)
{
    for (int n = 1; n <= 10; ++n)
        WriteImage("f_" + std::to_string(n) + ".png", 4, 4);
    struct Row {
        const wchar_t* first;
        const wchar_t* last;
        const wchar_t* step;
        std::vector<int> numbers;
    };
    // The numbers lie in 1 to 10, and a walk whose last number is below its first wraps round. The
    // wrap restarts at the lower bound and does not carry the overshoot: from 8 with step 5, 13 is
    // past 10, so the next number is 1, not 3; then 6 is past 3 and the walk ends. From 3 to 8
    // with step 2, 9 is past the end, so 7 is the last frame.
    const Row rows[] = {
        {L"8", L"3", L"1", {8, 9, 10, 1, 2, 3}},
        {L"3", L"8", L"2", {3, 5, 7}},
        {L"8", L"3", L"5", {8, 1}},
        {L"4", L"4", L"1", {4}},
    };
    for (const Row& row : rows) {
        // The tokens are the loop type, the file pattern, the lower and upper bound, the first and
        // last number, the step and the time for one number.
        Define(L"walk", 1, {L"1", L"f_%d.png", L"1", L"10", row.first, row.last, row.step, L"50"});
        CSpriteAnimationCtrl ctrl;
        ASSERT_TRUE(ctrl.loadTextureFromFile(L"walk")) << row.first << " to " << row.last;
        std::vector<std::wstring> expected;
        for (const int n : row.numbers)
            expected.push_back(L"/images/f_" + std::to_wstring(n) + L".png");
        EXPECT_EQ(FramePaths(ctrl), expected);
        // A frame stands for `step` numbers.
        EXPECT_EQ(ctrl.GetData().frame_duration_ms, 50.0 * std::stoi(row.step));
    }
}

TEST_F(SpriteAnimationLoadTest, FrameTimesInFramesPerSecond)
{
    WriteImage("f_1.png", 4, 4);
    Define(L"fps", 1, {L"1", L"f_%d.png", L"1", L"2", L"1", L"1", L"1", L"12fps"});
    CSpriteAnimationCtrl ctrl;
    ASSERT_TRUE(ctrl.loadTextureFromFile(L"fps"));
    // 1000 / 12 is kept as text with its fraction, while the duration in use is cut to whole
    // milliseconds, 83.
    EXPECT_EQ(ctrl.GetData().anim_vec[0].duration_token, L"83.333336");
    EXPECT_EQ(ctrl.GetData().frame_duration_ms, 83);

    // One token has no number before the unit and the other has a word there. The component still
    // holds "fps" from the load above, so each failure must leave that name in place.
    for (const wchar_t* token : {L"fps", L"twelvefps"}) {
        Define(L"bad", 1, {L"1", L"f_%d.png", L"1", L"2", L"1", L"1", L"1", token});
        LogCapture log;
        EXPECT_FALSE(ctrl.loadTextureFromFile(L"bad"));
        EXPECT_EQ(log.Count(NHelper::ws2s(token) + " is not a valid duration token"), 1) << log.Text();
        EXPECT_EQ(ctrl.getAnimationName(), L"fps");
    }
}

TEST_F(SpriteAnimationLoadTest, SheetFramesRunAlongARowOrDownAColumn)
{
    WriteImage("sheet.png", 100, 60);
    using Uv = std::array<float, 4>;
    struct Row {
        const wchar_t* layout;
        const wchar_t* column;
        const wchar_t* row;
        std::vector<Uv> uvs;
    };
    // The sheet is 100 x 60 and a cell 20 x 30, so a cell is 0.2 wide and 0.5 high in texture
    // units. The v axis starts at the bottom: the top row 0 has v = 0.5 and row 1 has v = 0.
    // Column 3 starts at 3 * 20 / 100 = 0.6.
    const Row rows[] = {
        {L"horizontal", L"0", L"0", {Uv{0, 0.5f, 0.2f, 0.5f}, Uv{0.2f, 0.5f, 0.2f, 0.5f}}},
        {L"vertical", L"0", L"0", {Uv{0, 0.5f, 0.2f, 0.5f}, Uv{0, 0, 0.2f, 0.5f}}},
        {L"horizontal", L"3", L"1", {Uv{0.6f, 0, 0.2f, 0.5f}, Uv{0.8f, 0, 0.2f, 0.5f}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(NHelper::ws2s(row.layout));
        // The tokens are the loop type, the file, the cell's width and height, the starting column
        // and row, the layout, the number of frames and the time.
        Define(L"sheet", 2, {L"1", L"sheet.png", L"20", L"30", row.column, row.row, row.layout, L"2", L"100"});
        CSpriteAnimationCtrl ctrl;
        ASSERT_TRUE(ctrl.loadTextureFromFile(L"sheet"));
        ASSERT_EQ(ctrl.GetData().anim_vec.size(), row.uvs.size());
        for (size_t i = 0; i < row.uvs.size(); ++i) {
            const CoreMath::Rect<float>& uv = ctrl.GetData().anim_vec[i].uv_rect;
            const Uv actual{uv.x, uv.y, uv.w, uv.h};
            for (size_t k = 0; k < 4; ++k)
                EXPECT_FLOAT_EQ(actual[k], row.uvs[i][k]) << "frame " << i << " value " << k;
        }
        // The size drawn is that of one cell, not of the whole sheet.
        EXPECT_EQ(ctrl.GetCurrentTextureInfo().render_size, CoreMath::Vector2i(20, 30));
    }
}

TEST_F(SpriteAnimationLoadTest, WhatARecordSetsBesideTheFrames)
{
    WriteImage("a.png", 4, 4);
    WriteImage("b.png", 4, 4);
    struct Row {
        std::vector<std::wstring> tokens;
        int reps_dest;
        int reps_done;
        int transition_type;
        double first_frame_ms;
    };
    // A repeat token such as x3 sets the runs to do and starts the count at 0. Without it, loop
    // type 0 gets a single run, while loop type 1 gets -1 in both fields, which stands for no
    // count. A lone number after the last pair sets the transition type, otherwise 1. A time of
    // 33.9 is cut to 33.
    const Row rows[] = {
        {{L"1", L"x3", L"a.png", L"300", L"b.png", L"500"}, 3, 0, 1, 300},
        {{L"0", L"a.png", L"300", L"b.png", L"500"}, 1, 0, 1, 300},
        {{L"1", L"a.png", L"300", L"b.png", L"500"}, -1, -1, 1, 300},
        {{L"1", L"a.png", L"100", L"b.png", L"100", L"2"}, -1, -1, 2, 100},
        {{L"1", L"a.png", L"33.9", L"b.png", L"100"}, -1, -1, 1, 33},
    };
    for (const Row& row : rows) {
        Define(L"anim", 0, row.tokens);
        CSpriteAnimationCtrl ctrl;
        ASSERT_TRUE(ctrl.loadTextureFromFile(L"anim"));
        const SpriteAnimationData& data = ctrl.GetData();
        EXPECT_EQ(data.anim_vec.size(), 2u);
        EXPECT_EQ(data.anim_reps_dest, row.reps_dest);
        EXPECT_EQ(data.anim_reps_done, row.reps_done);
        EXPECT_EQ(data.transition_type, row.transition_type);
        EXPECT_EQ(data.frame_duration_ms, row.first_frame_ms);
        EXPECT_EQ(data.frame_idx, 0);
        // Loading the same name again keeps the playback where it is.
        ctrl.Update(10);
        EXPECT_TRUE(ctrl.loadTextureFromFile(L"anim"));
        EXPECT_EQ(ctrl.GetData().frame_passed_ms, 10);
    }
}

// Saves the component and loads it back: the name comes back with the picture it names.
std::wstring SavedName(const CSpriteAnimationCtrl& ctrl, bool& reloads)
{
    pugi::xml_document doc;
    pugi::xml_node components = doc.append_child("components");
    ctrl.SaveToData(components);
    const pugi::xml_node node = components.child("CSpriteAnimationCtrl");
    reloads = CSpriteAnimationCtrl::CreateFromData(node) != nullptr;
    // The name is read from the saved node and not from the component, so a save that wrote
    // another name than the one shown would be noticed.
    return NHelperXML::attributeText(node, L"anim_name");
}

TEST_F(SpriteAnimationLoadTest, AFailedLoadChangesNothing)
{
    WriteImage("big.png", 569, 500);
    WriteImage("small_1.png", 20, 30);
    WriteImage("small_2.png", 20, 30);
    // This has the size of big.png, so "gap" passes the size comparison with its first frame and
    // fails on the missing second one.
    WriteImage("frame_1.png", 569, 500);
    Define(L"small", 0, {L"1", L"small_1.png", L"100", L"small_2.png", L"100"});
    Define(L"gap", 0, {L"1", L"frame_1.png", L"100", L"missing.png", L"100"});

    CSpriteAnimationCtrl ctrl;
    ASSERT_TRUE(ctrl.loadTextureFromFile(L"big.png"));
    // Keeping the pointer lets the loop check that the very same texture object is still shown
    // after each failure.
    const std::shared_ptr<Texture> shown = ctrl.GetCurrentTextureInfo().texture;
    struct Row {
        const wchar_t* name;
        const char* message;
    };
    // The first two rows fail on the size, once as a named animation and once as a single picture;
    // the other two fail on a missing file.
    const Row rows[] = {
        {L"small", "texture sizes not equal. current:(569,500), new:(20,30)"},
        {L"small_1.png", "texture sizes not equal. current:(569,500), new:(20,30)"},
        {L"gap", "animation texture does not exist: /images/missing.png"},
        {L"nothing.png", "texture does not exist:/images/nothing.png"},
    };
    for (const Row& row : rows) {
        LogCapture log;
        EXPECT_FALSE(ctrl.loadTextureFromFile(row.name));
        EXPECT_EQ(log.Count(row.message), 1) << log.Text();
        EXPECT_EQ(ctrl.getAnimationName(), L"big.png");
        EXPECT_EQ(ctrl.GetCurrentTextureInfo().texture, shown);
        EXPECT_FALSE(ctrl.HasAnimation());
        // A single picture has the frame index -1. An animation applied in part before the failure
        // would have left another value here.
        EXPECT_EQ(ctrl.GetData().frame_idx, -1);
    }
    // A retry really loads again, and a save names what is shown.
    LogCapture log;
    // Loading the name already held succeeds without restarting, so a failed load that had stored
    // "gap" as the current name would make this second attempt return true.
    EXPECT_FALSE(ctrl.loadTextureFromFile(L"gap"));
    bool reloads = false;
    EXPECT_EQ(SavedName(ctrl, reloads), L"big.png");
    EXPECT_TRUE(reloads);
}

TEST_F(SpriteAnimationLoadTest, ABadSavedRecordFailsWithOneError)
{
    WriteImage("a.png", 4, 4);
    WriteImage("sheet.png", 100, 60);
    // The files 0 to 10 all exist, so the rows with numbered files fail because of their tokens
    // and not because a picture is missing.
    for (int n = 0; n <= 10; ++n)
        WriteImage("f_" + std::to_string(n) + ".png", 4, 4);
    struct Row {
        const char* label;
        int32_t type;
        std::vector<std::wstring> tokens;
    };
    // Some rows need arithmetic to see. "No end" goes 9, then 15 wraps to 0, then 6, then 12 wraps
    // to 0 again, so it never passes 7. Six cells of 20 need 120 of the sheet's 100 pixels across.
    // Two cells down from row 1 need 90 of its 60 pixels in height.
    const Row rows[] = {
        {"no tokens", 0, {}},
        {"loop type not a number", 0, {L"one", L"a.png", L"100"}},
        {"frame list without a time", 0, {L"1", L"a.png"}},
        {"frame list ending in a word", 0, {L"1", L"a.png", L"100", L"fast"}},
        {"numbered files, too few tokens", 1, {L"1", L"f_%d.png", L"1", L"10", L"1"}},
        {"numbered files, step 0", 1, {L"1", L"f_%d.png", L"1", L"10", L"1", L"10", L"0", L"50"}},
        {"numbered files, first outside", 1, {L"1", L"f_%d.png", L"1", L"10", L"11", L"3", L"1", L"50"}},
        {"numbered files, bounds reversed", 1, {L"1", L"f_%d.png", L"10", L"1", L"5", L"5", L"1", L"50"}},
        {"numbered files, no end", 1, {L"1", L"f_%d.png", L"0", L"10", L"9", L"7", L"6", L"50"}},
        {"numbered files, a word for a number", 1, {L"1", L"f_%d.png", L"1", L"ten", L"1", L"3", L"1", L"50"}},
        {"sheet, too few tokens", 2, {L"1", L"sheet.png", L"20", L"30", L"0", L"0", L"horizontal", L"2"}},
        {"sheet, past the right edge", 2, {L"1", L"sheet.png", L"20", L"30", L"0", L"0", L"horizontal", L"6", L"100"}},
        {"sheet, past the bottom", 2, {L"1", L"sheet.png", L"20", L"30", L"0", L"1", L"vertical", L"2", L"100"}},
        {"sheet, a huge count", 2, {L"1", L"sheet.png", L"20", L"30", L"0", L"0", L"horizontal", L"99999999", L"100"}},
        {"sheet, no frame", 2, {L"1", L"sheet.png", L"20", L"30", L"0", L"0", L"horizontal", L"0", L"100"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        Define(L"broken", row.type, row.tokens);
        CSpriteAnimationCtrl ctrl;
        // A good picture is loaded first, so the last check can show that the bad record did not
        // replace it.
        ASSERT_TRUE(ctrl.loadTextureFromFile(L"a.png"));
        CheckCapture log;
        EXPECT_FALSE(ctrl.loadTextureFromFile(L"broken"));
        EXPECT_EQ(log.Count("invalid animation record 'broken'"), 1) << log.Text();
        // A bad record is reported as a logged error, not as a failed check.
        EXPECT_EQ(log.Checks(), 0);
        EXPECT_EQ(ctrl.getAnimationName(), L"a.png");
    }
}

// Cache-light frames hold no picture; their pictures leave the cache once the component moves on.
TEST_F(SpriteAnimationLoadTest, CacheLightFramesAreFetchedWhenShownAndReleasedOnce)
{
    WriteImage("a.png", 4, 4);
    WriteImage("l_1.png", 4, 4);
    WriteImage("l_2.png", 4, 4);
    // The final 1 is the record's cache type; the loaded data shows it as texture_cache_mode 2.
    Define(L"light", 1, {L"1", L"l_%d.png", L"1", L"2", L"1", L"2", L"1", L"100"}, 1);
    CTextureMgr& textures = CTextureMgr::GetInstance();
    // The pool is read under the manager's mutex. The lock ends with the lambda, so it is not held
    // while the component loads or releases pictures.
    const auto pooled = [&textures](const wchar_t* path) {
        std::lock_guard<std::mutex> lock(textures.GetMutex());
        return textures.GetPool().pool.contains(path);
    };
    struct Row {
        const char* label;
        std::function<void(CSpriteAnimationCtrl&)> leave;
    };
    const Row rows[] = {
        {"another image", [](CSpriteAnimationCtrl& ctrl) { EXPECT_TRUE(ctrl.loadTextureFromFile(L"a.png")); }},
        {"reset", [](CSpriteAnimationCtrl& ctrl) { ctrl.ResetAnimationData(nullptr, {0, 0, 1, 1}); }},
        {"owner ends", [](CSpriteAnimationCtrl& ctrl) { ctrl.OnOwnerTerminated(); }},
    };
    // Every row loads the animation anew, which also shows that pictures released by the row
    // before can be fetched again.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        CSpriteAnimationCtrl ctrl;
        ASSERT_TRUE(ctrl.loadTextureFromFile(L"light"));
        EXPECT_EQ(ctrl.GetData().texture_cache_mode, 2);
        // 100 ms is the whole time of the first frame, so this update shows the second one and
        // brings l_2.png into the pool.
        ctrl.Update(100);
        for (const AnimFrameInfo& frame : ctrl.GetData().anim_vec)
            EXPECT_FALSE(frame.texture_cached);
        EXPECT_TRUE(pooled(L"/images/l_2.png"));
        row.leave(ctrl);
        // Both pictures must be gone, not just the one shown when the component moved on.
        EXPECT_FALSE(pooled(L"/images/l_1.png"));
        EXPECT_FALSE(pooled(L"/images/l_2.png"));
    }
}

TEST_F(SpriteAnimationLoadTest, ResetShowsARegionDirectly)
{
    WriteImage("a.png", 8, 4);
    CSpriteAnimationCtrl ctrl;
    ASSERT_TRUE(ctrl.loadTextureFromFile(L"a.png"));
    const std::shared_ptr<Texture> texture = ctrl.GetCurrentTextureInfo().texture;
    // The region is the right half of an 8 x 4 picture, so the drawn size is 0.5 * 8 by 1 * 4,
    // that is 4 x 4.
    EXPECT_TRUE(ctrl.ResetAnimationData(texture, {0.5f, 0, 0.5f, 1}));
    EXPECT_EQ(ctrl.GetCurrentTextureInfo().render_size, CoreMath::Vector2i(4, 4));
    EXPECT_EQ(ctrl.getAnimationName(), L"a.png");
    // A null texture is a valid request that succeeds: it clears the picture and the name, whereas
    // a reset with a texture kept the name.
    EXPECT_TRUE(ctrl.ResetAnimationData(nullptr, {0, 0, 1, 1}));
    EXPECT_EQ(ctrl.getAnimationName(), L"");
    EXPECT_FALSE(ctrl.GetCurrentTextureInfo_Optional());
    // An empty name is not a way to clear the component: it counts as a failed load.
    EXPECT_FALSE(ctrl.loadTextureFromFile(L""));
}

}  // namespace
}  // namespace zav
