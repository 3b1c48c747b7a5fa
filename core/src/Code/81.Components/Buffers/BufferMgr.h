// The shared buffer cache: render-buffer parts that many objects share instead of each building its
// own GPU data. Empty until the render buffers come with the renderer.
#pragma once

#include "Code/90.Utility/Singleton.h"

namespace zav {

class CBufferMgr : public CoreUtility::Singleton<CBufferMgr> {
public:
    CBufferMgr() = default;
};

}  // namespace zav
