// The cache of the engine's shared built-in GL programs (sprites, glyphs, flat colour and flat
// textured quads), each compiled on its first request, once per run, and handed out by name. Core
// thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "Code/90.Utility/Singleton.h"

namespace zav::Gfx {
class AbstractShaderProgram;
}

namespace zav {

class NShader_SpriteImpl;

class CShaderMgr : public CoreUtility::Singleton<CShaderMgr> {
public:
    CShaderMgr();
    ~CShaderMgr();

    // False, after an error on the console, when the current context lacks GLSL ES 3.00. Builds no
    // program: each is built by the first draw that needs it.
    bool Init();

    // The cached program of a built-in name, built on first request. Any other name fails the
    // check "resource" and gives the empty program. A program that fails to build has reported
    // why; it gives the empty program from then on without being built again. Callers cast to the
    // class they expect.
    std::shared_ptr<Gfx::AbstractShaderProgram>& loadShader(const std::wstring& name);

    // "vn_magnum_flat3d", "vn_magnum_FlatGL3D_tex", "vn_NShader_SpriteAnimationImpl",
    // "vn_NShader_SpritePlainImpl" with its settled forms "vn_NShader_SpritePlainImpl_settled" and
    // "vn_NShader_SpritePlainImpl_settledWhite" (and both "…EveryPixel"), "vn_NShader_GlyphImpl", "vn_NShader_SkeletonImpl";
    // compared exactly.
    static const std::unordered_set<std::wstring>& BuiltInNames();

    // Programs cached so far; those that failed to build are not counted.
    std::size_t CachedCount() const;

    // The one program of a fixed effect variant ("vn_alphaMask", "vn_fadein_alpha", ...), shared by
    // every effect of that variant: each effect sets all its uniforms and textures right before a
    // draw. Built by `make` on the first request. Not reachable through loadShader.
    std::shared_ptr<NShader_SpriteImpl> GetEffectProgram(const std::wstring& name,
                                                          const std::function<std::shared_ptr<NShader_SpriteImpl>()>& make);

private:
    std::unordered_map<std::wstring, std::shared_ptr<NShader_SpriteImpl>> _effect_programs;
    // A failed build is kept as an empty entry.
    std::unordered_map<std::wstring, std::shared_ptr<Gfx::AbstractShaderProgram>> _shaders;
};

}  // namespace zav
