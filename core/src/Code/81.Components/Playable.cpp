/*
 * Keeps a stored play state and an outside player in step, in both directions. Update takes what
 * the source reports into the record of the current line, while SetPlayState sends a new state out
 * through the listener. Reads climb the parent links recursively, so a child below a playable
 * parent answers with that parent's state and its own stored one shows only when the chain ends at
 * itself.
 */
#include "Code/81.Components/Playable.h"

#include "Code/80.Obj/00/NObj.h"
#include "Code/81.Components/ComponentContainer.h"
#include "Code/81.Components/ComponentReaderRegistry.h"
#include "Code/81.Components/Node.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

const CPlayable* CPlayable::ParentPlayable() const
{
    if (!Is_InsideContainer())
        return nullptr;
    const CNode* node = GetContainer()->TryGetComponent<CNode>();
    NObj* parent = node ? node->GetParent() : nullptr;
    return parent ? parent->GetAbstractState(NStateGetMethod::GET).TryGetComponent<CPlayable>() : nullptr;
}

PlayState CPlayable::GetPlayState() const
{
    const CPlayable* parent = ParentPlayable();
    return parent ? parent->GetPlayState() : _state;
}

PlayState CPlayable::GetPreviousPlayState() const
{
    const CPlayable* parent = ParentPlayable();
    return parent ? parent->GetPreviousPlayState() : _previous_state;
}

void CPlayable::SetPlayState(PlayState state)
{
    // The source is asked first so that a stale stored state cannot swallow a request: with
    // playing stored, a source reporting paused and a request for playing, the early return is
    // passed over and the listener gets (playing, paused).
    if (_state_source)
        _state = _state_source();
    if (state == PlayState::playing && _state == PlayState::playing)
        return;
    _previous_state = _state;
    _state = state;
    if (_on_change)
        _on_change(_state, _previous_state);
}

void CPlayable::ResendIfSourceDiffers()
{
    if (_state_source && _on_change && _state_source() != _state)
        _on_change(_state, PlayState::unknown);
}

void CPlayable::Update(double /*ms*/)
{
    if (!_state_source)
        return;
    const PlayState report = _state_source();
    if (report == GetPlayState())
        return;
    NObj* owner = Is_InsideContainer() ? GetContainer()->GetOwnerObj() : nullptr;
    if (!owner) {
        CHECK(owner);
        return;
    }
    // Pushing may copy the record for this line; the copy's playable takes the state. `this` may
    // belong to the record that was copied from, so nothing below touches it.
    CPlayable* pushed = owner->GetAbstractState(NStateGetMethod::PUSH).TryGetComponent<CPlayable>();
    if (!pushed) {
        CHECK(pushed);
        return;
    }
    // SetPlayState asks the source again, so a report of playing that still holds is stored there
    // and returns without calling the listener.
    pushed->SetPlayState(report);
}

void CPlayable::OnOwnerRunning()
{
    if (_on_change)
        _on_change(_state, PlayState::unknown);
}

void CPlayable::OnOwnerTerminated()
{
    // The player is told paused while _state keeps, say, playing, which is what OnOwnerRunning
    // sends when the owner runs again.
    if (_on_change)
        _on_change(PlayState::paused, PlayState::unknown);
}

void CPlayable::SaveToData(pugi::xml_node& components) const
{
    pugi::xml_node node = NHelperXML::appendChild(components, L"CPlayable");
    NHelperXML::appendAttribute(node, L"_state", static_cast<int>(_state));
}

std::unique_ptr<CPlayable> CPlayable::CreateFromData(const pugi::xml_node& component_node)
{
    if (!CComponentReaderRegistry::IsElement(component_node, L"CPlayable"))
        return nullptr;

    auto playable = std::make_unique<CPlayable>(PlayState::not_started);
    // Set directly: a freshly read component has no listener to tell, and "previous" stays
    // not_started until the object reconnects its player.
    playable->_state = static_cast<PlayState>(NHelperXML::attributeInt(component_node, L"_state"));
    return playable;
}

}  // namespace zav
