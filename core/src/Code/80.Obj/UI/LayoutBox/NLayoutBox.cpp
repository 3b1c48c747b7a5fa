#include "Code/80.Obj/UI/LayoutBox/NLayoutBox.h"

#include <cmath>
#include <vector>

#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/90.Utility/Matrix.h"

namespace zav {

sLayoutBox::sLayoutBox()
{
    AddComponent<CRenderable>();
    AddComponent<CTransform>();
    AddComponent<CColour>();
    AddComponent<CTweenCtrl>();
}

NLayoutBox::NLayoutBox(const std::wstring& name) : StateObj<sLayoutBox>(NType::layout_box, name) {}

std::shared_ptr<NLayoutBox> NLayoutBox::Create(const std::wstring& name, uint8_t direction,
                                               const CoreMath::Vector3f& position, const CoreMath::Vector2f& size,
                                               std::optional<int32_t> spacing)
{
    auto box = std::make_shared<NLayoutBox>(name);
    sLayoutBox& record = box->GetState();
    record.direction = direction;
    record.spacing = spacing;
    CTransform& transform = record.GetComponent<CTransform>();
    transform.SetBoundsCentered(size.x(), size.y());
    transform.SetCreateOriginXY(position.x(), position.y());
    transform.SetR(position.z());
    return box;
}

void NLayoutBox::Update(double ms)
{
    StateObj<sLayoutBox>::Update(ms);
    sLayoutBox& record = GetState();
    const CNode* node = record.TryGetComponent<CNode>();
    if (!node)
        return;
    const ChildList& children = node->GetChildren();
    const CoreMath::Vector3f bounds = record.GetComponent<CTransform>().GetBounds();
    const bool row = record.direction == 0;
    const float length = row ? bounds.x() : bounds.y();

    std::vector<int32_t> lengths;
    lengths.reserve(children.size());
    int32_t total = 0;
    for (const std::shared_ptr<NObj>& child : children) {
        const CTransform* transform =
            child ? child->GetAbstractState(NStateGetMethod::GET).TryGetComponent<CTransform>() : nullptr;
        const CoreMath::Vector3f size = transform ? transform->GetBounds() : CoreMath::Vector3f{};
        lengths.push_back(transform ? static_cast<int32_t>(row ? size.x() : size.y()) : 0);
        total += lengths.back();
    }
    const size_t count = children.size();
    const size_t gaps = count == 0 ? 0 : count - 1;
    float gap = 0.0f;
    if (record.spacing) {
        gap = static_cast<float>(*record.spacing);
        const float filled = static_cast<float>(gaps) * gap + static_cast<float>(total);
        if (filled >= length) {
            // Once per change, not per step: in play mode every error becomes a popup.
            const CoreMath::Vector2f reported{filled, length};
            if (_reported_overfull != reported)
                ZAV_LOG_ERROR(L"children length total: {} >= layoutbox length: {}", filled, length);
            _reported_overfull = reported;
            return;
        }
    } else if (count >= 2) {
        // Children longer than the box overlap evenly: the first at 0, the last ending at the end.
        gap = (length - static_cast<float>(total)) / static_cast<float>(gaps);
    }
    _reported_overfull.reset();

    int32_t t = 0;
    for (size_t i = 0; i < count; ++i) {
        const std::shared_ptr<NObj>& child = children[i];
        CTransform* transform =
            child ? child->GetAbstractState(NStateGetMethod::GET).TryGetComponent<CTransform>() : nullptr;
        if (!transform)
            continue;
        const float step = i == 0 ? 0.0f : static_cast<float>(lengths[i - 1]) + gap;
        const auto along = static_cast<int32_t>(static_cast<float>(t) + step);
        if (row)
            transform->SetXY(static_cast<float>(along), bounds.y() - transform->GetBounds().y());
        else
            transform->SetXY(0.0f, static_cast<float>(along));
        t = along;
    }
}

void NLayoutBox::Draw(double /*ms*/)
{
    if (!CRenderMgr::Exists() || !CCameraMgr::Exists())
        return;
    CTransform& transform = GetState().GetComponent<CTransform>();
    const CoreMath::Vector3f bounds = transform.GetBounds();
    const glm::mat4 matrix =
        CCameraMgr::GetInstance().GetTransformationProjectionMatrix(transform, CameraRelationship::on_camera) *
        CoreMath::Matrix4::scaling({bounds.x(), bounds.y(), 1.0f}) * CoreMath::Matrix4::translation({0.5f, 0.5f, 0.0f});
    CRenderMgr::GetInstance().RenderWireframe(matrix, CoreMath::Colour(255.0f, 0.0f, 0.0f, 255.0f), false);
}

}  // namespace zav
