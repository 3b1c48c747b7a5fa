// The shared buffer cache: render-buffer parts that many objects share instead of each building its
// own GPU data (the face and sprite implementations, model buffers by path, the unit quad). A part
// lives while anyone holds it; the cache lets go of what only it still holds on ReleaseUnused.
// Core thread only.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "Code/90.Utility/Singleton.h"

namespace zav {

namespace Gfx {
class Mesh;
}

class CFaceBufferImpl;
class CModelBuffer;
class CSpriteBufferImpl;
class NFilepath;

class CBufferMgr : public CoreUtility::Singleton<CBufferMgr> {
public:
    // Empty; takes the buffer slot of Release_UnusedResources.
    CBufferMgr();
    ~CBufferMgr();
    CBufferMgr(const CBufferMgr&) = delete;
    CBufferMgr& operator=(const CBufferMgr&) = delete;

    // The one face implementation, made anew after ReleaseUnused let it go.
    std::shared_ptr<CFaceBufferImpl> GetFaceBufferImpl();
    // The one sprite implementation, kept until the cache goes. Needs a current GL context.
    std::shared_ptr<CSpriteBufferImpl> GetSpriteBufferImpl();
    // The buffer of the model file, loaded on the first request; empty when it cannot be loaded,
    // and then tried again on the next request.
    std::shared_ptr<CModelBuffer> GetModelBuffer(const NFilepath& path);
    // The unit quad, built once: four vertices in a triangle strip at (0, 0), (0, 1), (1, 0), (1, 1)
    // with texture coordinates (0, 1), (0, 0), (1, 1), (1, 0). Needs a current GL context.
    std::shared_ptr<Gfx::Mesh> GetSharedQuadMesh();
    // A new unit quad in the same vertex order; with rows_top_first the texture coordinates equal
    // the positions (textures stored top row first), otherwise v runs opposite to y.
    static std::unique_ptr<Gfx::Mesh> MakeUnitQuadMesh(bool rows_top_first);

    // Drops the face implementation and the model buffers that nobody else holds. The sprite
    // implementation and the quad stay.
    void ReleaseUnused();

private:
    // One slot: the engine only ever asks for one face implementation.
    std::shared_ptr<CFaceBufferImpl> _face_impl;
    std::shared_ptr<CSpriteBufferImpl> _sprite_impl;
    // By normalised game path; an entry is emptied, not erased, when released or failed.
    std::unordered_map<std::wstring, std::shared_ptr<CModelBuffer>> _model_buffers;
    std::shared_ptr<Gfx::Mesh> _shared_quad;
};

}  // namespace zav
