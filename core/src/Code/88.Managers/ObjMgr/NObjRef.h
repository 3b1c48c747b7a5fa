// A cached reference to the object bearing a name, for code that follows one object frame after
// frame: while the object keeps its name and runs, a refresh compares one name and walks nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace zav {

class NObj;

enum class NObjRefResult : int32_t {
    none = 0,       // no name and nothing held
    lost = 1,       // no object bears the name; the reference is now empty
    updated = 2,    // now holds the object found, or dropped it for an empty name
    unchanged = 3,  // the held object still bears the name
};

class NObjRef {
public:
    NObjRefResult Refresh(const std::wstring& name);

    const std::shared_ptr<NObj>& Get() const { return _obj; }

    std::shared_ptr<NObj> _obj;
};

}  // namespace zav
