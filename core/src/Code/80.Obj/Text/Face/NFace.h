// One displayed character of a text box: its face buffer (the glyph's look) and the read-colour
// transition that fades text already read. A face is its own state record, without a history, so
// that thousands of glyphs carry none; it never enters the object tree: the text box's lines hold
// it, and the text box's render buffer updates and draws it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <glm/mat4x4.hpp>
#include <pugixml.hpp>

#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/81.Components/Buffers/FaceBuffer.h"

namespace zav {

class CTransform;

class NFace : public NObj, public NState_Abstract {
public:
    struct ReadTransition {
        // 0 to 255: the alpha the glyph fades to.
        int32_t dest_alpha = 255;
        double transition_ms = 0.0;
        double time_passed_ms = 0.0;
    };

    // No character, the face buffer's defaults, a transform, no read transition.
    NFace();
    ~NFace() override;

    // Its components' update, the object's, then the read transition: dropped outside play mode,
    // advanced by ms (up to its end) once started.
    void Update(double ms) override;
    // The object passes, not the container's of the same names.
    using NObj::Update_First;
    using NObj::Update_Last;
    using NObj::Update_Fixed;
    // Faces are drawn by their text box's render buffer.
    void Draw(double /*ms*/) override {}
    // The face is its own record whatever is asked.
    NState_Abstract& GetAbstractState(NStateGetMethod /*method*/ = NStateGetMethod::GET) override { return *this; }
    NFace& Self(NStateGetMethod /*method*/ = NStateGetMethod::GET) { return *this; }

    // The object part, then "properties" with the character, font path, layout values, style and
    // colours, the outline offset and the read transition.
    bool SaveObjToData(pugi::xml_node obj_node) override;
    // Empty, after a failed check, for an empty node, a bad object part or a font that cannot be
    // loaded.
    static std::shared_ptr<NFace> CreateFromData(const pugi::xml_node& obj_node);

    // Kept unchanged when the face has one already; not started.
    void SetReadTransition(int32_t dest_alpha, double transition_ms);
    void StartReadTransition();
    // 1 at the start of the transition, falling linearly to dest_alpha / 255 at its end; 1 without
    // one. A 0 ms transition is at its end at once.
    float ReadAlphaFactor() const;
    const std::optional<ReadTransition>& GetReadTransition() const { return _read_transition; }
    bool IsReadTransitionStarted() const { return _started_read_transition; }

    // The passes, in the text box's state with its view-projection matrix and the letter's alpha
    // (0 to 255), scaled by the read transition once it runs.
    void RenderGlyph(NState_Abstract& textbox_state, const glm::mat4& matrix, int32_t alpha);
    void RenderOutline(NState_Abstract& textbox_state, const glm::mat4& matrix, int32_t alpha);
    // The glyph box, for the bounds display of editor hosts.
    void RenderBounds(NState_Abstract& textbox_state, const glm::mat4& matrix);
    // The unit square's matrix for a pass under the text's matrix; empty when it draws nothing.
    std::optional<glm::mat4> PassQuad(const glm::mat4& matrix, bool outline);

    CFaceBuffer& GetFaceBuffer() { return _face_buffer; }
    const CFaceBuffer& GetFaceBuffer() const { return _face_buffer; }
    // The face's place, rotation and scale inside its box.
    CTransform& GetTransform();
    // A letter alpha (0 to 255) as the passes draw it: scaled to 0 to 1 and by a running read fade.
    float PassAlpha(int32_t alpha) const;

private:
    // The caller's matrix with the face's world transform.
    glm::mat4 FaceMatrix(const glm::mat4& matrix);

    CFaceBuffer _face_buffer;
    std::optional<ReadTransition> _read_transition;
    bool _started_read_transition = false;
};

}  // namespace zav
