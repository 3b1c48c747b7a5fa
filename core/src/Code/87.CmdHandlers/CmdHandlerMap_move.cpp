// Tile moves along a row or a column of the walk area, and facing: tileMoveX, tileMoveY, lookAt and
// direction.
#include <cmath>
#include <cstdlib>
#include <deque>
#include <optional>
#include <span>
#include <utility>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/LineTrackHelper.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/TileConfiguration/TileConfiguration.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlerMap.h"
#include "Code/87.CmdHandlers/CmdHandlerTween.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/PathfinderMgr/PathfinderMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/ArgMistake.h"
#include "Code/89.Misc/Helper.h"

namespace zav::CmdHandlers {

namespace {

bool IsTileObj(const NObj& obj)
{
    return obj.getNType() == NType::tilemap_cg || obj.getNType() == NType::tilemap_char;
}

// The walk's line as the messages of its start and end commands name it.
std::wstring WalkMadeHere(const NObj& obj)
{
    const std::wstring at = CLogMgr::ScriptLineAt();
    return at.empty() ? at : fmt::format(L"{} (the walk of '{}' made here)", at, obj.getName());
}

void RunForObj(const NObj& obj, const std::wstring& command)
{
    if (command.empty())
        return;
    ParseHandler::ParseInfo info = ParseHandler::ParseInfo::CreateFromLine(obj.getName(), command);
    info.made_at = WalkMadeHere(obj);
    ParseHandler::RunAsTemporary(std::move(info));
}

std::wstring CommandAt(std::span<const std::wstring> tokens, size_t index)
{
    return index < tokens.size() ? CVarParserMgr::EvaluateArgument(tokens[index]) : std::wstring();
}

}  // namespace

CommandResult HandleTileMove(const ParseInfo& info, bool along_x)
{
    std::span<const std::wstring> tokens(info.tokens);
    TweenLine line;
    line.skip_condition = CTweenHelper::getSkipConditionFromToken(tokens);
    line.resolve_method = false;
    line.method.method = TweenMethod::Linear;
    const CTweenHelper::TweenObjs objs = CTweenHelper::getTweenObjsFromTokens(tokens, false);
    const auto k = static_cast<size_t>(objs.token_count);
    if (k + 1 >= tokens.size() || !NHelper::checkArgsAreWholeNumbers(info.tokens, {static_cast<int>(k + 1)}))
        return CommandResult::error_invalid_input;
    if (!RequireWalkArea())
        return CommandResult::failure_error_handled;
    CPathfinderMgr& pathfinder = CPathfinderMgr::GetInstance();
    const int32_t cells = TokenToInt(tokens[k + 1]);
    const bool relative = NHelper::checkStringEndsInTwo(info.tokens[0]);
    if (relative && cells == 0)
        return CommandResult::success;

    // A number (or "…ups") after the cells is cells per second; none, or 0, leaves it to the walk speed.
    const CTweenHelper::DurationToken speed = CTweenHelper::getDurationFromToken(tokens, static_cast<int32_t>(k + 2));
    const double cells_per_second = speed.valid ? speed.duration.time : 0.0;
    const size_t start_at = speed.valid ? k + 3 : k + 2;
    const std::wstring start_command = CommandAt(tokens, start_at);
    const std::wstring end_command = CommandAt(tokens, start_at + 1);

    const CoreMath::Vector2i cell_size = pathfinder.GetCellSize();
    const float cell_pixels = static_cast<float>(along_x ? cell_size.x() : cell_size.y());
    const TweenType type = along_x ? TweenType::TileMoveX : TweenType::TileMoveY;
    const TweenType other = along_x ? TweenType::TileMoveY : TweenType::TileMoveX;
    const auto axis = [along_x](const CoreMath::Vector2i& cell) { return along_x ? cell.x() : cell.y(); };

    for (const std::shared_ptr<NObj>& obj : objs.objs) {
        if (!IsTileObj(*obj))
            continue;
        NState_Abstract& state = obj->GetAbstractState(NStateGetMethod::PUSH);
        CTweenCtrl* ctrl = state.TryGetComponent<CTweenCtrl>();
        CTileConfiguration* tiles = state.TryGetComponent<CTileConfiguration>();
        if (!ctrl || !tiles)
            continue;
        std::deque<CoreMath::Vector2i>& route = tiles->_destination_route;

        if (ctrl->IsTweeningType({other}))
            continue;
        const bool walking = ctrl->IsTweeningType({type});
        if (walking) {
            if (!relative)
                continue;
            // The same step asked again while it runs. Along x a walk goes on from the route's last
            // cell; along y from the cell the walker is stepping into.
            if (!route.empty() &&
                axis(tiles->GetCurrentTile()) + cells == axis(along_x ? route.back() : route.front()))
                continue;
        } else {
            route.clear();
        }

        const CoreMath::Vector2i start =
            route.empty() ? tiles->GetCurrentTile() : (along_x ? route.back() : route.front());
        CoreMath::Vector2i goal = start;
        const int32_t goal_index = relative ? axis(start) + cells : cells;
        (along_x ? goal.x() : goal.y()) = goal_index;
        if (!route.empty())
            pathfinder.UpdateCellEntry(tiles->GetCurrentTile().x(), tiles->GetCurrentTile().y());

        std::deque<CoreMath::Vector2i> steps = pathfinder.GetRoute(start, goal);
        const auto turn = [&] {
            if (goal_index != axis(start))
                tiles->_direction = along_x ? (goal_index < axis(start) ? CTileConfiguration::left
                                                                        : CTileConfiguration::right)
                                            : (goal_index > axis(start) ? CTileConfiguration::down
                                                                        : CTileConfiguration::up);
        };
        if (steps.empty()) {
            ArgMistake::NoteWarning(fmt::format(
                L"the walk of '{}' from cell ({}, {}) to ({}, {}) is blocked: a walk goes straight along its row "
                L"or column, around nothing; '{}' stays where it is and its end command runs at once",
                obj->getName(), start.x(), start.y(), goal.x(), goal.y(), obj->getName()));
            RunForObj(*obj, end_command);
            turn();
            continue;
        }

        const std::vector<float> from = CTweenHelper::getInitVals(*obj, along_x ? TweenType::MoveX : TweenType::MoveY);
        const std::optional<CoreMath::Vector2i> centre = pathfinder.TileToPixel(goal.x(), goal.y());
        if (from.empty() || !centre)
            continue;
        const TextureInfo frame = state.GetComponent<CSpriteAnimationCtrl>().GetCurrentTextureInfo();
        const float to = along_x ? static_cast<float>(centre->x()) - 0.5f * static_cast<float>(frame.render_size.x()) +
                                       static_cast<float>(tiles->_offset_from_tile_center.x())
                                 : static_cast<float>(tiles->_offset_from_tile_center.y()) +
                                       static_cast<float>(centre->y()) -
                                       0.5f * static_cast<float>(frame.render_size.y());

        tiles->_command_after_movement = end_command;
        tiles->_command_after_movement_made_at = WalkMadeHere(*obj);
        if (LineTrackHelper::IsGameplayMode())
            RunForObj(*obj, start_command);

        ObjTween tween;
        tween.type = type;
        tween.initVals = from;
        tween.destVals = {to};
        tween.duration.one_frame_only = speed.duration.one_frame_only;
        if (cells_per_second > 0.0) {
            tween.duration.type = TweenInfo::DurationType::unit_per_sec;
            tween.duration.time = cells_per_second * static_cast<double>(cell_pixels);
        } else {
            const double walk_ms = state.GetComponent<CSpriteAnimationCtrl>().GetData().frames_total_duration_ms_override;
            if (!(walk_ms > 0.0)) {
                ZAV_LOG_ERROR(L"cannot have duration 0 when walk speed is <= 0");
                continue;
            }
            tween.duration.type = TweenInfo::DurationType::total_time_ms;
            tween.duration.time =
                walk_ms * static_cast<double>(cell_pixels > 0.0f ? std::abs(to - from[0]) / cell_pixels : 0.0f);
        }

        // A walk that goes on keeps the cells still ahead; the new ones follow the last of them.
        if (walking && along_x) {
            steps.pop_front();
            route.insert(route.end(), steps.begin(), steps.end());
        } else {
            route = std::move(steps);
        }
        if (!PushObjTween(*obj, *ctrl, line, tween))
            route.clear();
        turn();
    }
    return CommandResult::success;
}

}  // namespace zav::CmdHandlers

namespace zav::NCommands {

namespace {

// The listed objects and the index of the token after them; none when nothing follows them.
std::optional<std::pair<CTweenHelper::TweenObjs, size_t>> FacingArgs(const ParseInfo& info)
{
    std::span<const std::wstring> tokens(info.tokens);
    CTweenHelper::TweenObjs objs = CTweenHelper::getTweenObjsFromTokens(tokens, false);
    const auto next = static_cast<size_t>(objs.token_count) + 1;
    if (next >= tokens.size())
        return std::nullopt;
    return std::make_pair(std::move(objs), next);
}

}  // namespace

CommandResult Execute_tileMoveX(const ParseInfo& info)
{
    return CmdHandlers::HandleTileMove(info, true);
}

CommandResult Execute_tileMoveY(const ParseInfo& info)
{
    return CmdHandlers::HandleTileMove(info, false);
}

CommandResult Execute_lookAt(const ParseInfo& info)
{
    const auto args = FacingArgs(info);
    if (!args)
        return CommandResult::error_invalid_input;
    const std::wstring target_name = CVarParserMgr::EvaluateArgument(info.tokens[args->second]);
    const CObjHelper::ObjSearchResult target =
        CObjHelper::getObjWithName_andOfType(target_name, {NType::tilemap_cg, NType::tilemap_char}, true);
    if (!target.is_valid_search || !target.foundEntity) {
        ZAV_LOG_ERROR(L"target: {} does not exist, or is not a tilemap_cg || tilemap_char", target_name);
        return CommandResult::failure_error_handled;
    }
    const CoreMath::Vector2i to =
        target.foundEntity->GetAbstractState(NStateGetMethod::GET).GetComponent<CTileConfiguration>().GetCurrentTile();
    for (const std::shared_ptr<NObj>& obj : args->first.objs) {
        if (!obj->GetAbstractState(NStateGetMethod::GET).HasComponent<CTileConfiguration>())
            continue;
        CTileConfiguration& tiles = obj->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CTileConfiguration>();
        const CoreMath::Vector2i from = tiles.GetCurrentTile();
        // Columns decide before rows.
        if (to.x() != from.x())
            tiles._direction = to.x() < from.x() ? CTileConfiguration::left : CTileConfiguration::right;
        else if (to.y() != from.y())
            tiles._direction = to.y() > from.y() ? CTileConfiguration::down : CTileConfiguration::up;
        else
            tiles._direction = CTileConfiguration::none;
    }
    return CommandResult::success;
}

CommandResult Execute_direction(const ParseInfo& info)
{
    const auto args = FacingArgs(info);
    if (!args)
        return CommandResult::error_invalid_input;
    const std::wstring& word = info.tokens[args->second];
    int32_t direction = CTileConfiguration::down;
    if (CCommandHelper::tokenIsCmdOption(word, L"left"))
        direction = CTileConfiguration::left;
    else if (CCommandHelper::tokenIsCmdOption(word, L"right"))
        direction = CTileConfiguration::right;
    else if (CCommandHelper::tokenIsCmdOption(word, L"up"))
        direction = CTileConfiguration::up;
    for (const std::shared_ptr<NObj>& obj : args->first.objs) {
        if (obj->GetAbstractState(NStateGetMethod::GET).HasComponent<CTileConfiguration>())
            obj->GetAbstractState(NStateGetMethod::PUSH).GetComponent<CTileConfiguration>()._direction = direction;
    }
    return CommandResult::success;
}

}  // namespace zav::NCommands
