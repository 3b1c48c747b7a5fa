// Script functions that ask how the program runs ("zeSystem::"): read at the moment of the call,
// none takes an argument and none changes anything.
#include <cstdint>
#include <memory>
#include <string>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/MyAppAbstract.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/VarParserMgr/Modules/VarParserMgr_funcs_checks.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"

namespace zav {

namespace {

using namespace FuncChecks;

// The order is fixed as x first, then y; scripts pick the parts out by position, so a swap here
// would change both size functions at once.
std::shared_ptr<Calc::Token> SizeList(const CoreMath::Vector2i& size)
{
    auto list = std::make_shared<Calc::ListToken>();
    list->_content.push_back(MakeInteger(size.x()));
    list->_content.push_back(MakeInteger(size.y()));
    return list;
}

std::shared_ptr<Calc::Token> process_InputType(const Args& args, Calc::VarParser& parser)
{
    if (!args.empty())
        return InvalidInput(parser);
    // Scripts receive the enumerator's bare number, narrowed to int8_t on the way, so renumbering
    // the enum changes what existing scripts compare against.
    return MakeInteger(static_cast<int8_t>(CoreHelper::CoreVars().input_type));
}

std::shared_ptr<Calc::Token> process_WindowMode(const Args& args, Calc::VarParser& parser)
{
    if (!args.empty())
        return InvalidInput(parser);
    return MakeInteger(static_cast<int8_t>(CoreHelper::CoreVars().window_mode));
}

std::shared_ptr<Calc::Token> process_WindowSize(const Args& args, Calc::VarParser& parser)
{
    if (!args.empty())
        return InvalidInput(parser);
    // This size is asked of the application object, while ViewportSize below reads a value kept in
    // CoreVars, so the two lists can differ.
    return SizeList(CoreHelper::App().getWindowSizeScaled());
}

std::shared_ptr<Calc::Token> process_ViewportSize(const Args& args, Calc::VarParser& parser)
{
    if (!args.empty())
        return InvalidInput(parser);
    return SizeList(CoreHelper::CoreVars().viewport_size);
}

// This player is a desktop program whose window can be resized and which ends when asked.
template <bool Answer>
std::shared_ptr<Calc::Token> Constant(const Args& args, Calc::VarParser& parser)
{
    if (!args.empty())
        return InvalidInput(parser);
    return MakeBool(Answer);
}

std::shared_ptr<Calc::Token> process_IsPausingLowerScripts(const Args& args, Calc::VarParser& parser)
{
    if (!args.empty())
        return InvalidInput(parser);
    // The existence test comes first so that && skips the SysVars access while there is none; the
    // answer is then false. An id of 0 already counts as pausing: 0 gives true, -1 gives false.
    const bool pausing =
        CoreHelper::SysVars_Exists() && CoreHelper::SysVars().prevent_scripts_under_unique_id.getCurVal() >= 0;
    return MakeBool(pausing);
}

}  // namespace

void CVarParserMgr::InitFuncs_System()
{
    // The full name is the group joined with the function's name, as in "zeSystem::InputType". The
    // functions that return a constant are instances of one template, so IsFixedWindowSize and
    // IsRunForever register the same function.
    const std::wstring group = L"zeSystem";
    RegisterFunction(group + L"::InputType", &process_InputType);
    RegisterFunction(group + L"::WindowMode", &process_WindowMode);
    RegisterFunction(group + L"::WindowSize", &process_WindowSize);
    RegisterFunction(group + L"::ViewportSize", &process_ViewportSize);
    RegisterFunction(group + L"::IsFixedWindowSize", &Constant<false>);
    RegisterFunction(group + L"::IsRunForever", &Constant<false>);
    RegisterFunction(group + L"::IsDesktop", &Constant<true>);
    RegisterFunction(group + L"::IsPausingLowerScripts", &process_IsPausingLowerScripts);
}

}  // namespace zav
