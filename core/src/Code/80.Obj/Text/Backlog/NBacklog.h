// The backlog: the history of the lines the reader was shown, laid out by its own text box into
// display lines, with the voice and rollback point of each line, shown a page at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "Code/00.Core/LineTrackVar.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/UI/ui_structs.h"

namespace zav {

class NTextbox;
enum class BtnTriggerType : uint8_t;

// A system object beside the tree ("vn_backlog"); it keeps no record history of its own and counts
// as running at every line.
class NBacklog : public NObj {
public:
    NBacklog();
    ~NBacklog() override;

    // ---- Recording ----

    // Records a shown text: as a new entry (new-page prefix and speaker first) with isNewLine, else
    // as a continuation of the last display line. Nothing is recorded outside play mode (the lines
    // are emptied), unbound or with recording off (true). False while the backlog is shown, when the
    // text box refuses the text, or when the line already had a voice or jump point (the text is
    // still recorded then, the second entry dropped).
    bool pushNewLine(const std::wstring& text, bool isNewLine);
    // The voice of the next recorded text; one already pending is replaced.
    void SetVoiceToInsert(const BacklogVoiceInfo& info);
    // The rollback point of the next recorded text while "backlog_jump_active" holds.
    void SetJumpToInsert(const std::wstring& name);
    // Empties the lines, voices and jump points with the pending ones; the binding and the view stay.
    void Reset();
    // Unbinds the backlog's text box, then empties it as Reset does (the editor's clear).
    void Clear();
    void SetAddLines(bool add) { _add_lines = add; }
    bool GetAddLines() const { return _add_lines; }

    // Empties the backlog outside play mode, binds the box named by "curBacklogUseTextboxName"
    // after a load, and releases a box that has ended.
    void Update(double ms) override;
    // The text box and the buttons draw themselves.
    void Draw(double /*ms*/) override {}

    // ---- Text box, view and buttons ----

    // Binds the box (it becomes a sysBacklogTextbox and is hidden) and sizes the view in rows of its
    // line size. False for a box with auto indent (nothing bound), without a font, or too small for
    // one row.
    bool init_with_textbox(const std::shared_ptr<NTextbox>& box);
    // Stores the set as the voice (type 1) or jump (type 2) resources and makes one button of the
    // type per row, one layer above the box, replacing buttons of the same name. False without a
    // bound box or when a row's button cannot be made; the earlier rows keep theirs.
    bool create_buttons(BtnTriggerType type, const UIBasicRes& resources);
    // Moves the view by lines (negative: back to older lines). A backward scroll of a hidden backlog
    // opens it on its last page; with closeAtEnd a forward scroll past the last line closes it and
    // lets the top-most script go on unless it waits for the reader or a choice.
    void scrollBacklog(int32_t lines, bool closeAtEnd);
    // 0 shows the first page, 1 the last; nothing while unbound.
    void ScrollToFraction(float fraction);
    // The view's place from 0 (first page) to 1 (last page); 1 while hidden or unbound.
    float GetScrollFraction();
    // Pushes the view a scroll built into the text box; nothing when no scroll is waiting.
    void RedrawView();
    // Shows or hides the backlog and its text box together.
    void SetShowing(bool show);

    // The k-th voice or jump entry (k from 0) among the lines in view: its row in the view, or -1
    // when there is none (also for a negative k).
    struct VoiceInView {
        int32_t row = -1;
        BacklogVoiceInfo voice;
    };
    struct JumpInView {
        int32_t row = -1;
        std::wstring jump;
    };
    VoiceInView GetVoicesInView(int32_t k);
    JumpInView GetJumpsInView(int32_t k);

    // The text box the backlog shows its lines in, per script line; none until one is bound.
    std::shared_ptr<NTextbox> GetTargetTextbox() { return _target_textbox.getCurVal(); }

    // ---- Save ----

    // The object, then "properties" with the voice and then the jump button resources, and the
    // history: display lines, voices, jump points and the pending voice and jump point.
    bool SaveObjToData(pugi::xml_node obj_node) override;
    // An unbound backlog with the saved button resources and history; null after a failed check.
    static std::shared_ptr<NBacklog> CreateFromData(const pugi::xml_node& obj_node);
    // Loaded from a document that held its history, which then already has the text on screen.
    bool HasSavedHistory() const { return _has_saved_history; }

    // ---- Read access ----

    const std::vector<std::wstring>& GetLines() const { return _lines; }
    int32_t GetScrollLine() const { return _scroll_line; }
    int32_t GetRowsInView() const { return _max_lines_to_display_in_view; }
    const std::map<int32_t, BacklogVoiceInfo>& GetVoiceInfos() const { return _voice_infos; }
    const std::map<int32_t, std::wstring>& GetJumpPoints() const { return _jump_points; }
    const std::optional<BacklogVoiceInfo>& GetVoiceToInsert() const { return _voice_to_insert; }
    bool HasJumpToInsert() const { return _jump_to_insert.has_value(); }
    const std::optional<std::wstring>& GetJumpToInsert() const { return _jump_to_insert; }
    // Puts back a pending jump point read earlier, or none.
    void RestoreJumpToInsert(std::optional<std::wstring> jump) { _jump_to_insert = std::move(jump); }
    const UIBasicRes& GetVoiceRes() const { return _voice_res; }
    const UIBasicRes& GetJumpRes() const { return _jump_res; }

private:
    // Lays text out through the text box after the last display line and stores the result as
    // display lines; false when the box refused it.
    bool AppendText(const std::wstring& text);
    // 0 while there are fewer than two lines.
    int32_t LastLineIndex() const;
    int32_t FirstLineInView() const;

    UIBasicRes _voice_res;
    UIBasicRes _jump_res;
    bool _add_lines = true;
    std::vector<std::wstring> _lines;
    LineTrackVar<std::shared_ptr<NTextbox>> _target_textbox;
    int32_t _scroll_line = -1;
    // -1 until a box is bound.
    int32_t _max_lines_to_display_in_view = -1;
    std::map<int32_t, BacklogVoiceInfo> _voice_infos;
    std::optional<BacklogVoiceInfo> _voice_to_insert;
    std::map<int32_t, std::wstring> _jump_points;
    std::optional<std::wstring> _jump_to_insert;
    // Built by a scroll, pushed into the box by the next redraw.
    std::wstring _view_text;
    bool _has_saved_history = false;
};

}  // namespace zav
