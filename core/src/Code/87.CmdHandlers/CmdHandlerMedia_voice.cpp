// Handlers of the voice commands: voice, voiceReplay, bgvoice, setAutoVoice and autoVoice, and the
// voice player that all voices go through, the backlog's replay buttons included.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/xchar.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Media/NBGVoice.h"
#include "Code/80.Obj/Media/NVoice.h"
#include "Code/80.Obj/Text/Backlog/NBacklog.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/Volume.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlerEntities.h"
#include "Code/87.CmdHandlers/CmdHandlerGuards.h"
#include "Code/87.CmdHandlers/CmdHandlerMedia.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/CommandMgr/CommandMgr.h"
#include "Code/88.Managers/CommandMgr/CommandTable.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_printf.h"
#include "Code/90.Utility/Check.h"

namespace zav::NCommands {

namespace {

const wchar_t* const kVoiceFadeMarker = L"_auto_destroyed_voice";
const wchar_t* const kBacklogReplayVoice = L"vn_sysVoice_backlogReplay";
// A replay cuts whatever speaks, quickly.
constexpr int32_t kVoiceReplayFadeMs = 200;

bool VoiceNoBacklogOption(const std::vector<std::wstring>& tokens, size_t leastTokens)
{
    return tokens.size() > leastTokens && CCommandHelper::tokenIsCmdOption(tokens.back(), L"noBacklogAddition");
}

// The token at index, or empty.
std::wstring VoiceTokenOrEmpty(const std::vector<std::wstring>& tokens, size_t index)
{
    return index < tokens.size() ? tokens[index] : std::wstring();
}

// Stops the voice a backlog replay button plays, unless it is the one starting.
void StopBacklogReplay(const std::wstring& starting)
{
    if (starting == kBacklogReplayVoice)
        return;
    const CObjHelper::ObjSearchResult replay =
        CObjHelper::getObjWithName_andOfType(kBacklogReplayVoice, {NType::sound_voice}, false);
    if (replay.foundEntity)
        replay.foundEntity->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CPlayable>().SetPlayState(
            PlayState::stopped);
}

// The opening every voice line shares: the line read, the file fetched (when fetch), play mode,
// and a name the scene takes, all checked before anything changes, so the voices that play go on.
std::optional<CommandResult> OpenVoiceLine(const ParseInfo& line, NType type, bool fetch, AudioLine& out)
{
    if (const auto refused = ReadAudioLine(line, type, 3, out))
        return refused;
    if (fetch)
        if (const auto fetching = FetchAudio(EvalZavPath(L"Voices/", out.file)))
            return fetching;
    if (const auto refused = CmdHandlers::RequirePlayMode())
        return refused;
    if (!CObjHelper::isValidObjNameFormat(out.name))
        return CommandResult::failure_error_handled;
    return std::nullopt;
}

}  // namespace

std::wstring MarkVoicesForFadeOut(int32_t fade_ms)
{
    for (const std::shared_ptr<NObj>& voice : CObjHelper::getObjsWithNType(NType::sound_voice))
        // Marked once: a voice already fading keeps its name.
        if (!voice->getName().ends_with(kVoiceFadeMarker))
            voice->setName(voice->getName() + kVoiceFadeMarker);
    if (!CCommandMgr::Exists())
        return {};
    return fmt::format(L"{} .*{} {}", CCommandMgr::GetInstance().Commands().fadeout->getCommandToken(), kVoiceFadeMarker,
                       fade_ms);
}

ParseInfo MakeVoiceLine(std::vector<std::wstring> tokens, ParseType type)
{
    ParseInfo line = ParseInfo::CreateFromLine(std::wstring());
    line.line = ParseHandler::JoinTokensFrom(tokens, 0);
    line.line_non_parsed = line.line;
    line.tokens = std::move(tokens);
    line.parse_type = type;
    return line;
}

CommandResult PlayVoice(const ParseInfo& line, bool addToBacklog, bool fadeOutPlaying)
{
    // The replay button's line runs outside any script, which could not wait for the fetch.
    const bool fetch = line.parse_type != ParseType::backlog_replay;
    AudioLine spoken;
    if (const auto refused = OpenVoiceLine(line, NType::sound_voice, fetch, spoken))
        return *refused;
    const std::vector<std::wstring>& tokens = line.tokens;
    const std::shared_ptr<NVoice> voice = NVoice::Create(spoken.name, spoken.file);
    if (!voice)
        return CommandResult::failure_error_handled;
    voice->volume_var = VoiceTokenOrEmpty(tokens, 3);
    voice->volume_on_var = VoiceTokenOrEmpty(tokens, 4);
    voice->GetState().GetComponent<CVolume>().val = CreationVolume(tokens[0]);
    voice->UpdateObj(0.0);

    StopBacklogReplay(spoken.name);
    if (addToBacklog && CoreHelper::Entities().pBacklog) {
        SysVars& sys = CoreHelper::SysVars();
        sys.lastVoice = BacklogVoiceInfo{spoken.file, voice->volume_var, voice->volume_on_var};
        CoreHelper::Entities().pBacklog->SetVoiceToInsert(sys.lastVoice);
    }

    // Only once the new voice is sure to start do the others make way for it.
    const SysVars::VoicePlayConfig config = CoreHelper::SysVars().sysVoicePlayConfig.getCurVal();
    if (fadeOutPlaying || config.method == VoicePlayMethod::cut_on_new_voice) {
        const std::wstring fadeout = MarkVoicesForFadeOut(fadeOutPlaying ? kVoiceReplayFadeMs : config.fadeout_ms);
        if (!fadeout.empty())
            Execute_fadeout(ParseInfo::CreateFromLine(fadeout));
    }
    return CmdHandlers::ReplaceAndAdd(spoken.old, voice);
}

CommandResult Execute_voice(const ParseInfo& info)
{
    const bool noBacklog = VoiceNoBacklogOption(info.tokens, 3);
    if (!noBacklog)
        return PlayVoice(info, true, false);
    std::vector<std::wstring> tokens = info.tokens;
    tokens.pop_back();
    ParseInfo line = MakeVoiceLine(std::move(tokens), info.parse_type);
    line.source_parser_unique_id = info.source_parser_unique_id;
    line.is_skippable_line = info.is_skippable_line;
    return PlayVoice(line, false, false);
}

CommandResult Execute_voiceReplay(const ParseInfo& info)
{
    const BacklogVoiceInfo last = CoreHelper::SysVars().lastVoice;
    if (last.voice_file.empty())
        return CommandResult::failure_no_error;
    // Tokens, not text: empty texts keep their places and texts with blanks stay whole.
    ParseInfo line = MakeVoiceLine(
        {CCommandMgr::GetInstance().Commands().voice->getCommandToken(), L"vn_replay_voice", last.voice_file,
         last.volume_var, last.volume_on_var},
        info.parse_type);
    line.source_parser_unique_id = info.source_parser_unique_id;
    return PlayVoice(line, false, true);
}

CommandResult Execute_bgvoice(const ParseInfo& info)
{
    AudioLine murmur;
    if (const auto refused = OpenVoiceLine(info, NType::sound_bgvoice, true, murmur))
        return *refused;
    const std::vector<std::wstring>& tokens = info.tokens;
    const std::shared_ptr<NBGVoice> voice = NBGVoice::Create(murmur.name, murmur.file);
    if (!voice)
        return CommandResult::failure_error_handled;
    if (tokens.size() > 3 && !CCommandHelper::tokenIsCmdOption(tokens[3], L"none"))
        voice->volume_var = tokens[3];
    voice->volume_on_var = VoiceTokenOrEmpty(tokens, 4);
    if (NHelper::checkArgsAreNumbers(tokens, {5}))
        voice->fade_total_ms = CmdHandlers::TokenToDouble(tokens[5]);
    voice->GetState().GetComponent<CVolume>().val = CreationVolume(tokens[0]);
    return CmdHandlers::ReplaceAndAdd(murmur.old, voice);
}

CommandResult Execute_setAutoVoice(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    if (tokens.size() < 4 || !NHelper::checkArgsAreWholeNumbers(tokens, {3}))
        return CommandResult::error_invalid_input;
    SysVars::VoiceAutoResInfo series;
    series.format = tokens[2];
    series.next_number = CmdHandlers::TokenToInt(tokens[3]);
    series.volume_var = VoiceTokenOrEmpty(tokens, 4);
    series.volume_on_var = VoiceTokenOrEmpty(tokens, 5);
    CoreHelper::SysVars().voiceAutoRes.getCurValMod().el.insert_or_assign(
        CVarParserMgr::EvaluateArgument(tokens[1]), std::move(series));
    return CommandResult::success;
}

CommandResult Execute_autoVoice(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    if (tokens.size() < 3)
        return CommandResult::error_invalid_input;
    const std::wstring seriesName = CVarParserMgr::EvaluateArgument(tokens[1]);
    SysVars::VoiceAutoRes& all = CoreHelper::SysVars().voiceAutoRes.getCurValMod();
    const auto found = all.el.find(seriesName);
    if (found == all.el.end()) {
        ZAV_LOG_ERROR(L"voice auto play type:'{}', does not exist", seriesName);
        return CommandResult::failure_error_handled;
    }
    const SysVars::VoiceAutoResInfo series = found->second;

    std::wstring file = series.format;
    if (const std::optional<std::wstring> numbered = NHelper::formatNumbered(series.format, series.next_number))
        file = *numbered;
    else
        CLogMgr::Log(CLogMgr::error, fmt::format(L"could not format: '{}'", series.format));

    std::vector<std::wstring> voiceTokens{tokens[0], CVarParserMgr::EvaluateArgument(tokens[2]), file,
                                          series.volume_var, series.volume_on_var};
    if (VoiceNoBacklogOption(tokens, 3))
        voiceTokens.push_back(tokens.back());
    ParseInfo line = MakeVoiceLine(std::move(voiceTokens), info.parse_type);
    line.source_parser_unique_id = info.source_parser_unique_id;
    line.is_skippable_line = info.is_skippable_line;

    const CommandResult result = Execute_voice(line);
    // In the editor the voice is refused, yet the series moves on as it would in play.
    if (result != CommandResult::success && result != CommandResult::failure_play_mode_only)
        return result;
    SysVars::VoiceAutoRes& now = CoreHelper::SysVars().voiceAutoRes.getCurValMod();
    if (const auto entry = now.el.find(seriesName); entry != now.el.end())
        ++entry->second.next_number;
    return CommandResult::success;
}

}  // namespace zav::NCommands
