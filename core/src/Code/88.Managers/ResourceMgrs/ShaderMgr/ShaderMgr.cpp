#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderMgr.h"

#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_SkeletonImpl.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_SpriteImpl.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NShader_SpritePlainImpl.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00_SpriteAnimationImpl.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_GlyphImpl.h"
#include "Code/90.Utility/Check.h"
#include "Platform/Console.h"
#include "Platform/Gfx/Context.h"
#include "Platform/Gfx/FlatProgram.h"

namespace zav {

namespace {

const std::wstring kFlatColourName = L"vn_magnum_flat3d";
const std::wstring kFlatTexturedName = L"vn_magnum_FlatGL3D_tex";
const std::wstring kSpriteName = L"vn_NShader_SpriteAnimationImpl";
const std::wstring kSpritePlainName = L"vn_NShader_SpritePlainImpl";
const std::wstring kSpriteSettledName = L"vn_NShader_SpritePlainImpl_settled";
const std::wstring kSpriteSettledWhiteName = L"vn_NShader_SpritePlainImpl_settledWhite";
const std::wstring kSpriteSettledEveryName = L"vn_NShader_SpritePlainImpl_settledEveryPixel";
const std::wstring kSpriteSettledWhiteEveryName = L"vn_NShader_SpritePlainImpl_settledWhiteEveryPixel";
const std::wstring kGlyphName = L"vn_NShader_GlyphImpl";
const std::wstring kSkeletonName = L"vn_NShader_SkeletonImpl";

std::shared_ptr<Gfx::AbstractShaderProgram> CreateBuiltIn(const std::wstring& name)
{
    std::shared_ptr<Gfx::AbstractShaderProgram> program;
    if (name == kSpriteName)
        program = std::make_shared<NShader_SpriteAnimationImpl>();
    else if (name == kSpritePlainName)
        program = std::make_shared<NShader_SpritePlainImpl>();
    else if (name == kSpriteSettledName)
        program = std::make_shared<NShader_SpritePlainImpl>(NShader_SpritePlainImpl::Form::settled);
    else if (name == kSpriteSettledWhiteName)
        program = std::make_shared<NShader_SpritePlainImpl>(NShader_SpritePlainImpl::Form::settledWhite);
    else if (name == kSpriteSettledEveryName)
        program = std::make_shared<NShader_SpritePlainImpl>(NShader_SpritePlainImpl::Form::settledEveryPixel);
    else if (name == kSpriteSettledWhiteEveryName)
        program = std::make_shared<NShader_SpritePlainImpl>(NShader_SpritePlainImpl::Form::settledWhiteEveryPixel);
    else if (name == kGlyphName)
        program = std::make_shared<NShader_GlyphImpl>();
    else if (name == kSkeletonName)
        program = std::make_shared<NShader_SkeletonImpl>();
    else
        program = std::make_shared<Gfx::FlatProgram>(name == kFlatTexturedName ? Gfx::FlatProgram::Kind::Textured
                                                                               : Gfx::FlatProgram::Kind::Colour);
    // Every program reports its own build failure; an unlinked program is no program.
    if (!program->isLinked())
        return nullptr;
    return program;
}

}  // namespace

CShaderMgr::CShaderMgr()
{
    _shaders.max_load_factor(1.0f);
    _shaders.rehash(8);
}

CShaderMgr::~CShaderMgr() = default;

const std::unordered_set<std::wstring>& CShaderMgr::BuiltInNames()
{
    static const std::unordered_set<std::wstring> names{kFlatColourName, kFlatTexturedName, kSpriteName,
                                                         kSpritePlainName, kSpriteSettledName, kSpriteSettledWhiteName,
                                                         kSpriteSettledEveryName, kSpriteSettledWhiteEveryName,
                                                         kGlyphName, kSkeletonName};
    return names;
}

std::size_t CShaderMgr::CachedCount() const
{
    std::size_t count = 0;
    for (const auto& [name, program] : _shaders)
        count += program ? 1 : 0;
    return count;
}

bool CShaderMgr::Init()
{
    if (!Gfx::Context::isVersionSupported(Gfx::Version::GLES300)) {
        Console::Error() << "glsl required version" << Gfx::Version::GLES300 << "is not supported";
        return false;
    }
    // Kept now, on the GL thread, for the loader threads that check image sizes against it.
    Gfx::Context::maxTextureSize();
    return true;
}

std::shared_ptr<Gfx::AbstractShaderProgram>& CShaderMgr::loadShader(const std::wstring& name)
{
    // Handed out by reference: a caller that assigned to it must not change what the next caller gets.
    static std::shared_ptr<Gfx::AbstractShaderProgram> empty;
    empty.reset();

    auto found = _shaders.find(name);
    if (found == _shaders.end()) {
        const bool resource = BuiltInNames().contains(name);
        CHECK(resource);
        if (!resource)
            return empty;
        // Kept even when empty: a failed build is reported once, not on every draw.
        found = _shaders.emplace(name, CreateBuiltIn(name)).first;
    }
    return found->second ? found->second : empty;
}

std::shared_ptr<NShader_SpriteImpl> CShaderMgr::GetEffectProgram(
    const std::wstring& name, const std::function<std::shared_ptr<NShader_SpriteImpl>()>& make)
{
    std::shared_ptr<NShader_SpriteImpl>& program = _effect_programs[name];
    if (!program)
        program = make();
    return program;
}

}  // namespace zav
