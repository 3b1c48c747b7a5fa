// Where objects turn and where script coordinates point (origin, createOrigin), and the fades of
// the whole picture that the script waits for (screenIn, screenOut).
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/00/NType.h"
#include "Code/81.Components/Transform.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/TweenMgr/TweenHelper.h"
#include "Code/89.Misc/Helper.h"

namespace zav::NCommands {

namespace {

// Finds the parser that the line came from. The result may be null, when there is no parser
// manager or no parser with that id, and both callers test for it before use.
std::shared_ptr<Parser> ScreenSourceParser(const ParseInfo& info)
{
    if (!CParserMgr::Exists())
        return nullptr;
    return CParserMgr::GetInstance().GetParserWithUniqueId_Optional(info.source_parser_unique_id);
}

// The fade command on the screen layer with the rest of this line, run as a '.' line: the fade's
// first timed tween holds the script.
CommandResult ScreenHandleTransition(const ParseInfo& info, bool fadeIn)
{
    // Without a parser there is no script to hold, so the command fails before any fade starts.
    const std::shared_ptr<Parser> parser = ScreenSourceParser(info);
    if (!parser)
        return CommandResult::failure_script_only;

    // Rebuilds the line with a placeholder as token 0 and the screen type where a fade expects its
    // object. A line "screenIn 500" becomes "cmd", the screen type, "500"; the original command
    // word is dropped.
    std::vector<std::wstring> tokens{L"cmd", CCommandHelper::typeToString(NType::screen)};
    tokens.insert(tokens.end(), info.tokens.begin() + 1, info.tokens.end());
    // Must be set before the fade runs, since the fade's tweens find out from this state that the
    // script is to wait.
    parser->setParserState(ParserState::TRY_WAIT_CMDFIN);

    ParseInfo fade = ParseInfo::CreateFromLine(NHelper::joinWithSpaces(tokens));
    // The text line carries neither the source parser nor the previous result, so both are copied
    // by hand; otherwise the fade would not be tied to this script.
    fade.source_parser_unique_id = info.source_parser_unique_id;
    fade.previous_result = info.previous_result;
    return fadeIn ? Execute_fadein(fade) : Execute_fadeout(fade);
}

}  // namespace

CommandResult Execute_origin(const ParseInfo& info)
{
    std::span<const std::wstring> view(info.tokens);
    const CTweenHelper::TweenObjs found = CTweenHelper::getTweenObjsFromTokens(view, false);
    const int32_t k = found.token_count;
    // Both coordinates are checked before any object is visited, so a bad line changes no origin.
    // With one object token they are tokens[2] and tokens[3].
    if (!NHelper::checkArgsAreNumbers(info.tokens, {k + 1, k + 2}))
        return CommandResult::error_invalid_input;
    const auto x = static_cast<float>(CmdHandlers::TokenToDouble(info.tokens[static_cast<size_t>(k + 1)]));
    const auto y = static_cast<float>(CmdHandlers::TokenToDouble(info.tokens[static_cast<size_t>(k + 2)]));

    // The position stays: the object turns and scales about the new point from now on.
    for (const std::shared_ptr<NObj>& obj : found.objs)
        if (auto* transform = obj->GetAbstractState(NStateGetMethod::PUSH).TryGetComponent<CTransform>())
            transform->SetOrigin(x, y);
    return CommandResult::success;
}

CommandResult Execute_createOrigin(const ParseInfo& info)
{
    const std::shared_ptr<Parser> parser = ScreenSourceParser(info);
    if (!parser)
        return CommandResult::error_invalid_source_parser;

    // Tried before the number check, which would refuse the word "default".
    if (CCommandHelper::tokenIsCmdOption(info.tokens, 1, L"default")) {
        parser->obj_create_origin.setCurVal(parser->obj_create_origin.getDefaultVal());
        return CommandResult::success;
    }
    // All three coordinates are needed; there is no form that sets only x and y.
    if (!NHelper::checkArgsAreNumbers(info.tokens, {1, 2, 3}))
        return CommandResult::error_invalid_input;
    // The origin is stored on the parser that ran the line, not in the engine-wide variables, so
    // another parser's origin is unaffected.
    parser->obj_create_origin.setCurVal(CoreMath::Vector3f(static_cast<float>(CmdHandlers::TokenToDouble(info.tokens[1])),
                                                           static_cast<float>(CmdHandlers::TokenToDouble(info.tokens[2])),
                                                           static_cast<float>(CmdHandlers::TokenToDouble(info.tokens[3]))));
    return CommandResult::success;
}

// The two screen commands differ only in which fade runs; the waiting is set up the same way for
// both.
CommandResult Execute_screenIn(const ParseInfo& info) { return ScreenHandleTransition(info, true); }

CommandResult Execute_screenOut(const ParseInfo& info) { return ScreenHandleTransition(info, false); }

}  // namespace zav::NCommands
