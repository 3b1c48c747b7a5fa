// The backlog: the history of displayed lines that the player can scroll back through.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "Code/00.Core/LineTrackVar.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"

namespace zav {

class NTextbox;

// A system object beside the tree ("vn_backlog"); it keeps no record history of its own.
class NBacklog : public NObj {
public:
    NBacklog();

    // Empties the backlog: its lines, voices, jump points, pending voice and scroll position.
    void Reset();
    // The save form: the object base's part only; lines and jump points are not saved.
    bool SaveObjToData(pugi::xml_node obj_node) override;
    // A fresh, empty backlog from the saved object; empty after a failed check.
    static std::shared_ptr<NBacklog> CreateFromData(const pugi::xml_node& obj_node);
    // The rollback point the next recorded line jumps back to; replaces any pending one.
    void SetJumpToInsert(const std::wstring& name) { _jump_to_insert = name; }
    const std::wstring& GetJumpToInsert() const { return _jump_to_insert; }
    // Unbinds the backlog's text box, then empties it as Reset does.
    void Clear();
    // The view's scroll position from 0 (first page) to 1 (newest line in view); 1 while hidden or unbound.
    float GetScrollFraction();
    // Scrolls the view by lines (negative: back in time); a hidden or empty backlog is shown at its
    // last line, and with closeAtEnd a scroll past the last line hides it. Needs a bound text box.
    void scrollBacklog(int32_t lines, bool closeAtEnd);
    // Records a shown text, as a new entry with newLine, else as an addition to the latest one; false
    // when the line is refused. Never bound to a text box yet, so nothing is recorded.
    bool pushNewLine(const std::wstring& text, bool newLine);
    // Refills the backlog's text box with the lines at the scroll position; nothing to fill yet.
    void RedrawView() {}
    // One voice or jump entry among the lines in view: its row in the view (-1 when there is none)
    // and its voice, or the rollback checkpoint it jumps to.
    struct VoiceInView {
        int32_t row = -1;
        BacklogVoiceInfo voice;
    };
    struct JumpInView {
        int32_t row = -1;
        std::wstring jump;
    };
    // The index-th voice or jump entry of the view (below 1 the first). The backlog keeps no view
    // yet, so there is never one.
    VoiceInView GetVoicesInView(int32_t index);
    JumpInView GetJumpsInView(int32_t index);
    // The text box the backlog shows its lines in, per script line; none until one is bound.
    std::shared_ptr<NTextbox> GetTargetTextbox() { return _target_textbox.getCurVal(); }

private:
    LineTrackVar<std::shared_ptr<NTextbox>> _target_textbox;
    std::wstring _jump_to_insert;
};

}  // namespace zav
