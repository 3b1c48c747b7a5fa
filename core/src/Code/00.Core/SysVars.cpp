#include "Code/00.Core/SysVars.h"

#include <algorithm>

#include "Code/00.Core/Screenspace.h"

#include "Code/90.Utility/Check.h"

namespace zav {

// Saves and settings store these numbers, and scripts read some of them: never renumber.
static_assert(static_cast<int>(TextReadMethod::normal) == 0);
static_assert(static_cast<int>(TextReadMethod::read_continue) == 1);
static_assert(static_cast<int>(TextReadMethod::read_skip) == 2);
static_assert(static_cast<int>(TextReadMethod::normal_force) == 3);
static_assert(static_cast<int>(RollbackPointAutoAdd::none) == 0);
static_assert(static_cast<int>(RollbackPointAutoAdd::on_line_end) == 1);
static_assert(static_cast<int>(RollbackPointAutoAdd::on_blank_line) == 2);
static_assert(static_cast<int>(SaveTextMethod::remove_new_lines) == 0);
static_assert(static_cast<int>(SaveTextMethod::keep_new_lines) == 1);
static_assert(static_cast<int>(VoicePlayMethod::cut_after_text) == 0);
static_assert(static_cast<int>(VoicePlayMethod::continue_after_text) == 1);
static_assert(static_cast<int>(VoicePlayMethod::cut_on_new_voice) == 2);
static_assert(static_cast<int>(TouchFilterRange::accept_all) == 0);
static_assert(static_cast<int>(TouchFilterRange::accept_topmost_only) == 1);
static_assert(static_cast<int>(ImageQuality::as_is) == 0);
static_assert(static_cast<int>(ImageQuality::smooth) == 1);
static_assert(static_cast<int>(TextAutoWaitMethod::disabled) == 0);
static_assert(static_cast<int>(TextAutoWaitMethod::on_text_wait) == 1);
static_assert(static_cast<int>(TextAutoWaitMethod::on_text_newline) == 2);
// The stored widths are part of the save format too.
static_assert(sizeof(TextReadMethod) == 1 && sizeof(RollbackPointAutoAdd) == 1 && sizeof(SaveTextMethod) == 1);
static_assert(sizeof(VoicePlayMethod) == 1 && sizeof(ImageQuality) == 1 && sizeof(TextAutoWaitMethod) == 1);
static_assert(sizeof(TouchFilterRange) == 4);

std::wstring to_string(const TextReadMethod& value)
{
    switch (value) {
    case TextReadMethod::normal: return L"normal";
    case TextReadMethod::read_continue: return L"read_continue";
    case TextReadMethod::read_skip: return L"read_skip";
    case TextReadMethod::normal_force: return L"normal_force";
    }
    CHECK(false);
    return L"undefined";
}

std::wstring to_string(const RollbackPointAutoAdd& value)
{
    switch (value) {
    case RollbackPointAutoAdd::none: return L"none";
    case RollbackPointAutoAdd::on_line_end: return L"on_line_end";
    case RollbackPointAutoAdd::on_blank_line: return L"on_blank_line";
    }
    CHECK(false);
    return L"undefined";
}

std::wstring to_string(const SaveTextMethod& value)
{
    switch (value) {
    case SaveTextMethod::remove_new_lines: return L"remove_new_lines";
    case SaveTextMethod::keep_new_lines: return L"keep_new_lines";
    }
    CHECK(false);
    return L"undefined";
}

std::wstring to_string(const VoicePlayMethod& value)
{
    switch (value) {
    case VoicePlayMethod::cut_after_text: return L"cut_after_text";
    case VoicePlayMethod::continue_after_text: return L"continue_after_text";
    case VoicePlayMethod::cut_on_new_voice: return L"cut_on_new_voice";
    }
    CHECK(false);
    return L"undefined";
}

std::wstring to_string(const TouchFilterRange& value)
{
    switch (value) {
    case TouchFilterRange::accept_all: return L"accept_all";
    case TouchFilterRange::accept_topmost_only: return L"accept_topmost_only";
    }
    CHECK(false);
    return L"undefined";
}

std::wstring to_string(const ImageQuality& value)
{
    switch (value) {
    case ImageQuality::as_is: return L"as_is";
    case ImageQuality::smooth: return L"smooth";
    }
    CHECK(false);
    return L"undefined";
}

std::wstring to_string(const TextAutoWaitMethod& value)
{
    switch (value) {
    case TextAutoWaitMethod::disabled: return L"disabled";
    case TextAutoWaitMethod::on_text_wait: return L"on_text_wait";
    case TextAutoWaitMethod::on_text_newline: return L"on_text_newline";
    }
    CHECK(false);
    return L"undefined";
}

SysVars::SysVars()
{
    screen = std::make_shared<Screenspace>(NType::screen, L"vn_screen", Screenspace::Properties{-1, true});
    screenSpaceStack.reset(ScreenspaceStack{
        std::make_shared<Screenspace>(NType::screenspace, L"vn_screenspace_main", Screenspace::Properties{-1, false})});
}

std::shared_ptr<Screenspace> SysVars::current_screenspace()
{
    const ScreenspaceStack& val = screenSpaceStack.getCurVal();
    CHECK(!val.empty());
    return val.empty() ? nullptr : val.back();
}

std::wstring SysVars::GetCurrentScreenspaceName()
{
    const std::shared_ptr<Screenspace> current = current_screenspace();
    return current ? current->getName() : std::wstring();
}

std::shared_ptr<NObj> SysVars::GetCurrentScreenspaceObj()
{
    // Text boxes come with the text objects; until then no screen space has one.
    return nullptr;
}

const SysVars::MacroRes::Res* SysVars::MacroRes::find(const std::wstring& key) const
{
    const auto it = std::find_if(el.begin(), el.end(), [&](const auto& entry) { return entry.first == key; });
    return it == el.end() ? nullptr : &it->second;
}

void SysVars::MacroRes::set(const std::wstring& key, Res res)
{
    for (auto& entry : el) {
        if (entry.first == key) {
            entry.second = std::move(res);
            return;
        }
    }
    el.emplace_back(key, std::move(res));
}

}  // namespace zav
