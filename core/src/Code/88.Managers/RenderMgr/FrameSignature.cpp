/*
 * Flattens what the look of an object depends on into one list of 64-bit words, so that two frames
 * can be compared without drawing either. AddObject walks the components of the object's current
 * state through AddLook, and the typed Add overloads break each value down until it reaches the
 * single-word Add in the header. Words carry no labels, so the same parts must be added in the
 * same order for two lists to match. Head cuts off the words recorded before EndHead, so that part
 * can be compared by itself.
 */
#include "Code/88.Managers/RenderMgr/FrameSignature.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <functional>
#include <optional>

#include "Code/80.Obj/00/NObj.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Mask.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"

namespace zav {

namespace {

void AddTextureInfo(FrameSignature& signature, const std::optional<TextureInfo>& info)
{
    if (!info) {
        // The cast selects the texture overload, which writes one word for a null pointer and
        // stops; a missing image thus still leaves its mark in the list.
        signature.Add(static_cast<const Texture*>(nullptr));
        return;
    }
    signature.Add(info->texture.get());
    signature.Add(info->uv_rect);
    signature.Add(info->render_size);
}

void AddBlendMode(FrameSignature& signature, const BlendMode& mode)
{
    for (const uint32_t value : {mode.rgbSrcFactor, mode.rgbDstFactor, mode.rgbEquation, mode.alphaSrcFactor,
                                 mode.alphaDstFactor, mode.alphaEquation})
        signature.Add(static_cast<std::uint64_t>(value));
}

}  // namespace

// The bits are kept without rounding: 1.0f is stored as 0x3F800000, and a change in the last bit
// already counts as a difference.
void FrameSignature::Add(float value) { Add(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(value))); }

void FrameSignature::Add(double value) { Add(std::bit_cast<std::uint64_t>(value)); }

void FrameSignature::Add(std::wstring_view text)
{
    // The length too, so that two texts whose hashes meet still differ in most cases.
    Add(static_cast<std::uint64_t>(text.size()));
    // std::hash promises equal results for equal texts only within one run of the program, so
    // these words are for comparing in memory, not for saving.
    Add(static_cast<std::uint64_t>(std::hash<std::wstring_view>{}(text)));
}

void FrameSignature::Add(const glm::mat4& matrix)
{
    // glm indexes the column first. The order itself is free, but must stay the same for both
    // signatures being compared.
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row)
            Add(matrix[column][row]);
    }
}

void FrameSignature::Add(const CoreMath::Colour& colour)
{
    Add(colour.r);
    Add(colour.g);
    Add(colour.b);
    Add(colour.a);
}

void FrameSignature::Add(const CoreMath::Rect<float>& rect)
{
    Add(rect.x);
    Add(rect.y);
    Add(rect.w);
    Add(rect.h);
}

void FrameSignature::Add(const CoreMath::Vector2i& vector)
{
    Add(vector.x());
    Add(vector.y());
}

void FrameSignature::Add(const Texture* texture)
{
    // Without the cast this call would pick the same overload again and never end.
    Add(static_cast<const void*>(texture));
    if (!texture)
        return;
    // A picture can change while its texture keeps its address; the revision makes that visible.
    Add(static_cast<std::uint64_t>(texture->getRevision()));
    Add(texture->isSmooth());
}

void FrameSignature::AddObject(NObj& object) { AddLook(object, true); }

void FrameSignature::AddLook(NObj& object, bool with_mask)
{
    Add(static_cast<const void*>(&object));
    Add(static_cast<std::int32_t>(object.getNType()));
    NState_Abstract& state = object.GetAbstractState(NStateGetMethod::GET);
    // Another state record counts as a change even if its components hold equal values.
    Add(static_cast<const void*>(&state));

    // Components are optional, and a missing one adds no words.
    if (CTransform* transform = state.TryGetComponent<CTransform>())
        Add(transform->GetTransformWorld());
    if (const CColour* colour = state.TryGetComponent<CColour>())
        Add(colour->GetVal());
    if (const CRenderable* renderable = state.TryGetComponent<CRenderable>()) {
        Add(static_cast<std::int32_t>(renderable->getRenderType()));
        Add(static_cast<std::int32_t>(renderable->_camera_relationship));
        Add(renderable->IsRenderable());
        Add(renderable->GetTextureSmooth());
        AddBlendMode(*this, renderable->blendMode);
    }
    if (const CSpriteAnimationCtrl* animation = state.TryGetComponent<CSpriteAnimationCtrl>()) {
        AddTextureInfo(*this, animation->GetCurrentTextureInfo_Optional());
        // The frame and the blend into the next one, and an image transition with its rule image.
        const SpriteAnimationData& data = animation->GetData();
        Add(data.frame_idx);
        Add(data.transition_type);
        Add(data.invertedHor);
        Add(data.invertedVer);
        const ImageTransitionInfo& transition = animation->GetTransitionData();
        Add(transition._is_image_transition);
        Add(transition.alpha_texture.get());
        // Only while one blends does the time on the frame show; otherwise the next frame is the
        // current one and the frame time is not drawn.
        if (data.transition_type != 0 || transition._is_image_transition) {
            AddTextureInfo(*this, animation->GetNextTransitionTextureInfo_Optional());
            Add(animation->GetTransitionProgress());
            Add(data.frame_passed_ms);
        }
    }
    // The mask object is added with this flag off, so the recursion is one level deep and ends
    // even if two objects mask each other.
    if (with_mask) {
        if (const CMask* mask = state.TryGetComponent<CMask>()) {
            Add(mask->mask_name);
            Add(mask->apply_type);
            // Added even when null, so a mask whose object appears later changes the signature.
            Add(static_cast<const void*>(mask->_mask_obj.get()));
            if (mask->_mask_obj)
                AddLook(*mask->_mask_obj, false);
        }
    }
    if (const CShaderCtrl* shaders = state.TryGetComponent<CShaderCtrl>()) {
        const std::vector<NShader*> effects = shaders->GetActiveShaders();
        // The count goes in first, so switching on an effect shows even if that effect adds no
        // words of its own.
        Add(static_cast<std::uint64_t>(effects.size()));
        for (NShader* effect : effects)
            effect->AddDrawState(*this);
    }
    if (const CTweenCtrl* tweens = state.TryGetComponent<CTweenCtrl>())
        Add(tweens->IsTweening());
    object.AddDrawState(*this);
}

bool FrameSignature::operator==(const FrameSignature& other) const
{
    // The flags are tested first, which skips the word comparison for a changing frame. Such a
    // signature does not even equal itself.
    return !_changing && !other._changing && _words == other._words;
}

FrameSignature FrameSignature::Head() const
{
    FrameSignature head;
    // The smaller of the two lengths keeps the end iterator inside the list. With 10 words before
    // EndHead and 250 in total, the first 10 are copied; if EndHead was not called, the head is
    // empty.
    head._words.assign(_words.begin(), _words.begin() + static_cast<std::ptrdiff_t>(std::min(_head, _words.size())));
    head._head = head._words.size();
    // Takes the flag as it stood at EndHead: an object that marks the frame as changing afterwards
    // leaves the head comparable.
    head._changing = _head_changing;
    head._head_changing = _head_changing;
    return head;
}

}  // namespace zav
