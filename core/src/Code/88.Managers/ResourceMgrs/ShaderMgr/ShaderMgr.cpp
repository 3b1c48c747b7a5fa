#include "Code/88.Managers/ResourceMgrs/ShaderMgr/ShaderMgr.h"

#include <optional>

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
// The plain sprite program's forms, each under its own name.
constexpr NShader_SpritePlainImpl::Form kSpritePlainForms[] = {
    NShader_SpritePlainImpl::Form::anyProgress, NShader_SpritePlainImpl::Form::settled,
    NShader_SpritePlainImpl::Form::settledWhite, NShader_SpritePlainImpl::Form::settledEveryPixel,
    NShader_SpritePlainImpl::Form::settledWhiteEveryPixel};
const std::wstring kGlyphName = L"vn_NShader_GlyphImpl";
const std::wstring kSkeletonName = L"vn_NShader_SkeletonImpl";

std::optional<NShader_SpritePlainImpl::Form> SpritePlainFormNamed(const std::wstring& name)
{
    for (const NShader_SpritePlainImpl::Form form : kSpritePlainForms)
        if (name == NShader_SpritePlainImpl::ProgramName(form))
            return form;
    return std::nullopt;
}

std::shared_ptr<Gfx::AbstractShaderProgram> CreateBuiltIn(const std::wstring& name)
{
    std::shared_ptr<Gfx::AbstractShaderProgram> program;
    if (const std::optional<NShader_SpritePlainImpl::Form> form = SpritePlainFormNamed(name))
        program = std::make_shared<NShader_SpritePlainImpl>(*form);
    else if (name == kSpriteName)
        program = std::make_shared<NShader_SpriteAnimationImpl>();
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
    static const std::unordered_set<std::wstring> names = [] {
        std::unordered_set<std::wstring> all{kFlatColourName, kFlatTexturedName, kSpriteName, kGlyphName, kSkeletonName};
        for (const NShader_SpritePlainImpl::Form form : kSpritePlainForms)
            all.insert(NShader_SpritePlainImpl::ProgramName(form));
        return all;
    }();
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
