// A text box: a scene object that lays text out into glyph faces (text boxes, text objects, the
// backlog's box and ruby boxes share it), lets it flow in character by character and draws it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Code/80.Obj/00/StateObj.h"
#include "Code/80.Obj/Text/Textbox/sTextbox.h"
#include "Code/90.Utility/Vector.h"

namespace zav::Gfx {
class Texture2D;
}

namespace zav {

class CTextboxBuffer;
class TextPicture;
struct TextboxRenderInfo;

class NTextbox : public StateObj<sTextbox> {
public:
    // A width or height of 0 or less is unbounded (ruby boxes pass -1, -1).
    NTextbox(NType type, const std::wstring& name, int32_t width = 0, int32_t height = 0);
    ~NTextbox() override;

    // Lays the text out after the box's text (in place of it with clear); with flow it flows in from
    // where the shown text ends, without it shows at once. False when the text was refused (a new
    // flowing page nothing waited for, in play mode) or could not be laid out.
    bool PushText(const std::wstring& text, bool clear, bool flow, bool skippable);
    bool SetText(const std::wstring& text, bool flow, bool skippable) { return PushText(text, true, flow, skippable); }
    // Fetches the page's text-table lines again (in the table's selected column) and shows them;
    // false, with the text kept, when a line cannot be fetched.
    bool ReloadTableText();
    // Sizes the box to its text and moves the glyphs so the text starts at 0 across its direction.
    void RefreshLayout();

    // Re-places the lines for the alignment (0 left/top, 1 centre, 2 right/bottom) and moves the
    // first wait icon with the last glyph.
    void SetTextAlignment(int32_t alignment);
    // True while a flow is pending or running.
    bool getTextCurrentlyFlowing() const { return _restart_flow || _flowing; }
    // Shows the whole text and releases a script waiting for this box's text; the text's length.
    int32_t ClearWait();
    // The whole text flows again from its first character.
    void RestartFlow();
    // While text is skipped a drawn box's draw shows its text whole at once. This does it ahead of
    // that draw, so the script need not wait for a frame; nothing for a box that would not draw.
    void ShowSkippedText();
    // Without a history entry (the backlog switches it with its visibility).
    void SetDrawEnabled(bool enabled);
    // In play mode, gives every face the read fade of the settings; it starts with the next text.
    void SetReadTransitions();
    // Builds a child box for each ruby record of a laid-out text and files it under the index of
    // its base word.
    void CreateRubyTextboxes(const std::vector<RubyInfo>& rubyInfos);

    // Its wait icons and ruby boxes update as its children, for the update only.
    void Update(double ms) override;
    // One frame of the flow and the drawing.
    void Draw(double ms) override;
    // The text, its glyphs, the flow (a flowing text changes every frame), the wait icon with what
    // decides whether it shows, and the ruby boxes.
    void AddDrawState(FrameSignature& signature) override;
    // Empties curUseTextboxName when this is the box in use.
    void OnRunStateTerminated() override;
    // The whole-text picture is drawn again from the new record.
    void OnStatePushed() override;

    // The prefix of the text shown so far.
    const std::wstring& getDisplayedText() const { return _displayed_text; }
    // The texture the whole-text method shows while it is up to date; null when the next draw
    // must draw the text (after a push or a flowing frame).
    Gfx::Texture2D* GetWholeTextTexture() const;

    // The object node with the box's "properties": settings, text, wait icons, glyphs and ruby
    // records with their boxes. The backlog's box writes neither glyphs nor ruby.
    bool SaveObjToData(pugi::xml_node obj_node) override;
    // A box rebuilt from its "obj" node, its text shown whole; null when any part of it fails.
    static std::shared_ptr<NTextbox> CreateFromData(const pugi::xml_node& obj_node);

private:
    // Switches a box's push notification off for a scope, so that attaching its icons and ruby
    // boxes as children keeps its whole-text texture; restored on every path.
    class NotifySuspension {
    public:
        explicit NotifySuspension(NTextbox& box) : _box(box), _was(box._notifyPush) { box._notifyPush = false; }
        ~NotifySuspension() { _box._notifyPush = _was; }
        NotifySuspension(const NotifySuspension&) = delete;
        NotifySuspension& operator=(const NotifySuspension&) = delete;

    private:
        NTextbox& _box;
        bool _was;
    };

    // Hangs the object under this box's node for one pass; false (after the check) when refused.
    bool AttachChild(const std::shared_ptr<NObj>& child, const char* check);
    void DetachChild(const std::shared_ptr<NObj>& child);

    void AdvanceFlow(double ms);
    void DrawFinishedText(double ms);
    void DrawWholeText(TextboxRenderInfo info);
    void DrawWaitingForUserInputIcon(double ms);
    void DrawRubyText(double ms);
    // Brings the whole-text picture up to date when needed and draws it as one quad.
    void DrawThroughTexture(TextboxRenderInfo& info);
    // The box as errors name it: a ruby box by its base box too.
    std::wstring SurfaceName();

    bool _restart_flow = false;
    int32_t _flow_start_index = 0;
    int32_t _flow_shown_count = 0;
    double _flow_ms = 0.0;
    bool _flowing = false;
    std::wstring _displayed_text;
    double _repeat_wait_ms = 0.0;
    std::shared_ptr<CTextboxBuffer> _textbox_buffer;
    std::unique_ptr<TextPicture> _text_picture;
    // The picture shows the current record's whole text as the last draw left it.
    bool _whole_text_current = false;
    // The text's size last reported as beyond the graphics limit, so it is said once.
    CoreMath::Vector2i _oversize_reported{0, 0};
};

}  // namespace zav
