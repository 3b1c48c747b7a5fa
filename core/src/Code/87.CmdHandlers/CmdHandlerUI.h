// What the button, touch and button-text commands share: finding the buttons a line names.
#pragma once

#include <memory>
#include <string>

namespace zav {
class NButton;
}

namespace zav::CmdHandlers {

// The button of that name, its "{{ }}" expressions evaluated; null (the lookup logs another kind)
// when no button holds it.
std::shared_ptr<NButton> FindButton(const std::wstring& nameToken);

}  // namespace zav::CmdHandlers
