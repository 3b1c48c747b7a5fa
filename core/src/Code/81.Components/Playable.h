// A play state (playing, paused, stopped …) that scripts, tweens and media share. A media object
// connects it to its player: the state source reports what the player really does, the change
// listener makes the player follow a new state. Readers see the state of the topmost ancestor
// reached through parents that all hold one.
#pragma once

#include <functional>
#include <memory>

#include <pugixml.hpp>

#include "Code/80.Obj/Media/PlayState.h"
#include "Code/81.Components/Component.h"

namespace zav {

class CPlayable : public CComponent {
public:
    using ChangeListener = std::function<void(PlayState new_state, PlayState previous_state)>;
    using StateSource = std::function<PlayState()>;

    explicit CPlayable(PlayState initial = PlayState::not_started) : _state(initial) {}
    CPlayable(const CPlayable&) = default;
    CPlayable& operator=(const CPlayable&) = default;

    // Copies both states and both callables; the copies share the callables' targets.
    std::unique_ptr<CComponent> Clone() const override { return std::make_unique<CPlayable>(*this); }
    // Follows the state source: a report that differs from the effective state is set on the
    // record of the current line.
    void Update(double ms) override;
    // Only a player reporting its state has anything to follow.
    bool Rests() const override { return !_state_source; }
    // Both tell the listener only; the stored states stay.
    void OnOwnerRunning() override;
    void OnOwnerTerminated() override;
    // "CPlayable" with the own state; the callables and the previous state are not saved.
    void SaveToData(pugi::xml_node& components) const override;

    // Null, after a failed check, for another element. A missing "_state" reads as unknown.
    static std::unique_ptr<CPlayable> CreateFromData(const pugi::xml_node& component_node);

    // The parent's effective state while the parent holds a playable, else the own state.
    PlayState GetPlayState() const;
    PlayState GetPreviousPlayState() const;
    PlayState GetOwnPlayState() const { return _state; }
    // Setting playing while already playing does nothing; any other call records the state and
    // tells the listener (new, previous).
    void SetPlayState(PlayState state);
    // After an editor revert: tells the listener the own recorded state when the source reports
    // another, so the player follows the restored record instead of the record following the player.
    void ResendIfSourceDiffers();

    void SetChangeListener(ChangeListener listener) { _on_change = std::move(listener); }
    void SetStateSource(StateSource source) { _state_source = std::move(source); }

    bool operator==(const CPlayable& other) const { return _state == other._state; }

private:
    // The playable of the owner's parent, while there is one.
    const CPlayable* ParentPlayable() const;

    PlayState _state;
    PlayState _previous_state = PlayState::not_started;
    ChangeListener _on_change;
    StateSource _state_source;
};

}  // namespace zav
