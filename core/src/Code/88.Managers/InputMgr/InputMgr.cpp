#include "Code/88.Managers/InputMgr/InputMgr.h"

#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

// The mouse table; the keyboard names join them with the keyboard table.
constexpr const wchar_t* kMouseKeyNames[] = {L"l.click", L"r.click", L"wheel.up", L"wheel.down", L"wheel.click"};

}  // namespace

void CInputMgr::ResetAllKeyStates()
{
    for (auto& [name, info] : CurFrameData().zavkey_states) {
        info.state = KeyState::none;
        info.changed = true;
    }
}

void CInputMgr::EndFrame()
{
    _frame_started = false;
}

void CInputMgr::StartFrame()
{
    if (_frame_started) {
        CHECK(!_frame_started);
        return;
    }
    FrameData& data = CurFrameData();
    data.click_taken = false;
    data.wheel_delta = 0;
    for (auto& [name, info] : data.zavkey_states) {
        info.changed = false;
        info.consumed = false;
    }
    _frame_started = true;
}

void CInputMgr::ReleaseAllKeys()
{
    for (auto& [name, info] : CurFrameData().zavkey_states) {
        if (info.state == KeyState::down || info.state == KeyState::pressed_start || info.state == KeyState::pressed)
            info.state = KeyState::up;
        info.changed = true;
    }
}

CInputMgr::FrameData& CInputMgr::CurFrameData()
{
    if (_frame_data.zavkey_states.empty()) {
        for (const wchar_t* name : kMouseKeyNames)
            _frame_data.zavkey_states.emplace(name, KeyStateInfo{});
    }
    return _frame_data;
}

CInputMgr::KeyStateInfo& CInputMgr::GetZavKeyStateInfo(const std::wstring& key)
{
    auto& states = CurFrameData().zavkey_states;
    const auto iter = states.find(key);
    if (iter != states.end())
        return iter->second;
    CHECK(iter != CurFrameData().zavkey_states.end());
    static KeyStateInfo idle;
    idle = KeyStateInfo{};
    return idle;
}

}  // namespace zav
