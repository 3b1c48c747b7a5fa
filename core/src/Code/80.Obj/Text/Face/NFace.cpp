#include "Code/80.Obj/Text/Face/NFace.h"

#include <algorithm>

#include "Code/00.Core/CoreHelper.h"
#include "Code/81.Components/Transform.h"

namespace zav {

NFace::NFace() : NObj(NType::face, L"")
{
    AddComponent<CTransform>();
    SetOwnerObj(this);
}

NFace::~NFace() = default;

CTransform& NFace::GetTransform() { return GetComponent<CTransform>(); }

void NFace::Update(double ms)
{
    NState_Abstract::Update(ms);
    NObj::Update(ms);
    if (!CoreHelper::CoreVars().gameplaymode.load()) {
        // The editor shows every line as unread.
        _read_transition.reset();
        _started_read_transition = false;
        return;
    }
    if (_read_transition && _started_read_transition)
        _read_transition->time_passed_ms =
            std::min(_read_transition->transition_ms, _read_transition->time_passed_ms + ms);
}

void NFace::SetReadTransition(int32_t dest_alpha, double transition_ms)
{
    if (_read_transition)
        return;
    _read_transition = ReadTransition{dest_alpha, transition_ms, 0.0};
}

void NFace::StartReadTransition()
{
    if (_read_transition)
        _started_read_transition = true;
}

float NFace::ReadAlphaFactor() const
{
    if (!_read_transition)
        return 1.0f;
    const ReadTransition& fade = *_read_transition;
    // A transition of no length is over at once.
    const double t =
        fade.transition_ms > 0.0 ? std::min(1.0, fade.time_passed_ms / fade.transition_ms) : 1.0;
    const float span = static_cast<float>(fade.dest_alpha) - 255.0f;
    return (static_cast<float>(t) * span + 255.0f) / 255.0f;
}

glm::mat4 NFace::FaceMatrix(const glm::mat4& matrix) { return matrix * GetTransform().GetTransformWorld(); }

float NFace::PassAlpha(int32_t alpha) const
{
    float a = static_cast<float>(alpha) / 255.0f;
    if (_read_transition && _started_read_transition)
        a *= ReadAlphaFactor();
    return a;
}

void NFace::RenderGlyph(NState_Abstract& textbox_state, const glm::mat4& matrix, int32_t alpha)
{
    _face_buffer.Render(textbox_state, *this, FaceMatrix(matrix), PassAlpha(alpha));
}

void NFace::RenderOutline(NState_Abstract& textbox_state, const glm::mat4& matrix, int32_t alpha)
{
    _face_buffer.RenderOutline(textbox_state, *this, FaceMatrix(matrix), PassAlpha(alpha));
}

std::optional<glm::mat4> NFace::PassQuad(const glm::mat4& matrix, bool outline)
{
    return _face_buffer.PassQuad(FaceMatrix(matrix), outline);
}

void NFace::RenderBounds(NState_Abstract& /*textbox_state*/, const glm::mat4& matrix)
{
    _face_buffer.RenderGlyphBox(FaceMatrix(matrix));
}

}  // namespace zav
