// Handlers of the media group: music (bgm, bgmAutoContinue, loopRegion), sound effects, synced
// sounds, sound checkers and amplitude logging, and the playback controls volume, pause and play.
#include "Code/87.CmdHandlers/CmdHandlerMedia.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/Media/NMusic.h"
#include "Code/80.Obj/Media/NSound.h"
#include "Code/80.Obj/Media/NSoundChecker.h"
#include "Code/80.Obj/Media/NSyncSound.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/81.Components/Volume.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlerEntities.h"
#include "Code/87.CmdHandlers/CmdHandlerTween.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioMgr.h"
#include "Code/88.Managers/TweenMgr/TweenHelper.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav::NCommands {

namespace {

const wchar_t* const kDefaultBgmName = L"vn_sysBGM";

bool IsRepeatOption(const std::vector<std::wstring>& tokens, size_t index)
{
    return index < tokens.size() && CCommandHelper::tokenIsCmdOption(tokens[index], L"repeat");
}

// Checked before the player is made as well as before the older object ends: a name the scene
// would refuse starts no sound and leaves the old object of that name playing.
bool IsAddableName(const std::wstring& name) { return CObjHelper::isValidObjNameFormat(name); }

}  // namespace

float CreationVolume(const std::wstring& commandWord)
{
    return NHelper::checkStringEndsInZero(commandWord) ? 0.0f : 100.0f;
}

std::optional<CommandResult> FetchAudio(const NFilepath& path)
{
    if (!CAudioMgr::Exists()) {
        CHECK(CAudioMgr::Exists());
        return CommandResult::failure_error_handled;
    }
    return CAudioMgr::GetInstance().CommandTriggerFetchResource_IfNeeded(path, StreamLifetime::temporary);
}

std::optional<CommandResult> ReadAudioLine(const ParseInfo& info, NType type, size_t leastTokens, AudioLine& out)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    if (tokens.size() < leastTokens)
        return CommandResult::error_invalid_input;
    out.name = CVarParserMgr::EvaluateArgument(tokens[1]);
    const CObjHelper::ObjSearchResult old = CObjHelper::getObjWithName_andOfType(out.name, {type}, true);
    if (!old.is_valid_search)
        return CommandResult::failure_error_handled;
    out.old = old.foundEntity;
    out.file = CVarParserMgr::EvaluateArgument(tokens[2]);
    return std::nullopt;
}

// ---- Music ----

CommandResult Execute_bgm(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    if (tokens.size() < 2)
        return CommandResult::error_invalid_input;
    // Evaluated once: it decides the form and, in the short form, is the file.
    const std::wstring first = CVarParserMgr::EvaluateArgument(tokens[1]);
    const bool fileFirst = first.find(L'.') != std::wstring::npos;
    if (!fileFirst && tokens.size() < 3)
        return CommandResult::error_invalid_input;
    const std::wstring name = fileFirst ? std::wstring(kDefaultBgmName) : first;
    const std::wstring file = fileFirst ? first : CVarParserMgr::EvaluateArgument(tokens[2]);
    const size_t optionIndex = fileFirst ? 2 : 3;
    CmdHandlers::CheckOptionWord(tokens, optionIndex, {L"repeat"});

    const CObjHelper::ObjSearchResult old =
        CObjHelper::getObjWithName_andOfType(name, {NType::sysBackgroundMusic}, true);
    if (!old.is_valid_search)
        return CommandResult::failure_error_handled;

    const NFilepath path = EvalZavPath(L"BGM/", file);
    if (const auto fetching = FetchAudio(path))
        return *fetching;

    if (old.foundEntity && CoreHelper::SysVars().bgmAutoContinue.getCurVal()) {
        auto* playing = dynamic_cast<NMusic*>(old.foundEntity.get());
        if (playing && playing->GetPlayFilename() == path) {
            ZAV_LOG(L"[Execute_bgm] bgmAutoWait. skipping command since same file: {}", file);
            return CommandResult::success_unhandled_as_repeating;
        }
    }

    if (!IsAddableName(name))
        return CommandResult::failure_error_handled;
    return CmdHandlers::ReplaceAndAdd(
        old.foundEntity, NMusic::Create(name, path, IsRepeatOption(tokens, optionIndex), CreationVolume(info.tokens[0])));
}

CommandResult Execute_bgmAutoContinue(const ParseInfo& info)
{
    return CmdHandlers::SetSwitch(info, &SysVars::bgmAutoContinue);
}

CommandResult Execute_loopRegion(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    const bool firstMusic = NHelper::checkArgsAreNumbers(tokens, {1});
    const int startIndex = firstMusic ? 1 : 2;
    if (!NHelper::checkArgsAreNumbers(tokens, {startIndex, startIndex + 1}))
        return CommandResult::error_invalid_input;

    std::shared_ptr<NObj> target;
    if (firstMusic) {
        target = CObjHelper::getObjWithNType(NType::sysBackgroundMusic);
        if (!target) {
            CLogMgr::Log(CLogMgr::error, std::wstring(L"[Execute_loopRegion] no bgm currently playing"));
            return CommandResult::failure_error_handled;
        }
    } else {
        const std::wstring name = CVarParserMgr::EvaluateArgument(tokens[1]);
        const CObjHelper::ObjSearchResult found =
            CObjHelper::getObjWithName_andOfType(name, {NType::sysBackgroundMusic}, true);
        target = found.is_valid_search ? found.foundEntity : nullptr;
        if (!target) {
            ZAV_LOG_ERROR(L"[Execute_loopRegion] no bgm with name: '{}' currently playing", name);
            return CommandResult::failure_error_handled;
        }
    }
    auto* music = dynamic_cast<NMusic*>(target.get());
    if (!music) {
        CHECK(music);
        return CommandResult::failure_error_handled;
    }
    music->SetLoopRegion(CmdHandlers::TokenToInt(tokens[static_cast<size_t>(startIndex)]),
                         CmdHandlers::TokenToInt(tokens[static_cast<size_t>(startIndex) + 1]));
    return CommandResult::success;
}

// ---- Sound effects ----

CommandResult Execute_soundEffect(const ParseInfo& info)
{
    AudioLine sound;
    if (const auto refused = ReadAudioLine(info, NType::sound_effect, 3, sound))
        return *refused;
    const bool repeat = IsRepeatOption(info.tokens, 3);
    if (const auto fetching = FetchAudio(EvalZavPath(L"SFX/", sound.file)))
        return *fetching;
    // A one-shot sound only plays in play mode; loops also play in the editor, for ambience.
    if (!repeat && !CoreHelper::CoreVars().gameplaymode.load())
        return CommandResult::failure_play_mode_only;

    if (!IsAddableName(sound.name))
        return CommandResult::failure_error_handled;
    return CmdHandlers::ReplaceAndAdd(sound.old,
                                      NSound::Create(sound.name, sound.file, repeat, CreationVolume(info.tokens[0])));
}

CommandResult Execute_syncSound(const ParseInfo& info)
{
    // The file is a path from the game's top folder; the file layer refuses one that leaves the game.
    AudioLine sound;
    if (const auto refused = ReadAudioLine(info, NType::sound_sync, 4, sound))
        return *refused;
    if (const auto fetching = FetchAudio(NFilepath(sound.file)))
        return *fetching;
    const std::wstring target = NHelper::RemoveQuotes(CVarParserMgr::EvaluateArgument(info.tokens[3]));

    if (!IsAddableName(sound.name))
        return CommandResult::failure_error_handled;
    return CmdHandlers::ReplaceAndAdd(sound.old,
                                      NSyncSound::Create(sound.name, sound.file, target, CreationVolume(info.tokens[0])));
}

CommandResult Execute_soundChecker(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    if (tokens.size() < 5 || !NHelper::checkArgsAreWholeNumbers(tokens, {3}))
        return CommandResult::error_invalid_input;
    const std::wstring name = CVarParserMgr::EvaluateArgument(tokens[1]);
    const CObjHelper::ObjSearchResult old = CObjHelper::getObjWithName_andOfType(name, {NType::sound_checker}, true);
    if (!old.is_valid_search)
        return CommandResult::failure_error_handled;

    const auto trigger_ms = static_cast<float>(CmdHandlers::TokenToInt(tokens[3]));
    // Kept as written: its expressions are evaluated when it runs.
    const std::wstring command = ParseHandler::JoinTokensFrom(tokens, 4);
    const std::wstring target = CVarParserMgr::EvaluateArgument(tokens[2]);

    if (!IsAddableName(name))
        return CommandResult::failure_error_handled;
    return CmdHandlers::ReplaceAndAdd(old.foundEntity, NSoundChecker::Create(name, target, trigger_ms, command));
}

CommandResult Execute_logAmplitude(const ParseInfo& info)
{
    return CmdHandlers::SetSwitch(info, &SysVars::logAmplitude);
}

// ---- Playback control ----

CommandResult Execute_volume(const ParseInfo& info)
{
    std::span<const std::wstring> tokens(info.tokens);
    const int32_t skip_condition = CTweenHelper::getSkipConditionFromToken(tokens);
    const CTweenHelper::TweenObjs objs = CTweenHelper::getTweenObjsFromTokens(tokens, false);
    const auto valueIndex = static_cast<size_t>(objs.token_count) + 1;
    if (valueIndex >= tokens.size() || !NHelper::checkArgsAreScaleTokens(info.tokens, {static_cast<int>(valueIndex)}))
        return CommandResult::error_invalid_input;
    const float value = NHelper::getScaleFromScaleToken(tokens[valueIndex]);

    const CTweenHelper::DurationToken duration =
        CTweenHelper::getDurationFromToken(tokens, static_cast<int32_t>(valueIndex) + 1);
    CmdHandlers::TweenLine line;
    line.skip_condition = skip_condition;
    line.method = CTweenHelper::getTweenMethodFromToken(tokens.back(), duration.duration, TweenType::Volume);
    const bool relative = NHelper::checkStringEndsInTwo(info.tokens[0]);

    for (const std::shared_ptr<NObj>& obj : objs.objs) {
        const NState_Abstract& current = obj->GetAbstractState(NStateGetMethod::GET);
        if (!current.HasComponent<CTweenCtrl>() || !current.HasComponent<CVolume>())
            continue;
        // Sound objects have no place on screen.
        CTweenCtrl* ctrl = CmdHandlers::TakeObjTweenCtrl(*obj, false);
        if (!ctrl)
            continue;
        CmdHandlers::ObjTween tween;
        tween.type = TweenType::Volume;
        tween.duration = duration.duration;
        tween.initVals = CTweenHelper::getInitVals(*obj, TweenType::Volume);
        tween.destVals = CTweenHelper::setTweenDestVals(tween.initVals, {value}, relative);
        CmdHandlers::PushObjTween(*obj, *ctrl, line, tween);
    }
    return CommandResult::success;
}

CommandResult Execute_pause(const ParseInfo& info)
{
    std::span<const std::wstring> tokens(info.tokens);
    for (const std::shared_ptr<NObj>& obj : CTweenHelper::getTweenObjsFromTokens(tokens, false).objs) {
        if (!obj->GetAbstractState(NStateGetMethod::GET).HasComponent<CPlayable>())
            continue;
        obj->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CPlayable>().SetPlayState(PlayState::paused);
    }
    return CommandResult::success;
}

CommandResult Execute_play(const ParseInfo& info)
{
    std::span<const std::wstring> tokens(info.tokens);
    for (const std::shared_ptr<NObj>& obj : CTweenHelper::getTweenObjsFromTokens(tokens, false).objs) {
        const CPlayable* playable = obj->GetAbstractState(NStateGetMethod::GET).TryGetComponent<CPlayable>();
        // One that plays already gets no new history entry. Its own state decides: one paused
        // itself under a parent that plays reads as playing, yet stays paused until played.
        if (!playable || playable->GetOwnPlayState() == PlayState::playing)
            continue;
        obj->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CPlayable>().SetPlayState(PlayState::playing);
    }
    return CommandResult::success;
}

}  // namespace zav::NCommands
