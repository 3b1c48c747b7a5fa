#include "Code/80.Obj/Media/NSoundChecker.h"

#include "Code/00.Core/CoreHelper.h"
#include "Code/80.Obj/Media/MediaPlayerLink.h"
#include "Code/81.Components/SoundPlayer.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ResourceMgrs/AudioMgr/SoundPlayer.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"

namespace zav {

sSoundChecker::sSoundChecker() { AddComponent<CTweenCtrl>(); }

NSoundChecker::NSoundChecker(const std::wstring& name) : StateObj<sSoundChecker>(NType::sound_checker, name) {}

std::shared_ptr<NSoundChecker> NSoundChecker::Create(const std::wstring& name, const std::wstring& target_name,
                                                     float trigger_ms, const std::wstring& command)
{
    auto checker = std::make_shared<NSoundChecker>(name);
    checker->_target_name = target_name;
    checker->_target = CObjHelper::getSoundObjWithName(target_name);
    if (!checker->_target) {
        ZAV_LOG_ERROR(L"could not find proper target: {}", target_name);
        return nullptr;
    }
    checker->_command_trigger_ms = trigger_ms;
    checker->_command = command;
    return checker;
}

void NSoundChecker::Update(double ms)
{
    StateObj<sSoundChecker>::Update(ms);
    if (!CMediaPlayerLink::KeepRunningTarget(_target, _target_name)) {
        Destroy();
        return;
    }
    if (!CoreHelper::CoreVars().gameplaymode.load())
        return;

    // A target without a player stays at 0 until it ends itself.
    const CSoundPlayer* component = _target->GetAbstractState(NStateGetMethod::GET).TryGetComponent<CSoundPlayer>();
    const SoundPlayer* player = component ? component->GetPlayer() : nullptr;
    const float position = player ? player->GetPlaybackMs() : 0.0f;
    if (position < _command_trigger_ms)
        return;

    const std::wstring line =
        CVarParserMgr::Exists() ? CVarParserMgr::GetInstance().EvaluateLine(_command) : _command;
    RunLineFromCreator(line, L"soundChecker");
    Destroy();
}

}  // namespace zav
