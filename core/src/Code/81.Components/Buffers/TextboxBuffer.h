// The render buffer of a text box: updates the box's glyph faces, draws their shadows and then
// their fills, fades letters in while the text flows, tells the box when the last letter is fully
// out, and draws the debug outlines of the box and its glyphs. The box replaces it whenever its
// layout is rebuilt.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>

#include "Code/81.Components/Component.h"

namespace zav {

class NFace;
class NTextbox;
struct TextboxRenderInfo;
enum class CameraRelationship : int32_t;

class CTextboxBuffer : public CComponent {
public:
    // The outline of the box's area, sized once.
    class BoundingBoxBufferImpl {
    public:
        BoundingBoxBufferImpl(float width, float height) : _width(width), _height(height) {}
        // Spans (0, 0) to (width, height) in the box's own space.
        void Draw(const glm::mat4& world, CameraRelationship relationship) const;
        float GetWidth() const { return _width; }
        float GetHeight() const { return _height; }

    private:
        float _width;
        float _height;
    };

    // One letter of a draw: its face (null for a letter without one) and its alpha, above 0.
    struct Letter {
        NFace* face = nullptr;
        int32_t alpha = 0;
    };
    // The letters one draw shows, in order, up to the first whose time has not come.
    struct Letters {
        // Every letter's face, shown or not.
        std::vector<NFace*> faces;
        std::vector<Letter> shown;
        // The alpha of the last letter looked at: 0 when the flow stopped at one, -1 for none.
        int32_t last_alpha = -1;
        // The box alpha the letters end at.
        int32_t full_alpha = 255;
        // Shadows are drawn in a pass of their own, before the fills.
        bool shadow_pass = false;
    };

    CTextboxBuffer() = default;
    ~CTextboxBuffer() override;
    // Shares the bounding-box implementation.
    std::unique_ptr<CComponent> Clone() const override;

    // With the depth test unless the box is on the camera layer.
    void Render(NTextbox& textbox, const TextboxRenderInfo& info);
    void RenderTextbox(NTextbox& textbox, const TextboxRenderInfo& info);

    // The steps of RenderTextbox for callers that keep what they drew. Updates every face by the
    // draw's delta and gives the letters with their alphas; empty, with no face updated, when the
    // box has no lines or its alpha is below 1.
    static std::optional<Letters> PrepareLetters(NTextbox& textbox, const TextboxRenderInfo& info);
    // The depth test on unless the box is on the camera layer.
    static void ApplyDepthMode(NTextbox& textbox);
    // One pass over the letters: their shadows or their fills.
    static void DrawLetters(NTextbox& textbox, const glm::mat4& matrix, std::span<const Letter> letters, bool shadows);
    // The text counts as fully shown once a flow's last letter looked at is at full alpha.
    static void FinishLetters(NTextbox& textbox, const TextboxRenderInfo& info, const Letters& letters);
    // The letter's alpha (0 to 255) at elapsed_ms into the flow, fading in over strength letters'
    // time.
    static int32_t CalcAlphaLetter(int32_t letter_index, int32_t text_length, int32_t full_alpha,
                                   int32_t start_index, int32_t visible_count, int32_t elapsed_ms,
                                   int32_t strength, int32_t ms_per_letter);
    // Editor hosts with the wireframe display on only.
    void RenderBoundingBox(NTextbox& textbox);

    const std::shared_ptr<BoundingBoxBufferImpl>& GetBoundingBox() const { return _bounding_box; }

private:
    CTextboxBuffer(const CTextboxBuffer&) = default;

    std::shared_ptr<BoundingBoxBufferImpl> _bounding_box;
};

}  // namespace zav
