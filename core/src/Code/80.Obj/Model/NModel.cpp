#include "Code/80.Obj/Model/NModel.h"

#include "Code/80.Obj/Media/PlayState.h"
#include "Code/81.Components/Buffers/BufferMgr.h"
#include "Code/81.Components/Buffers/ModelBuffer.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"

namespace zav {

sModel::sModel()
{
    AddComponent<CRenderable>();
    AddComponent<CTransform>().SetScaleMultiplier(100.0f);
    AddComponent<CColour>();
    AddComponent<CPlayable>(PlayState::playing);
    AddComponent<CTweenCtrl>();
    AddComponent<CShaderCtrl>();
}

NModel::NModel(const std::wstring& name) : StateObj<sModel>(NType::model, name) {}

NModel::~NModel() = default;

std::shared_ptr<NModel> NModel::Create(const std::wstring& name, const std::wstring& filepath)
{
    const NFilepath path = EvalZavPath(L"Models/", filepath);
    // Said before any read: the one error of the line names what would be read instead.
    if (const std::wstring refused = CModelBuffer::FormatRefusal(path.GetFilepathFromTop()); !refused.empty()) {
        ZAV_LOG_ERROR(L"could not create model: {}", refused);
        return nullptr;
    }
    auto model = std::make_shared<NModel>(name);
    if (CBufferMgr::Exists())
        model->_modelBuffer = CBufferMgr::GetInstance().GetModelBuffer(path);
    if (!model->_modelBuffer) {
        ZAV_LOG_ERROR(L"could not create model");
        return nullptr;
    }
    model->Update(0.0);
    return model;
}

void NModel::Draw(double /*ms*/)
{
    _modelBuffer->Render(*this, GetState()._light_apply);
}

}  // namespace zav
