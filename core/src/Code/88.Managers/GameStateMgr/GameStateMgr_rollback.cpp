// Rollback checkpoints: whole-state saves kept in memory, newest first, that the reader steps back
// through. Only in gameplay mode.
#include "Code/88.Managers/GameStateMgr/GameStateMgr.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Text/Backlog/NBacklog.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"

namespace zav {

NFilepath CGameStateMgr::rollback_checkpoint_name() const
{
    std::wstring script;
    int32_t line = 0;
    if (CParserMgr::Exists() && CParserMgr::GetInstance().HasMainParser()) {
        const Parser* main = CParserMgr::GetInstance().MainParser();
        script = main->getCurScriptFilepath().GetFilepathFromTop();
        line = main->readlineno;
    }
    if (!script.empty() && script.front() == L'/')
        script.erase(0, 1);
    return NFilepath(fmt::format(L"_rollback_{}_{}", script, line));
}

bool CGameStateMgr::add_rollback_checkpoint(bool markNextBacklogLine)
{
    if (!CoreHelper::CoreVars().gameplaymode)
        return true;
    SaveOptions options;
    options.in_memory = true;
    const NFilepath name = rollback_checkpoint_name();
    // Marked before the save, so that rolling back to the checkpoint gives the backlog its mark.
    NBacklog* backlog = markNextBacklogLine ? CoreHelper::Entities().pBacklog.get() : nullptr;
    // Holds the backlog's earlier pending value, so that a failed save can put it back.
    std::optional<std::wstring> pendingBefore;
    if (backlog) {
        pendingBefore = backlog->GetJumpToInsert();
        backlog->SetJumpToInsert(name.GetFilepathFromTop());
    }
    // An in-memory save pushes its entry to the front with an empty name. Growth by exactly one
    // shows that front() is the new entry, which is then named below; until it has that name,
    // rollback_to_point could not find it.
    const size_t before = _rollback_deque.size();
    if (!saveSaveData(name, options) || _rollback_deque.size() != before + 1) {
        if (backlog)
            backlog->RestoreJumpToInsert(std::move(pendingBefore));
        return false;
    }
    _rollback_deque.front().name = name.GetFilepathFromTop();
    limit_rollback_checkpoints();
    return true;
}

void CGameStateMgr::limit_rollback_checkpoints()
{
    // Zero or less means no limit. Otherwise the oldest go first, from the back: with a maximum of
    // 3, a fourth checkpoint drops one.
    const int32_t most = CoreHelper::SysVars().rollbackPointsMax.getCurVal();
    if (most <= 0)
        return;
    while (_rollback_deque.size() > static_cast<size_t>(most))
        _rollback_deque.pop_back();
}

bool CGameStateMgr::rollback()
{
    // Having nothing to roll back to counts as success.
    if (!CoreHelper::CoreVars().gameplaymode || _rollback_deque.empty())
        return true;
    const std::wstring here = rollback_checkpoint_name().GetFilepathFromTop();
    // Checkpoints of the current position are stepped over, but the last one is never dropped.
    while (_rollback_deque.size() > 1 && _rollback_deque.front().name == here)
        _rollback_deque.pop_front();
    if (_rollback_deque.front().name == here)
        return true;
    // Tested before the target is taken out, so a refusal leaves it in the deque for another try.
    if (CoreHelper::CoreVars().engineState != EngineState::normal) {
        ZAV_LOG_ERROR(L"rollback refused: a load is already pending. rollback point: '{}'", _rollback_deque.front().name);
        return false;
    }
    const RollbackInfo target = _rollback_deque.front();
    _rollback_deque.pop_front();
    return rollback_actual(target);
}

bool CGameStateMgr::rollback_to_point(const std::wstring& checkpoint)
{
    if (!CoreHelper::CoreVars().gameplaymode)
        return true;
    // The search runs from the newest, so among equal names the latest checkpoint is found.
    const auto found = std::find_if(_rollback_deque.begin(), _rollback_deque.end(),
                                    [&](const RollbackInfo& info) { return info.name == checkpoint; });
    if (found == _rollback_deque.end()) {
        ZAV_LOG_ERROR(L"rollback point '{}' no longer exists", checkpoint);
        return false;
    }
    if (CoreHelper::CoreVars().engineState != EngineState::normal) {
        ZAV_LOG_ERROR(L"rollback refused: a load is already pending. rollback point: '{}'", checkpoint);
        return false;
    }
    // Copied first, because the erase destroys the entry that found points to.
    const RollbackInfo target = *found;
    // The target goes together with everything newer: rolling back to C in D, C, B, A leaves B, A.
    _rollback_deque.erase(_rollback_deque.begin(), std::next(found));
    return rollback_actual(target);
}

}  // namespace zav
