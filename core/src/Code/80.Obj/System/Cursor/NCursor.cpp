#include "Code/80.Obj/System/Cursor/NCursor.h"

#include "Code/00.Core/Core.h"
#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/MyAppAbstract.h"
#include "Code/00.Core/SysVars.h"
#include "Code/81.Components/Buffers/SpriteBuffer/SpriteBuffer.h"
#include "Code/81.Components/Mask.h"
#include "Code/81.Components/NonDestroyable.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/InputMgr/InputMgr.h"
#include "Code/88.Managers/RenderMgr/FrameSignature.h"

namespace zav {

namespace {

// The shell, while a core runs with one.
CoreApp::MyAppAbstract* Shell()
{
    return CoreMgr::Exists() ? CoreMgr::GetInstance().GetApp() : nullptr;
}

CoreMath::Vector2f Pointer()
{
    return CInputMgr::Exists() ? CInputMgr::GetInstance()._mouse_zav_position : CoreMath::Vector2f{};
}

}  // namespace

sCursor::sCursor()
{
    AddComponent<CNonDestroyable>();
    AddComponent<CRenderable>()._camera_relationship = CameraRelationship::on_camera;
    AddComponent<CSpriteAnimationCtrl>();
    AddComponent<CTransform>();
    AddComponent<CTweenCtrl>();
    AddComponent<CMask>();
}

NCursor::NCursor() : StateObj<sCursor>(NType::sysMouseCursor, L"vn_mousecursor") {}

NCursor::~NCursor()
{
    if (CoreApp::MyAppAbstract* shell = Shell())
        shell->setCursorVisible(true);
}

std::shared_ptr<NCursor> NCursor::CreateSpriteBuffer()
{
    auto cursor = std::make_shared<NCursor>();
    cursor->_sprite_buffer = std::make_shared<CSpriteBuffer>();
    return cursor;
}

void NCursor::Update(double ms)
{
    StateObj<sCursor>::Update(ms);
    sCursor& record = GetState();
    CTransform& transform = record.GetComponent<CTransform>();
    const CoreMath::Vector2f m = Pointer();
    const CoreMath::Vector3f p = transform.GetCreateOriginPos();
    // A tween moves the cursor away from the pointer on purpose: that is neither rest nor motion.
    if (!record.GetComponent<CTweenCtrl>().IsTweening()) {
        if (m.x() == p.x() && m.y() == p.y() && p.z() == 0.0f) {
            const int32_t hideAfter =
                CoreHelper::SysVars_Exists() ? CoreHelper::SysVars().mouseCursorAutoHide_ms.getCurVal() : 0;
            if (hideAfter > 0 && _visible) {
                _idle_ms += ms;
                if (_idle_ms >= hideAfter)
                    _visible = false;
            }
        } else {
            _idle_ms = 0.0;
            _visible = true;
        }
    }
    transform.SetCreateOriginXY(m.x(), m.y());
}

void NCursor::Draw(double ms)
{
    sCursor& record = GetState();
    if (!record.GetComponent<CRenderable>().IsRenderable())
        return;
    const bool hasImage = record.GetComponent<CSpriteAnimationCtrl>().GetCurrentTextureInfo_Optional().has_value();
    if (CoreApp::MyAppAbstract* shell = Shell())
        shell->setCursorVisible(!hasImage && _visible);
    if (!hasImage || !_visible)
        return;
    const CoreMath::Vector2f m = Pointer();
    record.GetComponent<CTransform>().SetCreateOriginXY(m.x(), m.y());
    if (!_sprite_buffer)
        _sprite_buffer = std::make_shared<CSpriteBuffer>();
    _sprite_buffer->UpdateRenderState(*this, ms);
}

bool NCursor::DrawsImage()
{
    return GetRunState() == NRunState::running && _visible &&
           GetState().GetComponent<CSpriteAnimationCtrl>().GetCurrentTextureInfo_Optional().has_value();
}

void NCursor::AddDrawState(FrameSignature& signature)
{
    signature.Add(_visible);
    const CoreMath::Vector2f m = Pointer();
    signature.Add(m.x());
    signature.Add(m.y());
}

bool NCursor::loadTextureFromFile(const std::wstring& name)
{
    sCursor& record = GetState(NStateGetMethod::PUSH);
    CSpriteAnimationCtrl& animation = record.GetComponent<CSpriteAnimationCtrl>();
    if (name == L"none") {
        animation.ResetAnimationData(nullptr, CoreMath::Rect<float>(0.0f, 0.0f, 1.0f, 1.0f));
        return true;
    }
    if (!animation.loadTextureFromFile(name))
        return false;
    const TextureInfo info = animation.GetCurrentTextureInfo();
    CTransform& transform = record.GetComponent<CTransform>();
    transform.SetBoundsCentered(info.render_size);
    transform._create_origin = CoreMath::Vector3f{0.5f, 0.5f, 0.0f};
    return true;
}

void NCursor::SyncMousePosition()
{
    if (!CoreHelper::CoreVars().gameplaymode.load() || !CInputMgr::Exists())
        return;
    const CoreMath::Vector3f p = GetState().GetComponent<CTransform>().GetCreateOriginPos();
    const CoreMath::Vector2f window = CInputMgr::GetInstance().RenderToWindowPosition({p.x(), p.y()});
    if (CoreApp::MyAppAbstract* shell = Shell())
        shell->warpMouseInWindow({static_cast<int>(window.x()), static_cast<int>(window.y())});
}

}  // namespace zav
