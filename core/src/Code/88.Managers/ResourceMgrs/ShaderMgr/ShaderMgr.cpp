#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderMgr.h"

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
const std::wstring kGlyphName = L"vn_NShader_GlyphImpl";

std::shared_ptr<Gfx::AbstractShaderProgram> CreateBuiltIn(const std::wstring& name)
{
    if (name == kSpriteName)
        return std::make_shared<NShader_SpriteAnimationImpl>();
    if (name == kGlyphName)
        return std::make_shared<NShader_GlyphImpl>();
    auto flat = std::make_shared<Gfx::FlatProgram>(name == kFlatTexturedName ? Gfx::FlatProgram::Kind::Textured
                                                                          : Gfx::FlatProgram::Kind::Colour);
    // The flat program reports its own build failure; an unlinked program is no program.
    if (!flat->isLinked())
        return nullptr;
    return flat;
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
    static const std::unordered_set<std::wstring> names{kFlatColourName, kFlatTexturedName, kSpriteName, kGlyphName};
    return names;
}

bool CShaderMgr::Init()
{
    if (!Gfx::Context::isVersionSupported(Gfx::Version::GLES300)) {
        Console::Error() << "glsl required version" << Gfx::Version::GLES300 << "is not supported";
        return false;
    }
    // Kept now, on the GL thread, for the loader threads that check image sizes against it.
    Gfx::Context::maxTextureSize();
    for (const std::wstring& name : {kFlatColourName, kFlatTexturedName, kSpriteName, kGlyphName})
        if (!loadShader(name))
            return false;
    return true;
}

std::shared_ptr<Gfx::AbstractShaderProgram>& CShaderMgr::loadShader(const std::wstring& name)
{
    // Handed out by reference: a caller that assigned to it must not change what the next caller gets.
    static std::shared_ptr<Gfx::AbstractShaderProgram> empty;
    empty.reset();

    if (auto found = _shaders.find(name); found != _shaders.end())
        return found->second;
    const bool resource = BuiltInNames().contains(name);
    CHECK(resource);
    if (!resource)
        return empty;
    std::shared_ptr<Gfx::AbstractShaderProgram> program = CreateBuiltIn(name);
    if (!program)
        return empty;
    return _shaders.emplace(name, std::move(program)).first->second;
}

}  // namespace zav
