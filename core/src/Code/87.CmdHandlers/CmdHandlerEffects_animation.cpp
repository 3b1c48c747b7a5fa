// The frame animation commands: animation, animationEx and animationSheet define named animations
// in animationRes; animationPause and animationPlay hold and resume objects' animations;
// animationState selects the named state of state-animated objects.
#include <algorithm>
#include <optional>
#include <span>

#include <fmt/xchar.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/Sprite/Extern_Spine/NSprite_Spine.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/State_Animation.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Code/88.Managers/TweenMgr/TweenHelper.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_printf.h"
#include "Code/90.Utility/Check.h"

namespace zav::NCommands {

namespace {

using Tokens = std::vector<std::wstring>;

// More frames than this is a line that lists far more files than any animation needs.
constexpr int64_t kMostNumberedFrames = 10000;

struct TrailingOptions {
    int32_t cache_type = 0;
    StreamLifetime lifetime = StreamLifetime::temporary;
};

// "cacheLight" (1) or "cacheLight2" (2) last, then "forever" before it; both come off the tokens.
TrailingOptions TakeTrailingOptions(Tokens& tokens)
{
    TrailingOptions options;
    if (CCommandHelper::tokenIsCmdOption(tokens.back(), L"cacheLight"))
        options.cache_type = 1;
    else if (CCommandHelper::tokenIsCmdOption(tokens.back(), L"cacheLight", L"2"))
        options.cache_type = 2;
    if (options.cache_type != 0)
        tokens.pop_back();
    if (!tokens.empty() && CCommandHelper::tokenIsCmdOption(tokens.back(), L"forever")) {
        options.lifetime = StreamLifetime::infinite;
        tokens.pop_back();
    }
    return options;
}

// "x" and a whole number: the count of passes.
bool IsXCount(const std::wstring& token)
{
    return token.size() >= 2 && token[0] == L'x' && NHelper::checkStringIsNumber(std::wstring_view(token).substr(1));
}

bool HasCustomTexture(const std::wstring& path)
{
    return CoreHelper::SysVars().customTextures.getCurVal().contains(path);
}

// Textures the line shows, decoded (cache type 0) or only read into the stream cache (1 and 2, the
// decoded ones dropped). A result ends the command with it.
std::optional<CommandResult> FetchFrames(const std::vector<std::wstring>& names, const TrailingOptions& options)
{
    if (!CTextureMgr::Exists()) {
        CHECK(CTextureMgr::Exists());
        return CommandResult::failure_error_handled;
    }
    CTextureMgr& textures = CTextureMgr::GetInstance();
    for (const std::wstring& name : names) {
        const std::optional<CommandResult> result =
            options.cache_type == 0
                ? textures.CommandTriggerCreateTexture_IfNeeded(name, options.lifetime, false)
                : CStreamLoadMgr::CommandTriggerFetchResource_IfNeeded(EvalZavPath(L"Images/", name), options.lifetime,
                                                                        CStreamLoadMgr::GetPath::data_dir);
        if (result)
            return result;
    }
    if (options.cache_type != 0)
        for (const std::wstring& name : names)
            textures.GetPool().erase(EvalZavPath(L"Images/", name), textures.GetMutex());
    return std::nullopt;
}

// "forever" in the normal cache: the textures stay and get their GL textures now.
bool KeepForever(const std::vector<std::wstring>& names)
{
    for (const std::wstring& name : names) {
        const std::shared_ptr<Texture> resource =
            CTextureMgr::GetInstance().GetResource(EvalZavPath(L"Images/", name), StreamLifetime::infinite);
        if (!resource) {
            CHECK_FAILED("resource");
            return false;
        }
        resource->getGLTexture();
    }
    return true;
}

void Store(const std::wstring& name, SysVars::AnimRes record)
{
    CoreHelper::SysVars().animationRes.getCurValMod().el[name] = std::move(record);
}

// The frame count of animationEx's walk over its numbers; none when the walk would wrap twice.
std::optional<int64_t> NumberedFrameCount(int64_t first, int64_t last, int64_t start, int64_t stop, int64_t step)
{
    if (stop >= start)
        return (stop - start) / step + 1;
    const int64_t before_wrap = (last - start) / step + 1;
    const int64_t after_wrap = (stop - first) / step + 1;
    if (first + after_wrap * step > last)
        return std::nullopt;
    return before_wrap + after_wrap;
}

}  // namespace

CommandResult Execute_animation(const ParseInfo& info)
{
    Tokens tokens = info.tokens;
    if (!NHelper::checkArgsAreNumbers(tokens, {2}))
        return CommandResult::error_invalid_input;
    const TrailingOptions options = TakeTrailingOptions(tokens);
    Tokens stored{tokens[2]};
    size_t frame = 3;
    if (tokens.size() > 3 && IsXCount(tokens[3])) {
        stored.push_back(tokens[3]);
        frame = 4;
    }
    std::vector<std::wstring> fetch;
    bool anyFrame = false;
    for (size_t i = frame; i < tokens.size(); ++i) {
        if ((i - frame) % 2 == 1) {
            if (CVarParserMgr::GetInstance().ParseZavNumberExpression(tokens[i]).second)
                return CommandResult::failure_error_handled;
            stored.push_back(tokens[i]);
        } else if (i + 1 < tokens.size()) {
            const std::wstring path = EvalZavPath(L"Images/", tokens[i]).GetFilepathFromTop();
            stored.push_back(path);
            if (!HasCustomTexture(path))
                fetch.push_back(path);
            anyFrame = true;
        } else {
            if (!NHelper::checkStringIsNumber(tokens[i]))
                return CommandResult::error_invalid_input;
            stored.push_back(tokens[i]);
        }
    }
    // A record without a frame would give objects nothing to show.
    if (!anyFrame)
        return CommandResult::error_invalid_input;

    if (const std::optional<CommandResult> result = FetchFrames(fetch, options))
        return *result;
    if (options.cache_type == 0) {
        // Frames that are all custom textures fetch nothing and have no size to compare.
        std::optional<CoreMath::Vector2i> size;
        for (const std::wstring& path : fetch) {
            const std::shared_ptr<Texture> texture =
                CTextureMgr::GetInstance().GetResource(NFilepath(path), StreamLifetime::temporary);
            if (!texture)
                return CommandResult::failure_error_handled;
            if (!size)
                size = texture->getSize();
            if (texture->getSize() != *size) {
                ZAV_LOG_ERROR(L"animation textures are not of same size");
                return CommandResult::failure_error_handled;
            }
        }
        if (options.lifetime == StreamLifetime::infinite && !KeepForever(fetch))
            return CommandResult::failure_error_handled;
    }
    Store(CVarParserMgr::EvaluateArgument(tokens[1]), SysVars::AnimRes{0, stored, fetch, options.cache_type});
    return CommandResult::success;
}

CommandResult Execute_animationEx(const ParseInfo& info)
{
    Tokens tokens = info.tokens;
    if (!NHelper::checkArgsAreNumbers(tokens, {2}))
        return CommandResult::error_invalid_input;
    const size_t p = tokens.size() >= 4 && IsXCount(tokens[3]) ? 4 : 3;
    const auto at = [p](size_t offset) { return static_cast<int>(p + offset); };
    if (!NHelper::checkArgsAreWholeNumbers(tokens, {at(1), at(2), at(3), at(4), at(5)}))
        return CommandResult::error_invalid_input;
    const TrailingOptions options = TakeTrailingOptions(tokens);
    // Without its duration the definition could not be shown.
    if (tokens.size() <= p + 6)
        return CommandResult::error_invalid_input;
    const int64_t first = CmdHandlers::TokenToInt(tokens[p + 1]);
    const int64_t last = CmdHandlers::TokenToInt(tokens[p + 2]);
    const int64_t start = CmdHandlers::TokenToInt(tokens[p + 3]);
    const int64_t stop = CmdHandlers::TokenToInt(tokens[p + 4]);
    const int64_t step = CmdHandlers::TokenToInt(tokens[p + 5]);
    if (!(step > 0 && last - first >= step && last >= stop && last >= start && last >= first && start >= first &&
          stop >= first))
        return CommandResult::error_invalid_input;
    const std::optional<int64_t> count = NumberedFrameCount(first, last, start, stop, step);
    if (!count)
        return CommandResult::error_invalid_input;
    if (*count > kMostNumberedFrames) {
        ZAV_LOG_ERROR(L"animationEx lists {} frames; at most {} are allowed", *count, kMostNumberedFrames);
        return CommandResult::error_invalid_input;
    }

    const std::wstring& pattern = tokens[p];
    std::vector<std::wstring> names;
    int64_t n = start;
    for (int64_t i = 0; i != *count; ++i) {
        if (n > last)
            n = first;
        if (const std::optional<std::wstring> numbered = NHelper::formatNumbered(pattern, static_cast<int32_t>(n)))
            names.push_back(*numbered);
        else {
            ZAV_LOG_ERROR(L"could not format: '{}'", pattern);
            names.push_back(pattern);
        }
        n += step;
    }
    if (const std::optional<CommandResult> result = FetchFrames(names, options))
        return *result;
    if (options.cache_type == 0 && options.lifetime == StreamLifetime::infinite && !KeepForever(names))
        return CommandResult::failure_error_handled;
    Store(CVarParserMgr::EvaluateArgument(tokens[1]),
          SysVars::AnimRes{1, Tokens(tokens.begin() + 2, tokens.end()), names, options.cache_type});
    return CommandResult::success;
}

CommandResult Execute_animationSheet(const ParseInfo& info)
{
    const Tokens& tokens = info.tokens;
    if (!NHelper::checkArgsAreNumbers(tokens, {2}))
        return CommandResult::error_invalid_input;
    const size_t s = tokens.size() > 3 && IsXCount(tokens[3]) ? 4 : 3;
    const auto at = [s](size_t offset) { return static_cast<int>(s + offset); };
    if (!NHelper::checkArgsAreNumbers(tokens, {at(1), at(2), at(3), at(4), at(6), at(7)}))
        return CommandResult::error_invalid_input;
    const bool horizontal = CCommandHelper::tokenIsCmdOption(tokens, at(5), L"horizontal");
    if (!horizontal && !CCommandHelper::tokenIsCmdOption(tokens, at(5), L"vertical"))
        return CommandResult::error_invalid_input;
    if (tokens.size() > s + 8 && !NHelper::checkArgsAreNumbers(tokens, {at(8)}))
        return CommandResult::error_invalid_input;
    const int32_t width = CmdHandlers::TokenToInt(tokens[s + 1]);
    const int32_t height = CmdHandlers::TokenToInt(tokens[s + 2]);
    const int32_t column = CmdHandlers::TokenToInt(tokens[s + 3]);
    const int32_t row = CmdHandlers::TokenToInt(tokens[s + 4]);
    const int32_t count = CmdHandlers::TokenToInt(tokens[s + 6]);
    // A cell of no size cannot be cut, and no frame is no animation.
    if (width < 1 || height < 1 || count < 1)
        return CommandResult::error_invalid_input;

    const NFilepath path = EvalZavPath(L"Images/", CVarParserMgr::EvaluateArgument(tokens[s]));
    if (!CTextureMgr::Exists()) {
        CHECK(CTextureMgr::Exists());
        return CommandResult::failure_error_handled;
    }
    if (const std::optional<CommandResult> result = CTextureMgr::GetInstance().CommandTriggerCreateTexture_IfNeeded(
            path.GetFilepathFromTop(), StreamLifetime::temporary, false))
        return *result;
    const std::shared_ptr<Texture> resource = CTextureMgr::GetInstance().GetResource(path, StreamLifetime::temporary);
    if (!resource) {
        CHECK_FAILED("resource");
        return CommandResult::failure_error_handled;
    }
    resource->getGLTexture();

    // Every cell lies inside the sheet, in both directions.
    const int64_t w = resource->getSize().x();
    const int64_t h = resource->getSize().y();
    const int64_t columns = horizontal ? column + static_cast<int64_t>(count) : column + 1;
    const int64_t rows = horizontal ? row + 1 : row + static_cast<int64_t>(count);
    if (column < 0 || row < 0 || w < width * columns || h < height * rows) {
        ZAV_LOG_ERROR(L"texture size: ({}, {}) smaller than defined parameters", w, h);
        return CommandResult::failure_error_handled;
    }
    Store(CVarParserMgr::EvaluateArgument(tokens[1]),
          SysVars::AnimRes{2, Tokens(tokens.begin() + 2, tokens.end()), {}, 0});
    return CommandResult::success;
}

namespace {

// The objects of the line with a frame index after them (-1 when none): each one's record that has
// a sprite animation, taken for the current line.
template <typename Change>
CommandResult ChangeAnimations(const ParseInfo& info, Change change)
{
    std::span<const std::wstring> tokens(info.tokens);
    const CTweenHelper::TweenObjs objs = CTweenHelper::getTweenObjsFromTokens(tokens, false);
    const auto next = static_cast<size_t>(objs.token_count) + 1;
    const int32_t index = next < tokens.size() && NHelper::checkStringIsNumber(tokens[next])
                              ? CmdHandlers::TokenToInt(tokens[next])
                              : -1;
    for (const std::shared_ptr<NObj>& obj : objs.objs) {
        if (!obj->GetAbstractState(NStateGetMethod::GET).HasComponent<CSpriteAnimationCtrl>())
            continue;
        change(obj->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CSpriteAnimationCtrl>(), index);
    }
    return CommandResult::success;
}

}  // namespace

CommandResult Execute_animationPause(const ParseInfo& info)
{
    return ChangeAnimations(info, [](CSpriteAnimationCtrl& animation, int32_t index) {
        animation.GetData().play_animation = false;
        animation.GetData().pause_animation_at_idx = index;
    });
}

CommandResult Execute_animationPlay(const ParseInfo& info)
{
    return ChangeAnimations(info, [](CSpriteAnimationCtrl& animation, int32_t index) {
        animation.GetData().play_animation = true;
        if (index >= 0)
            animation.UpdateAnimationToIdx(index);
    });
}

CommandResult Execute_animationState(const ParseInfo& info)
{
    std::span<const std::wstring> tokens(info.tokens);
    const CTweenHelper::TweenObjs objs = CTweenHelper::getTweenObjsFromTokens(tokens, false);
    const auto next = static_cast<size_t>(objs.token_count) + 1;
    if (objs.token_count == 0 || next >= tokens.size())
        return CommandResult::error_invalid_input;
    const std::wstring state = CVarParserMgr::EvaluateArgument(tokens[next]);
    const bool repeat = CCommandHelper::tokenIsCmdOption(tokens, static_cast<int32_t>(next) + 1, L"repeat");
    const size_t timeAt = repeat ? next + 2 : next + 1;
    const double time = timeAt < tokens.size() && NHelper::checkStringIsNumber(tokens[timeAt])
                            ? CmdHandlers::TokenToInt(tokens[timeAt])
                            : CoreHelper::SysVars().resourceTransitionDuration_ms.getCurVal();
    bool allFound = true;
    for (const std::shared_ptr<NObj>& obj : objs.objs) {
        // Told here, where the line is known, rather than by the skeleton's next step.
        if (const auto* spine = dynamic_cast<const NSprite_Spine*>(obj.get()); spine && !spine->HasAnimation(state)) {
            ZAV_LOG_ERROR(L"animation: {} does not exist in the skeleton of '{}'; it plays on as it did", state,
                          obj->getName());
            allFound = false;
            continue;
        }
        if (auto* named = obj->GetAbstractState(NStateGetMethod::PUSH).TryGetComponent<CState_Animation>()) {
            named->_state_name = state;
            named->_repeat = repeat;
            named->_transition_ms = time;
        }
    }
    return allFound ? CommandResult::success : CommandResult::failure_error_handled;
}

}  // namespace zav::NCommands
