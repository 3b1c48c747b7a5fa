// The texture cache. Nothing loads textures yet, so there is never one waiting for its upload.
#pragma once

#include "Code/90.Utility/Singleton.h"

namespace zav {

class CTextureMgr : public CoreUtility::Singleton<CTextureMgr> {
public:
    CTextureMgr() = default;

    // Gives the textures cached since the last call their GPU textures; none are pending yet.
    void UploadPendingTextures() {}
};

}  // namespace zav
