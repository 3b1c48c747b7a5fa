/*
 * Advances a list of shader effects, removes those that finish and hands out the programs of the
 * rest. Update does all the removing: the methods that change the list end with a pass of 0, and
 * GetShaderImpls starts with one, so a finished effect need not wait for the next timed update.
 * The callback belongs to the list, not to one effect, and is used up by the first effect to
 * finish.
 */
#include "Code/81.Components/Shader/ShaderCtrl.h"

#include <algorithm>

#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/81.Components/ComponentContainer.h"
#include "Code/81.Components/Playable.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00.h"
#include "Code/90.Utility/Check.h"

namespace zav {

std::unique_ptr<CComponent> CShaderCtrl::Clone() const { return std::make_unique<CShaderCtrl>(*this); }

void CShaderCtrl::Update(double ms)
{
    double delta = ms;
    if (!_shaders.empty() && _container) {
        const std::shared_ptr<NObj> target = _shaders.front()->getTargetObj();
        const bool target_playable =
            target && target->GetAbstractState(NStateGetMethod::GET).TryGetComponent<CPlayable>() != nullptr;
        // A record without a play state of its own counts as playing.
        const CPlayable* own = _container->TryGetComponent<CPlayable>();
        // The first effect's target decides for the whole list. If it has no target, or one
        // without a CPlayable, the effects keep running although the owner is paused.
        if (target_playable && own && own->GetPlayState() == PlayState::paused)
            delta = 0;
    }

    // Holding shared pointers here keeps the finished effects alive after the erase, since their
    // names are still read below.
    std::vector<std::shared_ptr<NShader>> finished;
    for (const std::shared_ptr<NShader>& shader : _shaders)
        if (shader->Update(delta))
            finished.push_back(shader);
    if (finished.empty())
        return;
    // The list is settled before anyone is told: the callback may set new effects on this component.
    std::erase_if(_shaders, [&finished](const std::shared_ptr<NShader>& shader) {
        return std::find(finished.begin(), finished.end(), shader) != finished.end();
    });
    for (const std::shared_ptr<NShader>& shader : finished) {
        ZAV_LOG(L"shader finished: '{}'", shader->GetName());
        if (_onFinish) {
            // The member is emptied before the call because the callback may store a new one
            // through SetShader; emptying it afterwards would wipe that one out.
            std::function<void()> callback = std::move(_onFinish);
            _onFinish = nullptr;
            callback();
        }
    }
}

bool CShaderCtrl::SetShader(std::shared_ptr<NShader> shader, std::function<void()> onFinish)
{
    WakeOwner();
    if (!shader) {
        ZAV_LOG_ERROR(L"[SetShader] shader is null! shader likely has invalid syntax");
        return false;
    }
    _shaders.clear();
    _shaders.push_back(std::move(shader));
    // Must be stored before the pass below, which may already find the effect finished and call
    // it.
    _onFinish = std::move(onFinish);
    Update(0);
    return true;
}

bool CShaderCtrl::AddShader(std::shared_ptr<NShader> shader)
{
    WakeOwner();
    if (!shader) {
        ZAV_LOG_ERROR(L"[SetShader] shader is null! shader likely has invalid syntax");
        return false;
    }
    _shaders.push_back(std::move(shader));
    Update(0);
    return true;
}

void CShaderCtrl::ClearShaders()
{
    // With the list empty the pass finds nothing finished, so the waiting callback does not fire;
    // it stays for an effect added later, unless SetShader replaces it.
    _shaders.clear();
    Update(0);
}

bool CShaderCtrl::HasShaderNamed(const std::wstring& name) const
{
    return std::any_of(_shaders.begin(), _shaders.end(),
                       [&name](const std::shared_ptr<NShader>& shader) { return shader->GetName() == name; });
}

std::vector<NShader*> CShaderCtrl::GetActiveShaders() const
{
    std::vector<NShader*> active;
    active.reserve(_shaders.size());
    // An effect without a program reports its own failed check and is left out.
    for (const auto& shader : _shaders)
        if (shader->GetImpl())
            active.push_back(shader.get());
    return active;
}

std::vector<std::shared_ptr<NShader_AbstractImpl>> CShaderCtrl::GetShaderImpls()
{
    // This pass can run the finish callback, so the list is read only afterwards.
    Update(0);
    std::vector<std::shared_ptr<NShader_AbstractImpl>> programs;
    for (NShader* shader : GetActiveShaders()) {
        std::shared_ptr<NShader_AbstractImpl> shader_impl = shader->GetImpl();
        if (!shader_impl) {
            CHECK(shader_impl);
            // One missing program gives up the whole result instead of returning a shortened list.
            return {};
        }
        programs.push_back(std::move(shader_impl));
    }
    return programs;
}

}  // namespace zav
