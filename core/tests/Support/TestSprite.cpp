#include "Support/TestSprite.h"

#include "Code/81.Components/Buffers/SquareColouredImpl.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Mask.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/ShaderCtrl.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/CameraMgr/CameraMgr.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/90.Utility/Matrix.h"

namespace zav::Testing {

sTestSprite::sTestSprite()
{
    AddComponent<CTransform>();
    AddComponent<CRenderable>();
    AddComponent<CColour>();
    AddComponent<CMask>();
    AddComponent<CSpriteAnimationCtrl>();
    AddComponent<CShaderCtrl>();
}

TestSprite::TestSprite(const std::wstring& name, NType type) : StateObj<sTestSprite>(type, name) {}

TestSprite::~TestSprite() = default;

void TestSprite::Draw(double /*ms*/)
{
    if (drawLog)
        drawLog->push_back(getName());
    if (onDraw)
        onDraw(*this);
    sTestSprite& state = GetState();
    CTransform& transform = state.GetComponent<CTransform>();
    CRenderable& renderable = state.GetComponent<CRenderable>();
    if (!_square)
        _square = std::make_unique<CSquareColouredImpl>();
    CRenderMgr::GetInstance().ApplyRenderableState(renderable);
    const CoreMath::Vector3f bounds = transform.GetBounds();
    const CColour* colour = state.TryGetComponent<CColour>();
    _square->Render(CCameraMgr::GetInstance().GetTransformationProjectionMatrix(
                        transform, renderable._camera_relationship) *
                        CoreMath::Matrix4::scaling({bounds.x(), bounds.y(), 1.0f}),
                    colour ? colour->GetVal() : CoreMath::Colour::White);
}

TestSprite& TestSprite::Place(float x, float y, float layer)
{
    GetState(NStateGetMethod::PUSH).GetComponent<CTransform>().SetXYR(x, y, layer);
    return *this;
}

TestSprite& TestSprite::Size(float w, float h)
{
    GetState(NStateGetMethod::PUSH).GetComponent<CTransform>().SetBounds(w, h, 0.0f);
    return *this;
}

TestSprite& TestSprite::Tint(const CoreMath::Colour& colour)
{
    GetState(NStateGetMethod::PUSH).GetComponent<CColour>().SetRaw(colour);
    return *this;
}

TestSprite& TestSprite::Camera(CameraRelationship relationship)
{
    GetState(NStateGetMethod::PUSH).GetComponent<CRenderable>()._camera_relationship = relationship;
    return *this;
}

TestSprite& TestSprite::RenderAs(RenderType type)
{
    GetState(NStateGetMethod::PUSH).GetComponent<CRenderable>()._render_type_raw = type;
    return *this;
}

TestSprite& TestSprite::Attach(const std::shared_ptr<NObj>& child)
{
    GetState(NStateGetMethod::PUSH).GetComponent<CNode>().AddChild(child);
    return *this;
}

}  // namespace zav::Testing
