#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/UserCustom/NShader_UserCustom.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/81.Components/Renderable.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/RenderMgr/FrameSignature.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/EffectImage.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/UserCustom/NShader_UserCustomImpl.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/UserCustom/ShaderExpansionCounter.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

// The precision a fragment shader gives its float uniform `name` ("highp", "mediump", "lowp"), and
// whether it comes from a `precision … float;` default; empty when the file declares no such
// uniform. Read from the text outside every brace, without its comments and directives.
std::pair<std::string, bool> UniformFloatPrecision(std::string_view source, std::string_view name)
{
    std::vector<std::string> tokens;
    for (std::size_t i = 0; i < source.size();) {
        const char c = source[i];
        // Comments and directives (#version, #define …) declare nothing.
        if (source.compare(i, 2, "//") == 0 || c == '#') {
            const std::size_t end = source.find('\n', i);
            i = end == std::string_view::npos ? source.size() : end;
        } else if (source.compare(i, 2, "/*") == 0) {
            const std::size_t end = source.find("*/", i + 2);
            i = end == std::string_view::npos ? source.size() : end + 2;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t end = i;
            while (end < source.size() && (std::isalnum(static_cast<unsigned char>(source[end])) || source[end] == '_'))
                ++end;
            tokens.emplace_back(source.substr(i, end - i));
            i = end;
        } else {
            if (!std::isspace(static_cast<unsigned char>(c)))
                tokens.emplace_back(1, c);
            ++i;
        }
    }
    std::string fallback;
    std::vector<std::string> declaration;
    int depth = 0;
    for (const std::string& token : tokens) {
        if (token == "{" || token == "}") {
            depth += token == "{" ? 1 : -1;
            declaration.clear();
            continue;
        }
        if (depth != 0)
            continue;
        if (token != ";") {
            declaration.push_back(token);
            continue;
        }
        const auto has = [&](std::string_view word) {
            return std::find(declaration.begin(), declaration.end(), word) != declaration.end();
        };
        const auto precision = std::find_if(declaration.begin(), declaration.end(), [](const std::string& word) {
            return word == "highp" || word == "mediump" || word == "lowp";
        });
        if (declaration.size() == 3 && declaration[0] == "precision" && declaration[2] == "float" &&
            precision != declaration.end())
            fallback = *precision;
        else if (has("uniform") && has("float") && has(name))
            return precision != declaration.end() ? std::pair{*precision, false} : std::pair{fallback, true};
        declaration.clear();
    }
    return {};
}

}  // namespace

NShader_UserCustom::NShader_UserCustom(std::wstring name) : NShader_Timed(std::move(name)) {}

std::shared_ptr<NShader> NShader_UserCustom::Create(const std::shared_ptr<NObj>& target, const std::wstring& filename,
                                                    const std::vector<std::wstring>& vars, int32_t duration_ms,
                                                    bool sync)
{
    auto effect = std::make_shared<NShader_UserCustom>(filename);
    if (target)
        effect->SetTarget(target);
    effect->_shader_filename = filename;
    effect->_shader_vars = vars;
    effect->_timing.duration_ms = duration_ms;
    effect->_timing.passed_ms = 0;
    effect->_timing.sync_cmd = sync;
    if (!effect->_timing.CanHoldScript())
        return nullptr;
    if (!effect->Init())
        return nullptr;
    effect->_timing.HoldScript();
    return effect;
}

bool NShader_UserCustom::Init()
{
    _shaderfile.reset();
    const NFilepath path = EvalZavPath(L"Shaders/", _shader_filename);
    if (!CStreamLoadMgr::Exists())
        return false;
    const std::shared_ptr<NStream> stream = CStreamLoadMgr::GetInstance().get_stream_createIfNone(
        path, StreamLifetime::temporary, CStreamLoadMgr::GetPath::data_dir);
    if (!stream) {
        ZAV_LOG_ERROR(L"user shader '{}' could not be read", path.GetFilepathFromTop());
        return false;
    }

    // A driver's compiler may never return from macros that expand exponentially.
    ShaderExpansionCounter counter;
    if (!counter.Fits(stream->GetData())) {
        ZAV_LOG_ERROR(L"user shader '{}' refused: {}", path.GetFilepathFromTop(), NHelper::s2ws(counter.Reason()));
        return false;
    }
    auto program = std::make_shared<NShader_UserCustomImpl>(_name);
    std::string message;
    bool linking = false;
    if (!program->BuildFromFile(stream->GetData(), message, linking)) {
        if (linking)
            ZAV_LOG_ERROR(L"user shader '{}' failed to link: {}", path.GetFilepathFromTop(), NHelper::s2ws(message));
        else
            ZAV_LOG_ERROR(L"user shader '{}' failed to compile: {}", path.GetFilepathFromTop(),
                          NHelper::s2ws(message));
        return false;
    }
    for (const auto& [uniform, type] : program->CheckUniformTypes(_shader_vars.size()))
        ZAV_LOG_WARNING_AT(L"user shader '{}': uniform '{}' is not declared as {}, so it is not set",
                           path.GetFilepathFromTop(), NHelper::s2ws(uniform), NHelper::s2ws(type));
    // A mediump float ends at 65504: a time in milliseconds stops growing after 65.5 s.
    const auto [precision, by_default] = UniformFloatPrecision(stream->GetData(), "time_passed_ms");
    if (precision == "mediump" || precision == "lowp")
        ZAV_LOG_WARNING_AT(L"user shader '{}': uniform 'time_passed_ms' is {}{}, which stops at 65504 ms (65.5 s) or "
                           L"less: declare it 'uniform highp float time_passed_ms;'",
                           path.GetFilepathFromTop(), NHelper::s2ws(precision),
                           by_default ? L" (the file's default precision)" : L"");
    _shaderfile = std::move(program);
    return true;
}

std::optional<std::wstring> NShader_UserCustom::ImageOf(const std::wstring& name, bool& is_animation)
{
    is_animation = false;
    if (!CoreHelper::SysVars_Exists())
        return name;
    const auto& animations = CoreHelper::SysVars().animationRes.getCurVal().el;
    const auto found = animations.find(name);
    if (found == animations.end())
        return name;
    is_animation = true;
    const std::vector<std::wstring>& tokens = found->second.tokens;
    for (std::size_t i = 0; i != tokens.size(); ++i) {
        if (NHelper::checkStringIsNumber(tokens[i]))
            continue;
        // The repeat count: "x" followed by a number.
        if (i == 1 && tokens[i].size() > 1 && tokens[i][0] == L'x' &&
            NHelper::checkStringIsNumber(std::wstring_view(tokens[i]).substr(1)))
            continue;
        return tokens[i];
    }
    return std::nullopt;
}

bool NShader_UserCustom::Update(double delta_ms)
{
    NShader::Update(delta_ms);
    const double step = _timing.StepMs(delta_ms);
    _timing.passed_ms += step;
    _delta_ms = step;
    // A held time is at its end: the script that waits is let go now, not after skipping ends.
    if (EffectTiming::Held())
        _timing.passed_ms = _timing.duration_ms;
    if (!_finished_once && (EffectTiming::Held() || _timing.passed_ms > _timing.duration_ms)) {
        _finished_once = true;
        OnFinish();
    }
    UpdateShaderVars();
    return false;
}

void NShader_UserCustom::UpdateShaderVars()
{
    auto* program = dynamic_cast<NShader_UserCustomImpl*>(_shaderfile.get());
    if (!program)
        return;
    program->setTimes(_timing.Fraction(), static_cast<float>(_timing.passed_ms),
                      static_cast<float>(_delta_ms));

    bool smooth = false;
    if (const std::shared_ptr<NObj> target = getTargetObj())
        if (const CRenderable* renderable =
                target->GetAbstractState(NStateGetMethod::GET).TryGetComponent<CRenderable>())
            smooth = renderable->GetTextureSmooth();

    _var_pictures.resize(_shader_vars.size());
    for (std::size_t i = 0; i != _shader_vars.size(); ++i) {
        const std::wstring& var = _shader_vars[i];
        if (NHelper::checkStringIsNumber(var)) {
            program->setVar(i, static_cast<float>(CmdHandlers::TokenToDouble(var)));
            continue;
        }
        bool is_animation = false;
        const std::optional<std::wstring> image = ImageOf(var, is_animation);
        if (!image) {
            if (_reported_missing.insert(i).second)
                CHECK_FAILED("pTexture");
            return;
        }
        // A picture is looked up when the image its name stands for changes, not every frame.
        VarPicture& picture = _var_pictures[i];
        if (!picture.texture || picture.image != *image) {
            picture.image = *image;
            picture.texture = EffectImage::Fetch(*image);
        }
        const std::shared_ptr<Texture>& texture = picture.texture;
        if (!texture) {
            // One error per variable while it stays missing.
            if (_reported_missing.insert(i).second) {
                if (is_animation)
                    ZAV_LOG_ERROR(L"ERROR. (ApplyShaderVars) texture does not exist:{} \n", var);
                else
                    ZAV_LOG_ERROR(L"ERROR. (ApplyShaderVars) texture does not exist:{}", var);
            }
            return;
        }
        _reported_missing.erase(i);
        texture->setSmooth(smooth);
        texture->getGLTexture();
    }
}

void NShader_UserCustom::AddDrawState(FrameSignature& signature) const
{
    NShader::AddDrawState(signature);
    signature.Add(_timing.passed_ms);
    signature.Add(_delta_ms);
    for (const std::wstring& var : _shader_vars)
        signature.Add(var);
}

}  // namespace zav
