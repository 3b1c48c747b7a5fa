// The base of every scene object: a name and a run state, each kept per script line so the editor can
// revert the scene, the object kind, and the once-per-frame guards of the object passes. The drivers
// walk the object's subtree through the node of its current state record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "Code/00.Core/LineTrackVar.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/00/NType.h"
#include "Code/88.Managers/ObjMgr/ObjNameIndex.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/89.Misc/XmlAttributes.h"
#include "Code/90.Utility/Check.h"

namespace zav {

class FrameSignature;

enum class NRunState : int32_t {
    running = 0,
    terminated = 1,           // ended outside play mode; a move back may erase it
    terminated_gameplay = 2,  // ended in play mode; final
    not_created = 3,          // read before the creation line
};

inline bool is_terminated_state(NRunState state)
{
    return state == NRunState::terminated || state == NRunState::terminated_gameplay;
}

// What one visit of an object pass runs: the object and its subtree, or the object alone (the
// object manager's work lists visit what has work below it).
enum class NPassScope : uint8_t { subtree = 0, own = 1 };

// Whether ending an object queues its destroy command. Replacing a whole scene ends the old objects
// without running theirs.
enum class NDestroyCommands : uint8_t { run = 0, skip = 1 };

class NObj {
public:
    NObj(NType type, const std::wstring& name);
    NObj(const NObj&) = delete;
    NObj& operator=(const NObj&) = delete;
    virtual ~NObj();

    virtual void Update_First() {}
    // Cuts the name and run-state histories back; overrides call it.
    virtual void Update(double ms);
    virtual void Update_Last() {}
    virtual void Update_Fixed(double /*ms*/) {}
    virtual void Draw(double /*ms*/) {}
    // Adds to the frame's signature what its drawing depends on beyond the drawing components the
    // signature reads itself (FrameSignature::AddObject): an object whose Draw keeps or advances
    // state of its own adds that state, so a frame at rest is still told from a changing one.
    virtual void AddDrawState(FrameSignature& /*signature*/) {}
    // True for a kind whose Draw is one quad through the sprite buffer under its transform: the
    // draw pass can then tell the quad's depth before drawing it.
    virtual bool DrawsOneSpriteQuad() const { return false; }
    // True for a kind that never draws itself (its children may): it has no place in the depth
    // order of what is drawn.
    virtual bool DrawsNothing() const { return false; }
    virtual void OnRunStateRunning() {}
    virtual void OnRunStateTerminated() {}
    virtual bool IsInSaveScreenshot();
    // Objects without a record of their own share one empty record.
    virtual NState_Abstract& GetAbstractState(NStateGetMethod method = NStateGetMethod::GET);

    // The latest name; cut back by Update.
    const std::wstring& getName() const;
    // Recorded at the current line: earlier lines keep the old name.
    void setName(const std::wstring& name) { _name.setCurVal(name); }
    NType getNType() const { return _nType; }
    // A kind change without history (the backlog makes its text box a sysBacklogTextbox).
    void setNType(NType type);
    // How many objects of the kind exist, ended ones included: a search for a kind with none has
    // nothing to find.
    static int32_t CountOfNType(NType type);

    void setRunState(NRunState state);
    // After a cut-back that erased entries, records the now current run state again.
    void RefreshRunState();
    NRunState GetRunState();
    // The line of creation; -1 after a failed check when the history is empty.
    int getCreatedLineNo() const;
    bool IsRunStateUnchanged() const { return _runState.getMap().size() < 2; }
    bool IsTerminatedOrEnding();

    bool IsSaveable();
    // False for an object a save cannot hold by its nature (a one-shot sound): a save leaves it and
    // its subtree out and goes on.
    virtual bool HasSaveForm() { return true; }

    // Fills the "obj" element the caller appended: "name", "nType", an empty "obj_properties" and the
    // current record's "components". Object classes call this first and, when it is true, append their
    // "properties". False means the object could not be written; the scene save then leaves it out.
    virtual bool SaveObjToData(pugi::xml_node obj_node);
    // Restores a freshly created object from its "obj" element: the saved kind replaces the object's
    // (so cg/bg and the text-box kinds come back), and each known component element replaces the
    // component of its type in the current record; unknown ones are logged and skipped. False for an
    // element that is not "obj" and when a component is not valid afterwards.
    static bool InitFromData(NObj& obj, const pugi::xml_node& obj_node);
    // A new object of the class, named as saved and restored by InitFromData; null after the failed
    // check for an empty element or one InitFromData refuses.
    template <typename T>
    static std::shared_ptr<T> NewFromData(const pugi::xml_node& obj_node)
    {
        return MadeFromData(obj_node, [](const std::wstring& name, const pugi::xml_node&) {
            return std::make_shared<T>(name);
        });
    }
    // The object make(name, properties) builds from the element's "name" and "properties", restored
    // as Restored does; null after the failed check for an empty element, which make never sees.
    template <typename Make>
    static auto MadeFromData(const pugi::xml_node& obj_node, Make&& make)
        -> decltype(make(std::wstring(), pugi::xml_node()))
    {
        if (!obj_node) {
            CHECK_FAILED("obj_node");
            return nullptr;
        }
        return Restored(make(NHelperXML::attributeText(obj_node, L"name"),
                             NHelperXML::childNamed(obj_node, L"properties")),
                        obj_node);
    }
    // The object a class made for its element, restored by InitFromData; null after the failed check
    // for no object, or (its component having said why) one InitFromData refuses.
    template <typename T>
    static std::shared_ptr<T> Restored(std::shared_ptr<T> obj, const pugi::xml_node& obj_node)
    {
        if (!obj) {
            CHECK_FAILED("obj");
            return nullptr;
        }
        // A component that cannot be read has said why; the object is left out by its caller.
        if (!InitFromData(*obj, obj_node))
            return nullptr;
        return obj;
    }

    // Runs the line as a temporary script named after the object, on behalf of the script that made
    // the object (its location's parser), without blocking it. Its messages name the line that made
    // the object, calling the object by the kind word ("timer").
    void RunLineFromCreator(const std::wstring& line, std::wstring_view kind);
    // "/scripts/start.txt:12 (the timer 'clock' made here)": the script line that made the object,
    // for the messages of the lines it runs later; empty when no script line made it.
    std::wstring MadeHere(std::wstring_view kind);

    // Ends the object and then its children; false when it or one of them cannot be ended.
    bool Destroy(NDestroyCommands commands = NDestroyCommands::run);

    void UpdateObj_First(NPassScope scope = NPassScope::subtree);
    void UpdateObj(double ms, NPassScope scope = NPassScope::subtree);
    void UpdateObj_Last(NPassScope scope = NPassScope::subtree);
    void UpdateObj_Fixed(double ms, NPassScope scope = NPassScope::subtree);

    // True for a kind with no pass step of its own beyond its record's components: while these have
    // nothing to do and nothing changes it, the object rests out of the passes.
    virtual bool CanRest() const { return false; }
    // Whether the passes have to visit the object: a kind that cannot rest, one changed within the
    // last steps, or a component with something to do.
    bool HasPassWork();
    // The object leaves the passes: its components stop relying on the passes (OnRest).
    void Rest();
    // A change to the object: the passes visit it (and what is below it) for the next steps.
    void Wake();
    // Visited by the passes as one with work or below one.
    bool IsWorkCovered() const { return _workCovered; }
    void DrawObj(double ms);

    // Test hook: while one lives, every destroy command handed to the parser manager is kept in it
    // too, in order. Recorders nest; the newest one records.
    class DestroyLineRecorder {
    public:
        DestroyLineRecorder();
        ~DestroyLineRecorder();
        DestroyLineRecorder(const DestroyLineRecorder&) = delete;
        DestroyLineRecorder& operator=(const DestroyLineRecorder&) = delete;

        // The lines recorded since the last call.
        std::vector<ParseHandler::ParseInfo> Take();

    private:
        friend class NObj;
        std::vector<ParseHandler::ParseInfo> _lines;
        DestroyLineRecorder* _previous = nullptr;
    };

    template <typename T>
    T& GetObjComponent()
    {
        return GetAbstractState(NStateGetMethod::GET).GetComponent<T>();
    }

    // Whether the last visit of each pass was the first of its frame; read by once-per-frame checks.
    bool _core_update_new_frame = true;
    bool _core_fixedupdate_new_frame = true;
    bool _core_render_new_frame = true;

    // Kept by the name index alone.
    ObjNameIndex::Entry _nameIndexEntry;
    // The work-list pass that last reached the object: a pass visits an object once.
    std::uint64_t _workPass = 0;

protected:
    // Destroy has just ended the object (its children are ended next). commands is skip when the
    // whole scene is being replaced: what the ending would start in the game must not start then.
    virtual void OnDestroy(NDestroyCommands /*commands*/) {}

    LineTrackVar<std::wstring> _name;
    NType _nType = NType::undefined;
    LineTrackVar<NRunState> _runState{NRunState::not_created};
    int32_t _core_fixedupdate_frame_id = -1;
    int32_t _core_update_delta_frame_id = -1;
    int32_t _core_render_frame_id = -1;

private:
    friend class ObjWorkList;

    // Steps a woken object is still visited for, whatever its components say.
    int8_t _wakeSteps = 2;
    // Visited by the work lists, as one of them or below one: a change needs no new list.
    bool _workCovered = false;
    bool _resting = false;

    template <typename Fn>
    void ForEachChild(Fn&& fn);
    // The end of every pass: the run state brought up to date, then, while running, the object's own
    // step and each child's pass.
    template <typename Own, typename Child>
    void RunPass(NPassScope scope, Own&& own, Child&& child);
    // Takes the pass's frame id; false, after the failed check whose text names the pass, when frame
    // checks are on and the object already ran in this frame.
    bool TakeFrameId(int32_t& last_id, int32_t frame_id, bool& new_frame, const wchar_t* check_text, int line,
                     const char* function);
};

}  // namespace zav
