/*
 * Builds the key name tables, hands out key states and converts the pointer between window and
 * render pixels. The constructor fills the name tables, which are only read afterwards.
 * FillFrameData gives a screen space one idle record per name, and the state getters go through
 * CurFrameData, so even a query can create and fill that data. MapPosition serves both directions
 * of the conversion, and PublishMouseVars copies the pointer into the system variables.
 */
#include <SDL.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/MyAppAbstract.h"
#include "Code/00.Core/SysVars.h"
#include "Code/88.Managers/InputMgr/InputDeviceState.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/RenderMgr/Letterbox.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

// The mouse table, by number.
constexpr const wchar_t* kMouseKeyNames[] = {L"l.click", L"r.click", L"wheel.up", L"wheel.down", L"wheel.click"};

struct ImplKey {
    int32_t keycode;
    const wchar_t* name;
};

// The keyboard table: SDL key codes to engine names; "enter" and the digits have two codes each.
constexpr ImplKey kImplKeys[] = {
    {SDLK_RETURN, L"enter"}, {SDLK_KP_ENTER, L"enter"}, {SDLK_SPACE, L"space"}, {SDLK_BACKSPACE, L"backspace"},
    {SDLK_ESCAPE, L"esc"}, {SDLK_LCTRL, L"ctrl.l"}, {SDLK_RCTRL, L"ctrl.r"}, {SDLK_LSHIFT, L"shift.l"},
    {SDLK_RSHIFT, L"shift.r"}, {SDLK_SLASH, L"/"}, {SDLK_PLUS, L"+"}, {SDLK_MINUS, L"-"},
    {SDLK_KP_MULTIPLY, L"*"}, {SDLK_UP, L"up"}, {SDLK_DOWN, L"down"}, {SDLK_LEFT, L"left"},
    {SDLK_RIGHT, L"right"}, {SDLK_F1, L"f1"}, {SDLK_F2, L"f2"}, {SDLK_F3, L"f3"}, {SDLK_F4, L"f4"},
    {SDLK_F5, L"f5"}, {SDLK_F6, L"f6"}, {SDLK_F7, L"f7"}, {SDLK_F8, L"f8"}, {SDLK_F9, L"f9"},
    {SDLK_F10, L"f10"}, {SDLK_F11, L"f11"}, {SDLK_F12, L"f12"}, {SDLK_0, L"0"}, {SDLK_KP_0, L"0"},
    {SDLK_1, L"1"}, {SDLK_KP_1, L"1"}, {SDLK_2, L"2"}, {SDLK_KP_2, L"2"}, {SDLK_3, L"3"}, {SDLK_KP_3, L"3"},
    {SDLK_4, L"4"}, {SDLK_KP_4, L"4"}, {SDLK_5, L"5"}, {SDLK_KP_5, L"5"}, {SDLK_6, L"6"}, {SDLK_KP_6, L"6"},
    {SDLK_7, L"7"}, {SDLK_KP_7, L"7"}, {SDLK_8, L"8"}, {SDLK_KP_8, L"8"}, {SDLK_9, L"9"}, {SDLK_KP_9, L"9"},
};

}  // namespace

CInputMgr::CInputMgr() : _device(std::make_unique<CInputDeviceState>())
{
    for (int32_t number = 0; number < static_cast<int32_t>(std::size(kMouseKeyNames)); ++number)
        _mouse_key_names.emplace(number, kMouseKeyNames[number]);
    for (const auto& [number, name] : _mouse_key_names)
        _mouse_zavkeys.insert(name);
    for (const ImplKey& key : kImplKeys)
        _impl_key_names.emplace(key.keycode, key.name);
    // Letters: the lower-case codes are the characters themselves.
    for (wchar_t letter = L'a'; letter <= L'z'; ++letter)
        _impl_key_names.emplace(static_cast<int32_t>(letter), std::wstring(1, letter));
    // Inverts the finished table and so has to follow the letters; "enter" ends up with both of
    // its codes, which the device read checks.
    for (const auto& [keycode, name] : _impl_key_names)
        _zavkey_impl_codes[name].insert(keycode);
    // Every name has its raw record from the start: the raw-to-state pass advances only the keys
    // it finds there, and an event may arrive before the first frame opens.
    for (const auto& [name, keycodes] : _zavkey_impl_codes)
        _raw_key_states.emplace(name, RawKeyState{});
    for (const std::wstring& name : _mouse_zavkeys)
        _raw_key_states.emplace(name, RawKeyState{});
}

// Defined here, where CInputDeviceState is complete: the header only declares it, and the
// unique_ptr needs the full type to delete it.
CInputMgr::~CInputMgr() = default;

const std::wstring* CInputMgr::ImplKeyName(int32_t impl_keycode) const
{
    const auto iter = _impl_key_names.find(impl_keycode);
    return iter == _impl_key_names.end() ? nullptr : &iter->second;
}

const std::wstring* CInputMgr::MouseKeyName(int32_t number) const
{
    const auto iter = _mouse_key_names.find(number);
    return iter == _mouse_key_names.end() ? nullptr : &iter->second;
}

bool CInputMgr::IsZavKey(const std::wstring& key) const
{
    return _zavkey_impl_codes.count(key) != 0 || _mouse_zavkeys.count(key) != 0;
}

void CInputMgr::FillFrameData(FrameData& data) const
{
    // One entry is enough to count as filled; missing names are not added to such a map.
    if (!data.zavkey_states.empty())
        return;
    for (const auto& [name, keycodes] : _zavkey_impl_codes)
        data.zavkey_states.emplace(name, KeyStateInfo{});
    for (const std::wstring& name : _mouse_zavkeys)
        data.zavkey_states.emplace(name, KeyStateInfo{});
}

// StartFrame erases the data of spaces that left the stack, so the reference must not be kept
// across that call.
CInputMgr::FrameData& CInputMgr::CurFrameData()
{
    FrameData& data = _frame_datas.value();
    FillFrameData(data);
    return data;
}

CInputMgr::KeyStateInfo& CInputMgr::GetZavKeyStateInfo(const std::wstring& key)
{
    auto& states = CurFrameData().zavkey_states;
    const auto iter = states.find(key);
    if (iter != states.end())
        return iter->second;
    CHECK(iter != CurFrameData().zavkey_states.end());
    static KeyStateInfo idle;
    // One record serves every miss and is reset each time, so a caller's writes last only until
    // the next miss.
    idle = KeyStateInfo{};
    return idle;
}

// Hands out a copy, so marking it changed or consumed does not reach the frame data;
// GetZavKeyStateInfo gives the record itself.
std::optional<CInputMgr::KeyStateInfo> CInputMgr::GetZavKeyState(const std::wstring& key)
{
    const auto& states = CurFrameData().zavkey_states;
    const auto iter = states.find(key);
    if (iter == states.end())
        return std::nullopt;
    return iter->second;
}

bool CInputMgr::MapPosition(const CoreMath::Vector2f& in, bool to_render, CoreMath::Vector2f& out)
{
    const std::optional<Letterbox> box =
        CalcLetterbox(CoreHelper::App().getWindowSize(), CoreHelper::CoreVars().viewport_size);
    if (!box)
        return false;
    const auto offset_x = static_cast<float>(box->offset_x);
    const auto offset_y = static_cast<float>(box->offset_y);
    // The offsets are in window pixels, so they come off before the division and go on after the
    // multiplication. With scale 0.5 and offsets 0 and 60, window (400, 360) is render (800, 600),
    // and the way back gives the same pair. Nothing is clamped: window (400, 30) gives a render y
    // of -60.
    if (to_render)
        out = {(in.x() - offset_x) / box->scale, (in.y() - offset_y) / box->scale};
    else
        out = {in.x() * box->scale + offset_x, in.y() * box->scale + offset_y};
    return true;
}

CoreMath::Vector2f CInputMgr::WindowToRenderPosition(const CoreMath::Vector2f& position) const
{
    // Starts as the input, because MapPosition does not write to it when there is no letterbox.
    CoreMath::Vector2f out = position;
    MapPosition(position, true, out);
    return out;
}

CoreMath::Vector2f CInputMgr::RenderToWindowPosition(const CoreMath::Vector2f& position) const
{
    CoreMath::Vector2f out = position;
    MapPosition(position, false, out);
    return out;
}

// Reads the position from the member, so the caller stores the new one first and passes only the
// delta.
void CInputMgr::PublishMouseVars(const CoreMath::Vector2f& delta)
{
    if (!CoreHelper::SysVars_Exists())
        return;
    auto& vars = CoreHelper::SysVars().user_vars.getCurValMod().el;
    // Replaces the whole variable at each call, so its range is set again along with the value.
    const auto publish = [&vars](const wchar_t* name, float value) {
        vars.insert_or_assign(name, VNVar(value, VNVarRange::SYSTEM_NON_MODIFIABLE));
    };
    publish(L"vn_mouse_x", _mouse_zav_position.x());
    publish(L"vn_mouse_y", _mouse_zav_position.y());
    publish(L"vn_mouse_delta_x", delta.x());
    publish(L"vn_mouse_delta_y", delta.y());
}

void CInputMgr::resetSystemVars()
{
    if (!CoreHelper::SysVars_Exists()) {
        CHECK(CoreHelper::SysVars_Exists());
        return;
    }
    // The pointer stays where it is, and zero deltas keep the republished position from counting
    // as a move.
    PublishMouseVars({0.0f, 0.0f});
}

}  // namespace zav
