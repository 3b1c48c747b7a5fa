#include "Code/80.Obj/Effects/NSkybox.h"

#include "Code/80.Obj/Media/PlayState.h"
#include "Code/81.Components/Buffers/CubeBuffer.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureCube.h"

namespace zav {

sSkybox::sSkybox()
{
    AddComponent<CTransform>();
    AddComponent<CColour>();
    AddComponent<CPlayable>(PlayState::playing);
    AddComponent<CTweenCtrl>();
}

NSkybox::NSkybox(const std::wstring& name)
    : StateObj<sSkybox>(NType::sysSkybox, name), _cubeTexture(std::make_shared<TextureCube>())
{
}

NSkybox::~NSkybox() = default;

std::shared_ptr<NSkybox> NSkybox::Create(const std::wstring& name, const std::array<std::wstring, 6>& faces)
{
    auto skybox = std::make_shared<NSkybox>(name);
    if (!skybox->_cubeTexture->loadFromFilepaths(faces[0], faces[1], faces[2], faces[3], faces[4], faces[5]))
        return nullptr;
    return skybox;
}

void NSkybox::Draw(double /*ms*/)
{
    if (!_cubeBuffer)
        _cubeBuffer = std::make_shared<CCubeBuffer>();
    _cubeBuffer->Render(*this, *_cubeTexture);
}

}  // namespace zav
