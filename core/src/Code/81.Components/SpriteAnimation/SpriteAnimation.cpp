#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"

#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/TextureMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav {

bool CSpriteAnimationCtrl::loadTextureFromFile(const std::wstring& name)
{
    std::shared_ptr<Texture> texture;
    if (CTextureMgr::Exists())
        texture = CTextureMgr::GetInstance().GetResource(EvalZavPath(L"Images/", NHelper::RemoveQuotes(name)),
                                                         StreamLifetime::temporary);
    if (!texture) {
        ZAV_LOG_ERROR(L"texture does not exist:{}", name);
        return false;
    }
    _texture = std::move(texture);
    return true;
}

}  // namespace zav
