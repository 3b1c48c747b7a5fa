// Handlers of the text layout commands: word wrap, indentation, characters that may not start or
// end a line, extra spacing, writing direction and alignment. The named forms of some also lay out
// the text the boxes already show.
#include <memory>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/87.CmdHandlers/CmdHandlerArgs.h"
#include "Code/87.CmdHandlers/CmdHandlerText.h"
#include "Code/87.CmdHandlers/CmdHandlers.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/Font.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav::NCommands {

namespace {

// Characters are added to what the set already holds, so repeated commands build it up and nothing
// here takes one out. A token "ab" followed by "bc" leaves a, b and c, since a duplicate insert
// has no effect.
void LayoutAddChars(std::unordered_set<wchar_t>& set, const std::wstring& token)
{
    for (const wchar_t ch : NHelper::RemoveQuotes(token))
        set.insert(ch);
}

// The boxes are named when the line has the named form's token count.
bool LayoutNamedAt(const ParseInfo& info, size_t namedCount) { return info.tokens.size() == namedCount; }

bool LayoutOptionAt(const ParseInfo& info, size_t index, const wchar_t* option)
{
    return CCommandHelper::tokenIsCmdOption(std::span<const std::wstring>(info.tokens), static_cast<int32_t>(index),
                                            option);
}

}  // namespace

CommandResult Execute_textWordWrap(const ParseInfo& info)
{
    // Three tokens are command, box name and flag, so the value sits at index 2; in the two-token
    // form it sits at index 1.
    const bool named = LayoutNamedAt(info, 3);
    const int at = named ? 2 : 1;
    // Checked before the first box is pushed, so a bad flag leaves every box as it was.
    if (!NHelper::checkArgsAreBool(info.tokens, {at}))
        return CommandResult::error_invalid_input;
    const bool wrap = NHelper::isTrueToken(info.tokens[static_cast<size_t>(at)]);
    for (const std::shared_ptr<NTextbox>& box : CmdHandlers::GetTargetTextboxes(info, named)) {
        box->GetState(NStateGetMethod::PUSH).formatSettings.wordWrap = wrap;
        // The setting must be stored before this call, because the box is all that the
        // reformatting is given.
        if (named)
            CmdHandlers::ReformatTextboxText(*box);
    }
    return CommandResult::success;
}

// Three tokens are ambiguous here, so the quotes decide. In `cmd box "ab"` token 2 is quoted, so
// token 1 is a name and the characters are at 2. In `cmd "ab" 5` token 2 is not quoted, so the
// characters are at 1 and 5 is the extra offset. Four tokens always mean the named form.
CommandResult Execute_textAutoIndent(const ParseInfo& info)
{
    const std::vector<std::wstring>& t = info.tokens;
    const bool named = t.size() == 4 || (t.size() == 3 && NHelper::checkArgsAreQuotes(t, {2}));
    const int at = named ? 2 : 1;
    // The extra offset is optional. The number check has to come first, as it is the only thing
    // between a line without that token and the indexed read.
    const int32_t extra =
        NHelper::checkArgsAreNumbers(t, {at + 1}) ? CmdHandlers::TokenToInt(t[static_cast<size_t>(at) + 1]) : 0;
    const std::shared_ptr<NTextbox> backlogBox = CmdHandlers::BacklogTextbox();
    for (const std::shared_ptr<NTextbox>& box : CmdHandlers::GetTargetTextboxes(info, named)) {
        if (box == backlogBox) {
            ZAV_LOG_ERROR(L"cannot apply textAutoIndent to backlog textbox");
            // Only the backlog's box is passed over; the other targets are still changed and the
            // command still reports success.
            continue;
        }
        TextboxFormatSettings& settings = box->GetState(NStateGetMethod::PUSH).formatSettings;
        // The characters accumulate while the extra offset is replaced, so a later command without
        // a number sets the offset back to 0.
        LayoutAddChars(settings.auto_indent_chars, t[static_cast<size_t>(at)]);
        settings.auto_indent_offset_extra = extra;
    }
    return CommandResult::success;
}

// Sets the base offset only; the characters and the extra offset stored by Execute_textAutoIndent
// stay as they are.
CommandResult Execute_textIndent(const ParseInfo& info)
{
    const bool named = LayoutNamedAt(info, 3);
    const int at = named ? 2 : 1;
    // Any word that is not a number is no indent.
    const int32_t offset =
        NHelper::checkArgsAreNumbers(info.tokens, {at}) ? CmdHandlers::TokenToInt(info.tokens[static_cast<size_t>(at)]) : 0;
    const std::shared_ptr<NTextbox> backlogBox = CmdHandlers::BacklogTextbox();
    for (const std::shared_ptr<NTextbox>& box : CmdHandlers::GetTargetTextboxes(info, named)) {
        // Compared before GetState, so the backlog's box is not pushed for a setting it will not
        // take.
        if (box == backlogBox) {
            ZAV_LOG_ERROR(L"cannot apply textIndent to backlog textbox");
            continue;
        }
        box->GetState(NStateGetMethod::PUSH).formatSettings.auto_indent_offset = offset;
    }
    return CommandResult::success;
}

// The token is taken as it stands, with no check and no error for odd input. Text already shown is
// not laid out again, not even in the named form.
CommandResult Execute_textDisallowStart(const ParseInfo& info)
{
    const bool named = LayoutNamedAt(info, 3);
    for (const std::shared_ptr<NTextbox>& box : CmdHandlers::GetTargetTextboxes(info, named))
        LayoutAddChars(box->GetState(NStateGetMethod::PUSH).formatSettings.disallow_start_chars, info.tokens[named ? 2 : 1]);
    return CommandResult::success;
}

// Works like Execute_textDisallowStart but fills a separate set, so a character barred from both
// places has to be given to both commands.
CommandResult Execute_textDisallowEnd(const ParseInfo& info)
{
    const bool named = LayoutNamedAt(info, 3);
    for (const std::shared_ptr<NTextbox>& box : CmdHandlers::GetTargetTextboxes(info, named))
        LayoutAddChars(box->GetState(NStateGetMethod::PUSH).formatSettings.disallow_end_chars, info.tokens[named ? 2 : 1]);
    return CommandResult::success;
}

CommandResult Execute_textExtraSpacing(const ParseInfo& info)
{
    const bool named = LayoutNamedAt(info, 4);
    const int at = named ? 2 : 1;
    // Both numbers must pass before either is converted. In `cmd box 2 4` the name moves them to
    // indexes 2 and 3 and the spacing becomes (2, 4).
    if (!NHelper::checkArgsAreWholeNumbers(info.tokens, {at, at + 1}))
        return CommandResult::error_invalid_input;
    const CoreMath::Vector2i spacing(CmdHandlers::TokenToInt(info.tokens[static_cast<size_t>(at)]),
                                     CmdHandlers::TokenToInt(info.tokens[static_cast<size_t>(at) + 1]));
    for (const std::shared_ptr<NTextbox>& box : CmdHandlers::GetTargetTextboxes(info, named)) {
        box->GetState(NStateGetMethod::PUSH).formatSettings.extra_spacing = spacing;
        if (named)
            CmdHandlers::ReformatTextboxText(*box);
    }
    return CommandResult::success;
}

CommandResult Execute_textDir(const ParseInfo& info)
{
    const bool named = LayoutNamedAt(info, 3);
    // Any word other than the option "vertical" selects horizontal text; there is no error for an
    // unknown one.
    const bool vertical = LayoutOptionAt(info, named ? 2 : 1, L"vertical");
    for (const std::shared_ptr<NTextbox>& box : CmdHandlers::GetTargetTextboxes(info, named)) {
        sTextbox& state = box->GetState(NStateGetMethod::PUSH);
        // The font is checked before the direction is stored, so a refused direction is never
        // written. A refusal ends the command at this box: those earlier in the list keep the new
        // direction and later ones are not reached.
        if (const auto refused = CmdHandlers::CheckLayoutFont(state, vertical))
            return *refused;
        state.formatSettings.textVertical = vertical;
        if (named)
            CmdHandlers::ReformatTextboxText(*box);
    }
    return CommandResult::success;
}

CommandResult Execute_textAlignment(const ParseInfo& info)
{
    const bool named = LayoutNamedAt(info, 3);
    const size_t at = named ? 2 : 1;
    // Stored as 0 for left, 1 for middle and 2 for right. Unlike Execute_textDir, an unknown word
    // is refused before a box is touched.
    int32_t alignment = 0;
    if (LayoutOptionAt(info, at, L"left"))
        alignment = 0;
    else if (LayoutOptionAt(info, at, L"middle"))
        alignment = 1;
    else if (LayoutOptionAt(info, at, L"right"))
        alignment = 2;
    else
        return CommandResult::error_invalid_input;
    for (const std::shared_ptr<NTextbox>& box : CmdHandlers::GetTargetTextboxes(info, named)) {
        // Boxes of type text are skipped before the push, and the command still succeeds for the
        // rest.
        if (box->getNType() == NType::text) {
            ZAV_LOG_ERROR(L"obj: {} is of type: text. cannot set textAlignment.", box->getName());
            continue;
        }
        box->GetState(NStateGetMethod::PUSH).formatSettings.textAlignment = alignment;
        // Runs for both forms, unlike the word wrap and spacing commands, which do this only for
        // named boxes.
        CmdHandlers::ReformatTextboxText(*box);
    }
    return CommandResult::success;
}

}  // namespace zav::NCommands
