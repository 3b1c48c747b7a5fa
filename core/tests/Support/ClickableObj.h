// A scene object that reacts to the pointer: its record holds a transform and a clickable, which
// belongs to the screen space current at its creation and whose touch test answers `hit`.
#pragma once

#include <string>

#include "Code/80.Obj/00/StateObj.h"
#include "Code/81.Components/Clickable/Clickable.h"
#include "Code/81.Components/Location.h"
#include "Code/81.Components/Transform.h"

namespace zav::Testing {

class sClickableObj : public NState_Abstract {
public:
    sClickableObj()
    {
        AddComponent<CTransform>();
        AddComponent<CClickable>();
    }
};

class ClickableObj : public StateObj<sClickableObj> {
public:
    explicit ClickableObj(const std::wstring& name) : StateObj<sClickableObj>(NType::cg, name)
    {
        CClickable& clickable = Clickable(NStateGetMethod::PUSH);
        clickable.SetTouchTest([this] { return hit; });
        clickable.GetData().screenspace_name = GetState().GetComponent<CLocation>().GetScreenspaceName();
    }

    CClickable& Clickable(NStateGetMethod method = NStateGetMethod::GET)
    {
        return GetState(method).GetComponent<CClickable>();
    }
    CClickable::Data& Data() { return Clickable().GetData(); }

    bool hit = false;
};

}  // namespace zav::Testing
