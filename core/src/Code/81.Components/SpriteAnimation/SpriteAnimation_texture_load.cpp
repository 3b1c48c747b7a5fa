/*
 * Loads what a sprite shows: a still picture, an animation built from the tokens of a record, or a
 * two-frame blend from the present image to another. A name found in the animation table goes to
 * the builder for its record type; any other name is taken as a file under "Images/". Animations
 * are built in a scratch component and moved over only once frame time, first texture and size
 * have passed. The builders write straight into their own data and can leave it half filled, so
 * run them on a scratch object when the present image must survive a failure.
 */
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <span>

#include <fmt/xchar.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/81.Components/ComponentContainer.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_printf.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

// Only for tokens that passed checkStringIsNumber; the fraction is dropped.
int32_t SpriteAnimTokenToInt(const std::wstring& token)
{
    const std::string text = NHelper::ws2s(token);
    const char* first = text.data();
    // from_chars accepts a leading minus but no plus, so "+5" needs its sign skipped.
    if (!text.empty() && text[0] == '+')
        ++first;
    double value = 0;
    std::from_chars(first, text.data() + text.size(), value);
    // Truncates toward zero: "12.9" gives 12 and "-2.5" gives -2.
    return static_cast<int32_t>(std::trunc(value));
}

std::shared_ptr<Texture> SpriteAnimFetch(const NFilepath& path)
{
    // Without a texture manager the result is null, the same as for an image that cannot be had,
    // so callers need one test for both.
    if (!CTextureMgr::Exists())
        return nullptr;
    return CTextureMgr::GetInstance().GetResource(path, StreamLifetime::temporary);
}

// Unless frames fetch their image as they are shown (cache mode 2), a frame holds its image from the
// start; a missing one is logged and fails the build.
bool SpriteAnimHoldFrameImage(AnimFrameInfo& frame, int32_t cache_mode)
{
    // A missing image passes unnoticed in this mode. loadTextureFromFile still catches it for
    // frame 0, which it fetches before committing; later frames are fetched when they are shown.
    if (cache_mode == 2)
        return true;
    frame.texture_cached = SpriteAnimFetch(frame.texture_filepath);
    if (frame.texture_cached)
        return true;
    ZAV_LOG_ERROR(L"animation texture does not exist: {}", frame.texture_filepath.GetFilepathFromTop());
    return false;
}

CoreMath::Vector2i SpriteAnimRegionSize(const std::shared_ptr<Texture>& texture, const CoreMath::Rect<float>& uv)
{
    if (!texture)
        return {0, 0};
    // The same arithmetic as FrameSize, truncation included, because the results of the two are
    // compared for exact equality.
    const CoreMath::Vector2i pixels = texture->getSize();
    return {static_cast<int>(static_cast<float>(pixels.x()) * uv.width()),
            static_cast<int>(static_cast<float>(pixels.y()) * uv.height())};
}

// Records also come from save slots, so each is checked as its command would before it is built.
bool SpriteAnimRecordError(const std::wstring& name, std::wstring_view reason)
{
    ZAV_LOG_ERROR(L"invalid animation record '{}': {}", name, reason);
    return false;
}

// The number tokens at those places, in their order; none when one is missing or not a number.
template <size_t N>
std::optional<std::array<int32_t, N>> SpriteAnimNumbers(const std::vector<std::wstring>& tokens,
                                                        const std::array<size_t, N>& indices)
{
    std::array<int32_t, N> numbers{};
    for (size_t i = 0; i < N; ++i) {
        // The bounds test comes first, so callers may name places past the end of a short record.
        if (indices[i] >= tokens.size() || !NHelper::checkStringIsNumber(tokens[indices[i]]))
            return std::nullopt;
        numbers[i] = SpriteAnimTokenToInt(tokens[indices[i]]);
    }
    return numbers;
}

}  // namespace

// An animation name takes precedence over an image file of the same name. Asking for what is shown
// already succeeds without restarting it. Otherwise the new image must match the size of the
// present one, and the old frame list is replaced only after the last check.
bool CSpriteAnimationCtrl::loadTextureFromFile(const std::wstring& name)
{
    if (name.empty())
        return false;
    if (_image_transition_info._is_image_transition) {
        // A new image ends the transition like its normal end would, so no script waits forever;
        // its two frames go and the old image stays shown until the new one is had.
        EndTransitionState();
        // anim_name still names the image from before the transition. Asking for that same still
        // image therefore ends at the "shown already" test below, without a fetch.
        _data.anim_vec.clear();
        _data.frame_idx = -1;
    }

    const SysVars::AnimRes* record = nullptr;
    if (CoreHelper::SysVars_Exists()) {
        const auto& table = CoreHelper::SysVars().animationRes.getCurVal().el;
        const auto found = table.find(name);
        if (found != table.end())
            record = &found->second;
    }

    const CoreMath::Vector2i old_size = FrameSize();
    const auto sizes_differ = [&old_size](const CoreMath::Vector2i& new_size) {
        // Without a present image, or with an empty one, any size is accepted. After that the size
        // is fixed: a 64 x 128 image is refused where 64 x 64 is shown.
        if (old_size.x() <= 0 || old_size.y() <= 0 || old_size == new_size)
            return false;
        ZAV_LOG_ERROR(L"CSpriteAnimationCtrl::loadTextureFromFile. texture sizes not equal. current:({},{}), new:({},{})",
                      old_size.x(), old_size.y(), new_size.x(), new_size.y());
        return true;
    };

    if (record) {
        // The animation is already loaded, so its frame and elapsed time are left running.
        if (_data.anim_name == name && !_data.anim_vec.empty())
            return true;
        // Built aside: a failure leaves the component as it was, under its old name.
        CSpriteAnimationCtrl scratch;
        // Starts from a copy so that settings the build does not touch, such as inversion, the
        // size override and the pause state, survive when the scratch data is moved back.
        scratch._data = _data;
        SpriteAnimationData& data = scratch._data;
        const std::vector<std::wstring>& tokens = record->tokens;
        const std::optional<std::array<int32_t, 1>> loop_type = SpriteAnimNumbers<1>(tokens, {0});
        if (!loop_type)
            return SpriteAnimRecordError(name, L"the loop type is not a number");
        data.anim_name = name;
        data.anim_type = (*loop_type)[0];
        data.anim_dir = FORWARD;
        int32_t start = 1;
        // The token after the loop type may give the number of runs: "x3" plays three times and
        // moves the frame data to index 2. Without it the frame data starts at 1, HOLD_LAST plays
        // once and the other loop types run endlessly.
        if (tokens.size() > 1 && tokens[1].starts_with(L'x') &&
            NHelper::checkStringIsNumber(std::wstring_view(tokens[1]).substr(1))) {
            data.anim_reps_dest = SpriteAnimTokenToInt(tokens[1].substr(1));
            data.anim_reps_done = 0;
            start = 2;
        } else if (data.anim_type == AnimLoopType::HOLD_LAST) {
            data.anim_reps_dest = 1;
            data.anim_reps_done = 0;
        } else {
            data.anim_reps_dest = -1;
            data.anim_reps_done = -1;
        }
        data.anim_vec.clear();
        // Must be set before a builder runs, since the builder reads it to decide whether frames
        // hold their images.
        data.texture_cache_mode = record->cache_type != 0 ? 2 : 0;
        bool built = true;
        switch (record->type) {
        case 0:
            built = scratch.loadAnimationFromInfo(tokens, start);
            break;
        case 1:
            built = scratch.loadAnimationFromInfoEx(tokens, start);
            break;
        case 2:
            built = scratch.loadAnimationFromSheet(tokens, start);
            break;
        // An unknown record type builds nothing and is caught by the empty frame list below.
        default:
            break;
        }
        if (!built)
            return false;
        if (data.anim_vec.empty()) {
            ReportCheck("data.anim_vec.size() > 0", __FILE__, __LINE__, __func__);
            return false;
        }
        const std::optional<double> time = EvaluateFrameTime(data.anim_vec[0].duration_token);
        if (!time)
            return false;
        data.frame_passed_ms = 0;
        data.frame_idx = 0;
        // The evaluated time loses its fraction before it is multiplied: 33.3 ms with a span of 2
        // gives 66 ms.
        data.frame_duration_ms =
            static_cast<double>(static_cast<int64_t>(*time) * static_cast<int64_t>(data.anim_vec[0].frame_span));
        if (!scratch.getTextureForFrameIdx(0, scratch._texture))
            return false;
        // Needed before the size check, because FrameSize multiplies the texture size by this
        // region.
        scratch.texture_uv_rect = data.anim_vec[0].uv_rect;
        if (sizes_differ(scratch.FrameSize()))
            return false;
        // Has to run before the move: it erases by the old frame list and the old cache mode, and
        // both are overwritten next.
        ReleaseCacheLightTextures();
        _data = std::move(scratch._data);
        _texture = std::move(scratch._texture);
        WakeOwner();
        texture_uv_rect = scratch.texture_uv_rect;
        // Lets the images of the new animation be released in their turn; the release above has
        // set the flag.
        cache_light_released = false;
        return true;
    }

    // The image shown already, by the same name: nothing to load.
    if (_data.anim_name == name && _data.anim_vec.empty() && _texture)
        return true;
    const NFilepath path = EvalZavPath(L"Images/", name);
    std::shared_ptr<Texture> texture = SpriteAnimFetch(path);
    if (!texture) {
        ZAV_LOG_ERROR(L"texture does not exist:{}", path.GetFilepathFromTop());
        return false;
    }
    if (sizes_differ(SpriteAnimRegionSize(texture, {0, 0, 1, 1})))
        return false;
    // Released while the old frame list and cache mode are still in place, as both are reset right
    // after.
    ReleaseCacheLightTextures();
    _data.texture_cache_mode = 0;
    // An empty frame list with index -1 marks a still image. The blend query then falls back to
    // the shown region whatever transition_type holds, and a save reader finds no frame to
    // restore.
    _data.anim_vec.clear();
    _data.frame_idx = -1;
    _data.anim_name = name;
    _texture = std::move(texture);
    texture_uv_rect = {0, 0, 1, 1};
    WakeOwner();
    return true;
}

// Reads image and frame time in turn, with an optional transition type at the end. An odd number
// of tokens from the start index means the type is there: "a.png", "100", "b.png", "200", "0"
// gives two frames and type 0. With an even number the last token is a frame time and the type
// stays 1.
bool CSpriteAnimationCtrl::loadAnimationFromInfo(const std::vector<std::wstring>& tokens, int32_t start)
{
    _data.anim_vec.clear();
    _data.transition_type = 1;
    const auto size = static_cast<int32_t>(tokens.size());
    if (start < 0 || size - start < 2)
        return SpriteAnimRecordError(_data.anim_name, L"no frame");
    for (int32_t i = start; i < size; ++i) {
        const std::wstring& token = tokens[static_cast<size_t>(i)];
        // At least two tokens are present, so offset 0 is an image and each time follows a frame
        // that was just appended; back() has an element here.
        if ((i - start) % 2 == 1) {
            // Evaluated only as a check. The text itself is stored, because a frame time is
            // evaluated anew when its frame is shown.
            if (!EvaluateFrameTime(token))
                return false;
            _data.anim_vec.back().duration_token = token;
            continue;
        }
        if (i == size - 1) {
            if (!NHelper::checkStringIsNumber(token))
                return SpriteAnimRecordError(_data.anim_name, L"the last token is not a transition type");
            _data.transition_type = SpriteAnimTokenToInt(token);
            continue;
        }
        AnimFrameInfo frame;
        frame.texture_filepath = EvalZavPath(L"Images/", token);
        if (!SpriteAnimHoldFrameImage(frame, _data.texture_cache_mode))
            return false;
        _data.anim_vec.push_back(std::move(frame));
    }
    return true;
}

// Builds frames from numbered files. From the start index the tokens are the file pattern, lowest,
// highest, first and last number, the step, the frame time and an optional transition type. The
// walk begins at first and goes back to lowest when it passes highest: with range 1 to 4, first 3,
// last 2 and step 1 the frames are 3, 4, 1, 2.
bool CSpriteAnimationCtrl::loadAnimationFromInfoEx(const std::vector<std::wstring>& tokens, int32_t start)
{
    _data.anim_vec.clear();
    _data.transition_type = 1;
    if (start < 0 || tokens.size() < static_cast<size_t>(start) + 7)
        return SpriteAnimRecordError(_data.anim_name, L"too few tokens for numbered files");
    const auto s = static_cast<size_t>(start);
    std::wstring time_token = tokens[s + 6];
    // A rate is turned into milliseconds per frame: "25fps" becomes "40.000000".
    if (NHelper::strContainsStrAtEnd(time_token, L"fps")) {
        const std::wstring rate = time_token.substr(0, time_token.size() - 3);
        if (!NHelper::checkStringIsNumber(rate)) {
            ZAV_LOG_ERROR(L"{} is not a valid duration token", time_token);
            return false;
        }
        time_token = fmt::format(L"{:f}", 1000.0f / static_cast<float>(SpriteAnimTokenToInt(rate)));
    }
    const auto numbers = SpriteAnimNumbers<5>(tokens, {s + 1, s + 2, s + 3, s + 4, s + 5});
    if (!numbers)
        return SpriteAnimRecordError(_data.anim_name, L"the numbers of the numbered files are not numbers");
    const auto [lowest, highest, first, last, step] = *numbers;
    // One check is enough, since all frames share this token.
    if (!EvaluateFrameTime(time_token))
        return false;
    if (tokens.size() > s + 7 && NHelper::checkStringIsNumber(tokens[s + 7]))
        _data.transition_type = SpriteAnimTokenToInt(tokens[s + 7]);
    // The range must span at least one step, or a wrap could land on the number just left and go
    // unseen by the walk, which recognises a wrap by a falling number. The subtraction is done in
    // 64 bits so that far-apart limits cannot overflow.
    if (step < 1 || static_cast<int64_t>(highest) - lowest < step || first < lowest || first > highest ||
        last < lowest || last > highest)
        return SpriteAnimRecordError(_data.anim_name, L"the numbers of the numbered files are out of order");

    // Each number appears at most once in a walk that ends; one that would go on for ever stops here.
    const int64_t most_frames = static_cast<int64_t>(highest) - lowest + 1;
    int32_t n = first;
    int32_t previous = first;
    bool wrapped = false;
    while (true) {
        bool wrapped_now = false;
        if (n > highest)
            n = lowest;
        // On the first pass n equals previous, so the start does not count as a wrap.
        if (n < previous)
            wrapped_now = true;
        const bool was_wrapped = wrapped;
        wrapped = wrapped || wrapped_now;
        // Without a wrap in the request (last >= first) the walk ends past last or at the first
        // wrap: range 1 to 6, first 1, last 5, step 2 gives 1, 3, 5. With last below first it ends
        // only once it has wrapped and then passed last.
        if ((last >= first && (wrapped_now || was_wrapped || n > last)) || (last < first && wrapped && n > last))
            return true;
        // A step can jump over the end for good. Range 1 to 4, first 4, last 3 and step 2 walks 4,
        // 1, 3, 1, 3 and so on, never above 3 after the wrap; with four frames built it is
        // refused.
        if (static_cast<int64_t>(_data.anim_vec.size()) >= most_frames)
            return SpriteAnimRecordError(_data.anim_name, L"the numbered files never reach the last number");

        // If the number cannot be put into the pattern, the error is logged and the pattern itself
        // serves as the file name.
        std::wstring file = tokens[s];
        if (const std::optional<std::wstring> numbered = NHelper::formatNumbered(tokens[s], n))
            file = *numbered;
        else
            CLogMgr::Log(CLogMgr::error, fmt::format(L"could not format: '{}'", tokens[s]));
        AnimFrameInfo frame;
        frame.texture_filepath = EvalZavPath(L"Images/", file);
        frame.duration_token = time_token;
        // Skipped numbers still take their time: at 10 ms and a step of 2 each frame lasts 20 ms,
        // so the speed of the whole stays the same.
        frame.frame_span = step;
        if (!SpriteAnimHoldFrameImage(frame, _data.texture_cache_mode))
            return false;
        _data.anim_vec.push_back(std::move(frame));
        previous = n;
        n += step;
    }
}

// Cuts frames out of one image. From the start index the tokens are the sheet, frame width and
// height, column and row of the first frame, the direction, the frame count, the frame time and an
// optional transition type. Any direction other than "horizontal" runs downwards.
bool CSpriteAnimationCtrl::loadAnimationFromSheet(const std::vector<std::wstring>& tokens, int32_t start)
{
    _data.anim_vec.clear();
    _data.transition_type = 1;
    if (start < 0 || tokens.size() < static_cast<size_t>(start) + 8)
        return SpriteAnimRecordError(_data.anim_name, L"too few tokens for a sheet");
    const auto s = static_cast<size_t>(start);
    if (tokens.size() > s + 8 && NHelper::checkStringIsNumber(tokens[s + 8]))
        _data.transition_type = SpriteAnimTokenToInt(tokens[s + 8]);
    const auto numbers = SpriteAnimNumbers<5>(tokens, {s + 1, s + 2, s + 3, s + 4, s + 6});
    if (!numbers)
        return SpriteAnimRecordError(_data.anim_name, L"the numbers of the sheet are not numbers");
    const auto [width, height, column, row, count] = *numbers;
    const bool horizontal = CCommandHelper::tokenIsCmdOption(std::span<const std::wstring>(tokens),
                                                             static_cast<int32_t>(s + 5), L"horizontal");
    const std::wstring& time_token = tokens[s + 7];
    if (width < 1 || height < 1 || column < 0 || row < 0 || count < 1)
        return SpriteAnimRecordError(_data.anim_name, L"the frames of the sheet are out of range");

    const std::wstring sheet_name =
        CVarParserMgr::Exists() ? CVarParserMgr::GetInstance().EvaluateBrackets(tokens[s]) : tokens[s];
    const NFilepath path = EvalZavPath(L"Images/", sheet_name);
    std::shared_ptr<Texture> sheet = SpriteAnimFetch(path);
    if (!sheet) {
        ZAV_LOG_ERROR(L"animation texture does not exist: {}", path.GetFilepathFromTop());
        return false;
    }
    const CoreMath::Vector2i pixels = sheet->getSize();
    // The count extends along one axis only. In a 256 x 128 sheet with 64 x 64 frames, starting at
    // column 1, three horizontal frames fit exactly, (1 + 3) * 64 = 256, and a fourth is refused.
    // The 64-bit counts keep the products below from overflowing.
    const int64_t columns = horizontal ? count : 1;
    const int64_t rows = horizontal ? 1 : count;
    if ((column + columns) * width > pixels.x() || (row + rows) * height > pixels.y())
        return SpriteAnimRecordError(_data.anim_name, L"the frames lie outside the sheet");

    const float uv_width = static_cast<float>(width) / static_cast<float>(pixels.x());
    const float uv_height = static_cast<float>(height) / static_cast<float>(pixels.y());
    float u = static_cast<float>(column) * uv_width;
    // Rows count from the top but v counts from the bottom. In that sheet a frame is 0.25 by 0.5;
    // column 1, row 0 starts at u = 0.25 and v = 1 - 0.5 = 0.5. Going right adds to u, going down
    // takes from v.
    float v = 1.0f - static_cast<float>(row + 1) * uv_height;
    for (int32_t i = 0; i < count; ++i) {
        if (!EvaluateFrameTime(time_token))
            return false;
        AnimFrameInfo frame;
        frame.texture_filepath = path;
        // Each frame holds the sheet itself, whatever the cache mode, so showing one needs no
        // fetch.
        frame.texture_cached = sheet;
        frame.uv_rect = {u, v, uv_width, uv_height};
        frame.duration_token = time_token;
        _data.anim_vec.push_back(std::move(frame));
        if (horizontal)
            u += uv_width;
        else
            v -= uv_height;
    }
    return true;
}

// The end of a transition comes first so that a waiting script goes on, then the release, which
// still needs the old frames. Given a texture, anim_name stays as it was; only an empty texture
// clears it.
bool CSpriteAnimationCtrl::ResetAnimationData(std::shared_ptr<Texture> texture, const CoreMath::Rect<float>& uv)
{
    EndTransitionState();
    ReleaseCacheLightTextures();
    _data.anim_vec.clear();
    _texture = std::move(texture);
    texture_uv_rect = uv;
    WakeOwner();
    if (!_texture)
        _data.anim_name.clear();
    CoreMath::Vector3f bounds;
    if (_texture) {
        const CoreMath::Vector2i pixels = _texture->getSize();
        bounds = {static_cast<float>(pixels.x()) * uv.width(), static_cast<float>(pixels.y()) * uv.height(), 0.0f};
    }
    // A component that is not attached to a record has no transform to size.
    if (CTransform* transform = _container ? _container->TryGetComponent<CTransform>() : nullptr)
        transform->SetBounds(bounds.x(), bounds.y(), bounds.z());
    return true;
}

// Only the cache entries go; the shown texture has its own reference and stays usable. The flag is
// set even when there was nothing to erase, and a newly committed animation clears it.
void CSpriteAnimationCtrl::ReleaseCacheLightTextures()
{
    if (cache_light_released)
        return;
    if (_data.texture_cache_mode == 2 && CTextureMgr::Exists()) {
        CTextureMgr& textures = CTextureMgr::GetInstance();
        for (const AnimFrameInfo& frame : _data.anim_vec)
            textures.GetPool().erase(frame.texture_filepath, textures.GetMutex());
    }
    cache_light_released = true;
}

// Turns the present image and the destination into a two-frame animation whose first frame lasts
// the whole duration, so the ordinary frame blending draws the transition. Checks come before the
// new frames are stored.
bool CSpriteAnimationCtrl::StartImageTransition(const std::wstring& destination, const std::wstring& rule,
                                                double duration_ms, bool sync)
{
    ImageTransitionInfo& info = _image_transition_info;
    if (duration_ms < 0) {
        ZAV_LOG_ERROR(L"CSpriteAnimationCtrl::StartImageTransition. duration < 0");
        return false;
    }
    // With no time to fill, or with gameplaymode off, the destination is loaded at once. The
    // script is not made to wait, even with sync.
    if (duration_ms == 0 || !CoreHelper::CoreVars().gameplaymode.load()) {
        if (rule.empty())
            info.alpha_texture.reset();
        return loadTextureFromFile(destination);
    }
    if (info._is_image_transition) {
        // The same destination again leaves the running transition with its own duration, rule and
        // wait. A different one ends it first, so only one runs at a time.
        if (destination == info.dest_texture_name_in_images)
            return true;
        EndImageTransition();
    }
    if (destination == _data.anim_name)
        return true;
    const std::optional<TextureInfo> current = GetCurrentTextureInfo_Optional();
    if (!current) {
        ReportCheck("GetCurrentTextureInfo_Optional()", __FILE__, __LINE__, __func__);
        return false;
    }

    // Everything is checked first: a failed start leaves the component as it was.
    std::shared_ptr<Texture> dest_texture;
    CoreMath::Rect<float> dest_uv{0, 0, 1, 1};
    bool is_animation = false;
    if (CoreHelper::SysVars_Exists())
        is_animation = CoreHelper::SysVars().animationRes.getCurVal().el.contains(destination);
    if (is_animation) {
        // An animation starts on its first frame, as its own builder makes it.
        CSpriteAnimationCtrl scratch;
        // The scratch object has no image yet, so its load accepts any size; the comparison with
        // the present image follows below.
        if (scratch.loadTextureFromFile(destination)) {
            dest_texture = scratch._texture;
            dest_uv = scratch.texture_uv_rect;
        }
    } else {
        dest_texture = SpriteAnimFetch(EvalZavPath(L"Images/", destination));
    }
    if (!dest_texture) {
        ZAV_LOG_ERROR(L"CSpriteAnimationCtrl::StartImageTransition. '{}' doesn't exist.", destination);
        return false;
    }
    const CoreMath::Vector2i current_size = FrameSize();
    const CoreMath::Vector2i new_size = SpriteAnimRegionSize(dest_texture, dest_uv);
    if (current_size != new_size) {
        ZAV_LOG_ERROR(
            L"CSpriteAnimationCtrl::StartImageTransition. texture sizes not equal. current:({},{}), new:({},{})",
            current_size.x(), current_size.y(), new_size.x(), new_size.y());
        return false;
    }
    std::shared_ptr<Texture> rule_texture;
    if (!rule.empty()) {
        rule_texture = SpriteAnimFetch(EvalZavPath(L"Images/", rule));
        if (!rule_texture) {
            ZAV_LOG_ERROR(L"CSpriteAnimationCtrl::StartImageTransition. '{}' doesn't exist.", rule);
            return false;
        }
    }
    Parser* parser = nullptr;
    if (sync) {
        parser = CParserMgr::Exists() ? CParserMgr::GetInstance().CurParser() : nullptr;
        // The script must be at the point where it can be told to wait. This is tested before
        // anything is stored, so a refusal leaves no half-started transition.
        if (!parser || parser->getParserState() != ParserState::TRY_WAIT_CMDFIN) {
            ReportCheck("curparser.getParserState() == ParserState::TRY_WAIT_CMDFIN", __FILE__, __LINE__, __func__);
            return false;
        }
    }

    // Needs the old frame list, so it comes before the clear below. The flag it sets also keeps
    // the two transition frames from being erased later, as the cache mode may still be 2.
    ReleaseCacheLightTextures();
    AnimFrameInfo from;
    from.texture_filepath = _texture->getName();
    from.texture_cached = _texture;
    from.uv_rect = texture_uv_rect;
    // The duration is stored as text because frames carry their time as an expression.
    from.duration_token = fmt::format(L"{:f}", duration_ms);
    AnimFrameInfo to;
    to.texture_filepath = dest_texture->getName();
    to.texture_cached = dest_texture;
    to.uv_rect = dest_uv;
    // Effectively endless: the transition ends before this frame would advance.
    to.duration_token = L"1073741823";
    _data.anim_vec.clear();
    _data.anim_vec.push_back(std::move(from));
    _data.anim_vec.push_back(std::move(to));

    info.dest_texture_name_in_images = destination;
    info.alpha_texture_name_in_images = rule;
    info.alpha_texture = std::move(rule_texture);
    info.sync_cmd = sync;
    // The index is kept for finding the waiting script again when the transition ends. Without
    // sync it keeps its old value and has no meaning.
    if (parser) {
        info.src_script_idx = parser->parserIdx;
        parser->setParserState(ParserState::WAIT_CMDFIN);
    }
    info._is_image_transition = true;
    // A non-zero type makes the blend query look at the second frame, and the progress is elapsed
    // time over duration: 250 of 1000 ms gives 0.25.
    _data.transition_type = 1;
    _data.frame_passed_ms = 0;
    _data.frame_duration_ms = duration_ms;
    _data.frame_idx = 0;
    // Endless runs also mean that IsAnimationRunning does not report a transition; ask for the
    // transition flag instead.
    _data.anim_reps_dest = -1;
    _data.play_animation = true;
    // Saved before it is overwritten. A value above 0 would replace the requested duration: 400
    // over two frames would make the blend last 200 ms.
    info.frames_total_duration_ms_override_before = _data.frames_total_duration_ms_override;
    _data.frames_total_duration_ms_override = 0;
    return true;
}

}  // namespace zav
