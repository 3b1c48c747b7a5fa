// Handlers of the movie commands: movie, movieFinishType, movieChromakey and setMovie.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/Media/NMovie.h"
#include "Code/81.Components/Buffers/VideoBuffer/VideoBufferProbes.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/Volume.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlerEntities.h"
#include "Code/87.CmdHandlers/CmdHandlerMedia.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/AudioMgr.h"
#include "Code/88.Managers/TweenMgr/TweenHelper.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav::NCommands {

namespace {

// Movie files are plain streams, not audio resources. Empty when ready; else 19 or 12. The loader
// also opens the audio device, which a movie may be the first to need, and, for a movie line whose
// file it reads, opens and probes the movie (loop: its repeat flag), so the frame that makes the
// movie object waits for neither.
std::optional<CommandResult> FetchMovie(const NFilepath& path, std::optional<bool> loop = std::nullopt)
{
    if (!CStreamLoadMgr::Exists())
        return CStreamLoadMgr::CommandTriggerFetchResource_IfNeeded(path);
    CStreamLoadMgr& loader = CStreamLoadMgr::GetInstance();
    const bool probe = loop && !loader.get_stream_from_cache(path);
    const bool repeat = loop.value_or(false);
    return CStreamLoadMgr::TriggerResultToCommandResult(loader.TriggerFetchResource_IfNeeded(
        path,
        [path, probe, repeat] {
            CAudioMgr::MakeContextCurrent();
            if (probe && CStreamLoadMgr::Exists())
                VideoBufferProbes::Probe(path, CStreamLoadMgr::GetInstance().get_stream_from_cache(path), repeat);
        },
        StreamLifetime::temporary, CStreamLoadMgr::GetPath::data_dir));
}

// True when a fetch of the path would start a job on the loader.
bool IsLoadedByTheLoader(const NFilepath& path)
{
    return CStreamLoadMgr::Exists() && CoreHelper::CoreVars().gameplaymode.load() &&
           !CStreamLoadMgr::GetInstance().get_stream_from_cache(path);
}

// The movie of that name, or null after the error naming it.
std::shared_ptr<NMovie> FindMovie(const std::wstring& name)
{
    const CObjHelper::ObjSearchResult found = CObjHelper::getObjWithName_andOfType(name, {NType::movie}, false);
    auto movie = found.is_valid_search ? std::dynamic_pointer_cast<NMovie>(found.foundEntity) : nullptr;
    if (!movie)
        ZAV_LOG_ERROR(L"no movie exists with name: '{}'", name);
    return movie;
}

}  // namespace

CommandResult Execute_movie(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    if (!NHelper::checkArgsAreNumbers(tokens, {3, 4, 5}))
        return CommandResult::error_invalid_input;
    const bool loop = CCommandHelper::tokenIsCmdOption(tokens, 6, L"repeat");
    CmdHandlers::CheckOptionOrCameraWord(tokens, 6, {L"repeat"});
    if (loop)
        CmdHandlers::CheckOptionOrCameraWord(tokens, 7, {});
    // A one-shot clip is skipped with the text; a looping one is part of the scene.
    if (CoreHelper::SysVars_Exists() && CoreHelper::SysVars().sysTextReadMethod == TextReadMethod::read_skip &&
        !loop)
        return CommandResult::failure_no_error;

    const NFilepath path = EvalZavPath(L"Movies/", CVarParserMgr::EvaluateArgument(tokens[2]));
    // Built before the loader reads the file and probes the movie, while it does so, not in the
    // frame that opens the movie.
    if (IsLoadedByTheLoader(path))
        NMovie::PrepareDrawing();
    if (const auto fetching = FetchMovie(path, loop))
        return *fetching;

    CmdHandlers::ObjCreation creation;
    creation.type = NType::movie;
    creation.name = CVarParserMgr::EvaluateArgument(tokens[1]);
    creation.create = [&]() -> std::shared_ptr<NObj> {
        const std::shared_ptr<NMovie> movie = NMovie::Create(creation.name);
        return movie->loadMovieFromFile(path, loop) ? movie : nullptr;
    };
    creation.fill = [&](NObj& obj) {
        const bool hidden = NHelper::checkStringEndsInZero(tokens[0]);
        CmdHandlers::PlaceCreated(obj, CmdHandlers::CameraWordAt(tokens, loop ? 7 : 6),
                                  static_cast<float>(CmdHandlers::TokenToDouble(tokens[3])),
                                  static_cast<float>(CmdHandlers::TokenToDouble(tokens[4])),
                                  static_cast<float>(CmdHandlers::TokenToDouble(tokens[5])), hidden);
        sMovie& record = static_cast<NMovie&>(obj).GetState();
        record.GetComponent<CVolume>().val = CreationVolume(tokens[0]);
        record.GetComponent<CPlayable>().SetPlayState(PlayState::playing);
    };
    return CmdHandlers::CreateObject(creation);
}

CommandResult Execute_movieFinishType(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    // The name is taken as written: its brackets are not evaluated.
    const std::shared_ptr<NMovie> movie = FindMovie(tokens[1]);
    if (!movie)
        return CommandResult::failure_error_handled;
    sMovie& record = movie->GetState(NStateGetMethod::PUSH);
    if (!NHelper::checkArgsAreWholeNumbers(tokens, {2}))
        return CommandResult::error_invalid_input;
    record.on_finish_display_type = CmdHandlers::TokenToInt(tokens[2]);
    return CommandResult::success;
}

CommandResult Execute_movieChromakey(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    const std::shared_ptr<NMovie> movie = FindMovie(CVarParserMgr::EvaluateArgument(tokens[1]));
    if (!movie)
        return CommandResult::failure_error_handled;
    sMovie& record = movie->GetState(NStateGetMethod::PUSH);
    if (NHelper::checkArgsAreBool(tokens, {2})) {
        record.chromakey_use = NHelper::isTrueToken(tokens[2]);
        return CommandResult::success;
    }
    const NHelper::ColourArg colour = NHelper::getColourFromArg(tokens, 2);
    // Three decimal components are assumed: a fourth (alpha) is read as the similarity.
    const int first = colour.fromHex ? 3 : 5;
    if (colour.failed || !NHelper::checkArgsAreNumbers(tokens, {first, first + 1, first + 2}))
        return CommandResult::error_invalid_input;
    record.chromakey_use = true;
    record.chromakey = colour.colour;
    record.similarity = static_cast<float>(CmdHandlers::TokenToDouble(tokens[first]));
    record.smoothness = static_cast<float>(CmdHandlers::TokenToDouble(tokens[first + 1]));
    record.spill = static_cast<float>(CmdHandlers::TokenToDouble(tokens[first + 2]));
    const auto debug_index = static_cast<size_t>(first + 3);
    if (debug_index >= tokens.size()) {
        record.chromakey_debug = false;
        return CommandResult::success;
    }
    if (!NHelper::checkTokenIsBool(tokens[debug_index]))
        return CommandResult::error_invalid_input;
    record.chromakey_debug = NHelper::isTrueToken(tokens[debug_index]);
    return CommandResult::success;
}

CommandResult Execute_setMovie(const ParseInfo& info)
{
    std::span<const std::wstring> tokens(info.tokens);
    const CTweenHelper::TweenObjs objs = CTweenHelper::getTweenObjsFromTokens(tokens, false);
    const auto file_index = static_cast<size_t>(objs.token_count) + 1;
    if (file_index >= tokens.size())
        return CommandResult::error_invalid_input;
    const NFilepath path = EvalZavPath(L"Movies/", CVarParserMgr::EvaluateArgument(tokens[file_index]));
    if (const auto fetching = FetchMovie(path))
        return *fetching;
    for (const std::shared_ptr<NObj>& obj : objs.objs) {
        auto* movie = dynamic_cast<NMovie*>(obj.get());
        if (!movie) {
            ZAV_LOG_ERROR(L"obj: '{}' is not a movie.", obj->getName());
            return CommandResult::failure_error_handled;
        }
        if (!movie->updateMovieToFile(path))
            return CommandResult::failure_error_handled;
    }
    return CommandResult::success;
}

}  // namespace zav::NCommands
