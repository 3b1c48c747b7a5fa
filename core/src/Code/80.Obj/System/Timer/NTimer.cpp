#include "Code/80.Obj/System/Timer/NTimer.h"

#include "Code/00.Core/CoreHelper.h"
#include "Code/80.Obj/Media/PlayState.h"
#include "Code/81.Components/Location.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav {

sTimer::sTimer()
{
    AddComponent<CPlayable>(PlayState::playing);
    AddComponent<CTweenCtrl>();
}

NTimer::NTimer(const std::wstring& name) : StateObj<sTimer>(NType::timer, name) {}

std::optional<double> NTimer::DurationOf(const std::wstring& expression, bool reportErrors)
{
    if (CCommandHelper::tokenIsCmdOption(expression, L"onUpdate"))
        return sTimer::s_duration_on_update_ms;
    if (!CVarParserMgr::Exists())
        return std::nullopt;
    const auto [value, error] = CVarParserMgr::GetInstance().ParseZavNumberExpression(expression, reportErrors);
    if (error)
        return std::nullopt;
    return value;
}

std::shared_ptr<NTimer> NTimer::Create(const std::wstring& name, bool repeat, const std::wstring& expression,
                                       double duration_ms, const std::wstring& command)
{
    auto timer = std::make_shared<NTimer>(name);
    sTimer& record = timer->GetState();
    record.repeat = repeat;
    record.duration_ms_eval_expression = expression;
    record.duration_ms = duration_ms;
    record.passed_ms = 0.0;
    record.exec_cmd = NHelper::RemoveQuotes(command);
    return timer;
}

void NTimer::Update(double ms)
{
    if (!CoreHelper::CoreVars().gameplaymode.load())
        return;
    StateObj<sTimer>::Update(ms);
    sTimer& record = GetState();
    if (!record.GetComponent<CLocation>().IsInCurrentScreenspace())
        return;
    switch (record.GetComponent<CPlayable>().GetPlayState()) {
    case PlayState::playing:
        record.passed_ms += ms;
        if (record.passed_ms >= record.duration_ms)
            Fire(record);
        break;
    case PlayState::stopped:
        record.passed_ms = 0.0;
        break;
    default:
        break;
    }
}

void NTimer::Fire(sTimer& record)
{
    RunLineFromCreator(record.exec_cmd, L"timer");
    // What a long step brought beyond the duration is dropped: at most one firing per step.
    record.passed_ms = 0.0;
    if (!record.repeat) {
        Destroy();
        return;
    }
    // An expression that stops giving a number keeps the last good duration: a duration of 0 would
    // run the line and report on every step. Said once until it gives a number again.
    const std::optional<double> duration = DurationOf(record.duration_ms_eval_expression, !_duration_error_logged);
    if (duration) {
        record.duration_ms = *duration;
        _duration_error_logged = false;
        return;
    }
    if (!_duration_error_logged)
        ZAV_LOG_ERROR(L"{} does not evaluate to duration for timer: {}", record.duration_ms_eval_expression, getName());
    _duration_error_logged = true;
}

}  // namespace zav
