// A full-screen layer with a script of its own; the objects created while it is current belong to it.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/00/StateObj.h"

namespace zav {

// The record kept per script line: the node and location, then CNonDestroyable, CTweenCtrl, CColour
// and CShaderCtrl, the fade action and the owned screen-space names.
class sScreenspace : public NState_Abstract {
public:
    enum class action : int32_t { none = 0, fadein = 1, fadein_running = 2, fadeout = 3 };

    sScreenspace();

    action _executing_action = action::none;
    // The screen-space names whose objects this screen space owns; holds its own name.
    std::set<std::wstring> _aliases;
};

class Screenspace : public StateObj<sScreenspace> {
public:
    struct Properties {
        int32_t source_parser_unique_id = -1;
        bool can_ignore_on_return_to_main = false;
    };

    Screenspace(NType kind, const std::wstring& name, Properties properties);

    // Runs the record and then the fade actions.
    void Update(double ms) override;
    // After the object's own fields, appends "properties" with the parser id, the ignore flag and the
    // current fade action.
    bool SaveObjToData(pugi::xml_node obj_node) override;
    // From an "obj" element; empty after a failed check. Only the screen-space kinds are accepted.
    static std::shared_ptr<Screenspace> CreateFromData(const pugi::xml_node& obj_node);

    // The unique id of the parser that started this screen space (its base parser); -1 for none.
    int32_t source_parser_unique_id = -1;
    // A return to the main script passes over this screen space.
    bool can_ignore_on_return_to_main = false;

private:
    // A colour tween runs, or an effect of that name is attached.
    bool IsFadeRunning(const wchar_t* fade_shader_name);
};

}  // namespace zav
