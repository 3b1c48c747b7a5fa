// The touch state of a scene object: once per update step it reads the left click and the owner's
// touch test, moves through untouched, touched, pressed, held and clicked up, calls the owner's
// callback of each state and, in gameplay mode, offers the state's command to the picking manager.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <pugixml.hpp>

#include "Code/81.Components/Component.h"

namespace zav {

// Which step drives a clickable: the mouse hovers, a touch goes through touched to pressed at once.
enum class TouchMode : uint8_t { mouse = 0, touch = 1 };

class CClickable : public CComponent {
public:
    enum class State : uint8_t { untouched = 0, touched = 1, pressed = 2, held = 3, clicked_up = 4 };

    struct Data {
        TouchMode touch_mode = TouchMode::mouse;
        State state = State::untouched;
        State state_prev = State::untouched;
        // Imposed on every step; input is ignored meanwhile.
        std::optional<State> state_forced;
        // Whether the pointer is on the owner's active area.
        std::function<bool()> touch_test;
        std::function<void()> on_untouched;
        std::function<void()> on_touched;
        std::function<void()> on_pressed;
        std::function<void()> on_held;
        std::function<void()> on_clicked_up;
        std::wstring on_touch_start_zav_command;
        std::wstring on_touch_exit_zav_command;
        std::wstring on_clicked_up_zav_command;
        // A press stays held while the pointer leaves the touch test.
        bool keep_pressed_outside = false;
        std::wstring screenspace_name;
        // The owner's drawn alpha must reach it (0 to 255).
        float touch_min_alpha = 255.0f;
        // The queued clicked-up command; no reaction until it has run.
        std::optional<int32_t> waiting_for_parse_info_id;
    };

    // The touch mode comes from the core variables' input type.
    CClickable();

    std::unique_ptr<CComponent> Clone() const override { return std::make_unique<CClickable>(*this); }
    // "CClickable" with the states, the commands, the alpha and a pending command's id.
    void SaveToData(pugi::xml_node& components) const override;
    void Update(double /*ms*/) override {}
    // The input step of the update step.
    bool UpdateInput() override;

    // Null, after a failed check, for another element. A state outside the five is refused with an
    // error: "state" and "state_prev" become untouched, "state_forced" stays unset.
    static std::unique_ptr<CClickable> CreateFromData(const pugi::xml_node& component_node);

    Data& GetData() { return _data; }
    const Data& GetData() const { return _data; }
    void SetTouchTest(std::function<bool()> test) { _data.touch_test = std::move(test); }
    void SetKeepPressedOutside(bool keep) { _data.keep_pressed_outside = keep; }
    void SetOnUntouched(std::function<void()> callback) { _data.on_untouched = std::move(callback); }
    void SetOnTouched(std::function<void()> callback) { _data.on_touched = std::move(callback); }
    void SetOnPressed(std::function<void()> callback) { _data.on_pressed = std::move(callback); }
    void SetOnHeld(std::function<void()> callback) { _data.on_held = std::move(callback); }
    void SetOnClickedUp(std::function<void()> callback) { _data.on_clicked_up = std::move(callback); }

    // Enters the state: its callback, then in gameplay mode a picking candidate with its command.
    // A repeated state other than held changes nothing.
    void UpdateState(const State& state);
    // Whether the clickable may react in this step: its screen space is current and not locked,
    // the owner is alive, opaque enough and its last clicked-up command has run.
    bool CanTouch();

private:
    // The mouse step, or with touch the touch step: the two state tables.
    void UpdatePointer(bool touch);
    // Offers the state's command (already chosen, maybe empty) to the picking manager.
    void OfferCandidate(const std::wstring& command, bool clicked_up);

    Data _data;
};

}  // namespace zav
