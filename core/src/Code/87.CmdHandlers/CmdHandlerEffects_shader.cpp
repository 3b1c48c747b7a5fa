// User shaders on objects (shaderEffect, shaderEffectAdd) and on a range of layers
// (shaderEffectAuto).
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlerEffects.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/UserCustom/NShader_UserCustom.h"
#include "Code/88.Managers/TweenMgr/TweenHelper.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav {

namespace {

// The duration at `index` when it is a number, else 0; the variables are the tokens after it.
struct ShaderTail {
    int32_t duration_ms = 0;
    std::vector<std::wstring> vars;
};

// The word at `index` is used up whether or not it is a number: "500 a b" gives 500 with a and b,
// while "fast a b" gives 0 with the same two variables. An index past the end gives 0 and no
// variables.
ShaderTail ShaderReadTail(std::span<const std::wstring> tokens, std::size_t index)
{
    ShaderTail tail;
    if (index < tokens.size() && NHelper::checkStringIsNumber(tokens[index]))
        tail.duration_ms = NHelper::DoubleToInt32(CmdHandlers::TokenToDouble(tokens[index]));
    for (std::size_t i = index + 1; i < tokens.size(); ++i)
        tail.vars.push_back(tokens[i]);
    return tail;
}

// Does the work of shaderEffect and shaderEffectAdd. It finds the objects, reads the name and its
// tail, makes sure the file is there, and then gives each object an effect of its own. No object's
// record is touched until the file has been dealt with.
CommandResult ShaderOnObjects(const ParseInfo& info, bool add)
{
    std::span<const std::wstring> view(info.tokens);
    const CTweenHelper::TweenObjs found = CTweenHelper::getTweenObjsFromTokens(view, false);
    const std::size_t name_index = static_cast<std::size_t>(found.token_count) + 1;
    // The selection starts at word 1, so two selection words put the name at index 3. The count is
    // tested first, since a negative one would make the index meaningless.
    if (found.token_count <= 0 || name_index >= view.size())
        return CommandResult::error_invalid_input;
    const std::wstring name = CVarParserMgr::GetInstance().EvaluateBrackets(view[name_index], true);
    const ShaderTail tail = ShaderReadTail(view, name_index + 1);

    // "none" clears the list in the replacing form alone. With shaderEffectAdd it goes on as a
    // file name like any other word.
    if (!add && CCommandHelper::tokenIsCmdOption(name, L"none")) {
        for (const std::shared_ptr<NObj>& obj : found.objs)
            if (auto* shaders = obj->GetAbstractState(NStateGetMethod::PUSH).TryGetComponent<CShaderCtrl>())
                shaders->ClearShaders();
        return CommandResult::success;
    }
    // A result here ends the command before any effect is made, so a later run of the same line
    // starts from unchanged objects.
    if (const auto fetching = CmdHandlers::FetchShaderFile(name))
        return *fetching;

    for (const std::shared_ptr<NObj>& obj : found.objs) {
        // An object without a shader component is skipped without an error, and the rest still get
        // their effect.
        auto* shaders = obj->GetAbstractState(NStateGetMethod::PUSH).TryGetComponent<CShaderCtrl>();
        if (!shaders)
            continue;
        // A '.' line puts the parser into WAIT_CMDFIN with its first effect: only that one holds it.
        const std::shared_ptr<NShader> effect = NShader_UserCustom::Create(
            obj, name, tail.vars, tail.duration_ms, CTweenHelper::IsParserWaitingOnSync());
        // A file that fails has said why, once: every object would fail on it alike. The list
        // stays as it was.
        if (!effect)
            break;
        if (add)
            shaders->AddShader(effect);
        else
            shaders->SetShader(effect, nullptr);
    }
    // This is also the result after the break above, so a shader file that fails does not make the
    // command itself fail.
    return CommandResult::success;
}

}  // namespace

namespace CmdHandlers {

// Looks for the name under "Shaders/" in the data directory. An empty optional means the caller
// can go on and create the effect; a held result is one the caller returns as its own.
std::optional<CommandResult> FetchShaderFile(const std::wstring& name)
{
    return CStreamLoadMgr::GetInstance().TriggerFetchResources_IfNeeded(
        {EvalZavPath(L"Shaders/", name)}, StreamLifetime::temporary, CStreamLoadMgr::GetPath::data_dir);
}

}  // namespace CmdHandlers

namespace NCommands {

CommandResult Execute_shaderEffect(const ParseInfo& info) { return ShaderOnObjects(info, false); }

CommandResult Execute_shaderEffectAdd(const ParseInfo& info) { return ShaderOnObjects(info, true); }

CommandResult Execute_shaderEffectAuto(const ParseInfo& info)
{
    const std::vector<std::wstring>& tokens = info.tokens;
    SysVars& vars = CoreHelper::SysVars();
    // This stands before the sorting check, so the automatic shader can be switched off in either
    // sorting mode.
    if (CCommandHelper::tokenIsCmdOption(tokens, 1, L"none")) {
        vars.shader_auto_applied.setCurVal(SysVars::AutoShader{});
        return CommandResult::success;
    }
    // The automatic effect is tied to a range of layers, which is refused while objects are sorted
    // by camera z. The variable is read when the command runs; this handler does not look at later
    // changes to it.
    if (vars.object_sort_by_camera_z.getCurVal()) {
        ZAV_LOG_ERROR(L"cannot use shaderEffectAuto when object_sort_by_camera_z true");
        return CommandResult::failure_error_handled;
    }
    if (!NHelper::checkArgsAreNumbers(tokens, {1, 2}))
        return CommandResult::error_invalid_input;
    // Both ends are converted to integers and stored in the order given.
    const int32_t layer_min = NHelper::DoubleToInt32(CmdHandlers::TokenToDouble(tokens[1]));
    const int32_t layer_max = NHelper::DoubleToInt32(CmdHandlers::TokenToDouble(tokens[2]));
    if (tokens.size() < 4)
        return CommandResult::error_invalid_input;
    const std::wstring name = CVarParserMgr::GetInstance().EvaluateBrackets(tokens[3], true);
    const ShaderTail tail = ShaderReadTail(tokens, 4);
    // The name can become empty through its brackets, for instance from a variable without text.
    // The earlier automatic effect is then removed, and the line is still reported as invalid.
    if (name.empty()) {
        vars.shader_auto_applied.setCurVal(SysVars::AutoShader{});
        return CommandResult::error_invalid_input;
    }
    // Until the new effect has been created the earlier one stays active, so a fetch or a failing
    // file does not interrupt it.
    if (const auto fetching = CmdHandlers::FetchShaderFile(name))
        return *fetching;
    // The automatic effect belongs to no object and never holds the script.
    std::shared_ptr<NShader> effect = NShader_UserCustom::Create(nullptr, name, tail.vars, tail.duration_ms, false);
    // Its file's error is logged where it failed.
    if (!effect)
        return CommandResult::failure_error_handled;
    // The range and the effect are replaced together as one value, so the new effect is never
    // paired with the old layers.
    vars.shader_auto_applied.setCurVal(SysVars::AutoShader{layer_min, layer_max, std::move(effect)});
    return CommandResult::success;
}

}  // namespace NCommands

}  // namespace zav
