#include "Code/00.Core/Screenspace.h"

#include "Code/81.Components/NonDestroyable.h"

namespace zav {

sScreenspace::sScreenspace() { AddComponent<CNonDestroyable>(); }

Screenspace::Screenspace(NType kind, const std::wstring& name, Properties properties)
    : StateObj<sScreenspace>(kind, name),
      source_parser_unique_id(properties.source_parser_unique_id),
      can_ignore_on_return_to_main(properties.can_ignore_on_return_to_main)
{
    // No creation line: running at every script line.
    _runState.reset(NRunState::running);
    GetState(NStateGetMethod::CLEAR)._aliases.insert(name);
}

}  // namespace zav
