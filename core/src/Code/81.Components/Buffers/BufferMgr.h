// The shared buffer cache: render-buffer parts that many objects share instead of each building its
// own GPU data. Holds the shared unit quad so far.
#pragma once

#include <memory>

#include "Code/90.Utility/Singleton.h"

namespace zav {

namespace Gfx {
class Mesh;
}

class CBufferMgr : public CoreUtility::Singleton<CBufferMgr> {
public:
    CBufferMgr();
    ~CBufferMgr();

    // Core thread, with a current GL context: the unit quad, built once. Four vertices in a triangle
    // strip at (0, 0), (0, 1), (1, 0), (1, 1), with texture coordinates (0, 1), (0, 0), (1, 1), (1, 0).
    Gfx::Mesh& GetSharedQuadMesh();

private:
    std::unique_ptr<Gfx::Mesh> _sharedQuad;
};

}  // namespace zav
