// A small state machine for another object, its parent: one script file holds a bookmark per state
// (a prefix followed by the state's name), and the loop keeps that script running as a parallel
// script with the parent's name as its custom id, at the bookmark of the current state. The script
// reads only while the loop is active: its screen space is the current one, and neither the loop
// nor its parent is paused.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <pugixml.hpp>

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/00/StateObj.h"

namespace zav {

class Parser;

class sStateLoop : public NState_Abstract {
public:
    // Playing, with tweens.
    sStateLoop();

    // Also the custom id of the loop's script and the first value its bookmarks receive.
    std::wstring parent_name;
    // As parallel_script takes it (relative to "Scripts/").
    std::wstring loop_cmd_filepath;
    std::wstring loop_cmd_bookmark_prefix;
    std::wstring state;
};

class NStateLoop : public StateObj<sStateLoop> {
public:
    explicit NStateLoop(const std::wstring& name);

    // The prefix and the state lose one level of enclosing quotes. Nothing starts before the first
    // fixed step in which the loop is active; the caller attaches the loop under its parent.
    static std::shared_ptr<NStateLoop> Create(const std::wstring& name, const std::wstring& parent_name,
                                              const std::wstring& filepath, const std::wstring& prefix,
                                              const std::wstring& state);

    // Whether the script file (as parallel_script takes it) holds the bookmark. Logs nothing.
    static bool ScriptHoldsBookmark(const std::wstring& filepath, const std::wstring& bookmark);

    // Moves the running script to the new state's bookmark and lets it read on. False, with the
    // state unchanged, while the loop is inactive or when the script has no such bookmark (logged).
    bool SetState(const std::wstring& state);
    const std::wstring& GetStateName() { return GetState().state; }

    void Update(double ms) override;
    // Starts the script when it is missing, and holds or resumes it with the loop.
    void Update_Fixed(double ms) override;

    // The base element plus "properties": the parent's name, the file, the prefix and the state.
    bool SaveObjToData(pugi::xml_node obj_node) override;
    // The script itself comes back with the saved parsers; the loop finds it by its custom id.
    static std::shared_ptr<NStateLoop> CreateFromData(const pugi::xml_node& obj_node);

protected:
    // Ending the loop in play mode ends its script; replacing the scene (a load) ends none, since
    // the load brings the script back.
    void OnDestroy(NDestroyCommands commands) override;

private:
    bool IsActive();
    std::shared_ptr<Parser> FindScript();

    // The start line handed over and not yet run: no second one is queued meanwhile.
    std::optional<int32_t> _pending_start;
};

}  // namespace zav
