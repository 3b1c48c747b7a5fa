// Where something was created: its screen space (name, stack index, creating parser) and the script
// position as text. Filled from the engine's current state when made.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "Code/81.Components/Component.h"

namespace zav {

class CLocation : public CComponent {
public:
    // The defaults, then SetToCurrent.
    CLocation();
    CLocation(const CLocation&) = default;
    CLocation& operator=(const CLocation&) = default;

    std::unique_ptr<CComponent> Clone() const override { return std::make_unique<CLocation>(*this); }
    // Follows the screen space on the stack while its creating parser lives.
    void Update_First() override;
    // What the first pass follows (the screen-space stack, the creating script) makes the object
    // manager walk everything when it changes.
    bool Rests() const override { return true; }
    void SaveToData(pugi::xml_node& components) const override;

    // A location read from a "CLocation" element; null after a failed check for another element.
    static std::unique_ptr<CLocation> CreateFromData(const pugi::xml_node& component_node);

    // Fills the members from the current state; what cannot be read keeps its value.
    void SetToCurrent();

    const std::wstring& GetScreenspaceName() const { return screenspace_name; }
    const std::wstring& GetCreatedAt() const { return created_at; }
    // The camera belongs to every screen space; anything else to the one it names.
    bool IsInCurrentScreenspace() const;

    // Same screen-space name and parser id; the index and the created-at text are not compared.
    bool operator==(const CLocation& other) const
    {
        return screenspace_name == other.screenspace_name && parser_unique_id == other.parser_unique_id;
    }

    std::wstring screenspace_name;
    // Position on the screen-space stack from the bottom; -1 when it is not on the stack.
    int32_t screenspace_index = -1;
    // The parser that created the screen space; -1 once it is gone or when never set.
    int32_t parser_unique_id = -1;
    // "path:line" of the script position, or "temp. " and the line text for a temporary line.
    std::wstring created_at;
};

}  // namespace zav
