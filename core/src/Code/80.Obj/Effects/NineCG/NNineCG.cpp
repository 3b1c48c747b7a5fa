#include "Code/80.Obj/Effects/NineCG/NNineCG.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <fmt/xchar.h>

#include "Code/80.Obj/Media/PlayState.h"
#include "Code/81.Components/Buffers/SpriteBuffer/SpriteBuffer.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Mask.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/NineCG/Shader_NineCGImpl.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/Shader_00.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"
#include "Platform/Gfx/Context.h"

namespace zav {

namespace {

std::wstring SizeText(const CoreMath::Vector2i& size) { return fmt::format(L"({}, {})", size.x(), size.y()); }

}  // namespace

sNineCG::sNineCG()
{
    AddPictureComponents(1);
    AddComponent<CMask>();
}

NNineCG::NNineCG(const std::wstring& name) : StateObj<sNineCG>(NType::nine_cg, name) {}

NNineCG::~NNineCG() = default;

std::optional<CoreMath::Vector2i> NNineCG::TextureSize(const sNineCG& record)
{
    const CSpriteAnimationCtrl* animation = record.TryGetComponent<CSpriteAnimationCtrl>();
    const std::optional<TextureInfo> info =
        animation ? animation->GetCurrentTextureInfo_Optional() : std::nullopt;
    if (!info || !info->texture)
        return std::nullopt;
    return info->texture->getSize();
}

bool NNineCG::CutsFit(const CoreMath::Vector2i& cut_x, const CoreMath::Vector2i& cut_y,
                      const CoreMath::Vector2i* texture_size)
{
    bool fit = 0 < cut_x.x() && cut_x.x() < cut_x.y() && 0 < cut_y.x() && cut_y.x() < cut_y.y();
    if (fit && texture_size)
        fit = texture_size->x() >= cut_x.y() && texture_size->y() >= cut_y.y();
    if (!fit)
        ZAV_LOG_ERROR(L"invalid input");
    return fit;
}

std::shared_ptr<NNineCG> NNineCG::Create(const std::wstring& name, int32_t stretch_type, const std::wstring& image,
                                         const CoreMath::Vector2i& cut_x, const CoreMath::Vector2i& cut_y,
                                         const CoreMath::Vector2i& start_size)
{
    if (!CutsFit(cut_x, cut_y, nullptr))
        return nullptr;
    auto obj = std::make_shared<NNineCG>(name);
    sNineCG& record = obj->GetState();
    CSpriteAnimationCtrl& animation = record.GetComponent<CSpriteAnimationCtrl>();
    if (!animation.loadTextureFromFile(NHelper::RemoveQuotes(image)))
        return nullptr;
    const std::optional<CoreMath::Vector2i> texture = TextureSize(record);
    if (!texture || !CutsFit(cut_x, cut_y, &*texture))
        return nullptr;

    CoreMath::Vector2i size = start_size;
    if (size.x() < texture->x() || size.y() < texture->y()) {
        ZAV_LOG_WARNING(L"start_size: {} is less than texture_size: {}. will upscale to texture size", SizeText(size),
                        SizeText(*texture));
        size = {std::max(size.x(), texture->x()), std::max(size.y(), texture->y())};
    }
    // Whole repeats of the middle: the extra length becomes a multiple of it.
    if (stretch_type == 1) {
        const auto whole = [](int length, int texture_length, const CoreMath::Vector2i& cut) {
            const int middle = cut.y() - cut.x();
            const int rest = (length - texture_length) % middle;
            return rest == 0 ? length : length + middle - rest;
        };
        size = {whole(size.x(), texture->x(), cut_x), whole(size.y(), texture->y(), cut_y)};
    }
    record.stretch_type = stretch_type;
    record.start_size = size;
    record.cut_x = cut_x;
    record.cut_y = cut_y;
    animation.GetData().texture_render_size_override = size;
    record.GetComponent<CTransform>().SetBoundsCentered(size);
    obj->CreateShader();
    obj->Update(0.0);
    return obj;
}

bool NNineCG::CreateShader()
{
    if (!Gfx::Context::hasCurrent())
        return false;
    const sNineCG& record = GetState();
    const std::optional<CoreMath::Vector2i> texture = TextureSize(record);
    if (!texture)
        return false;
    const float w = static_cast<float>(texture->x());
    const float h = static_cast<float>(texture->y());
    const float sx = static_cast<float>(record.start_size.x());
    const float sy = static_cast<float>(record.start_size.y());
    const float ex = sx - w;
    const float ey = sy - h;
    const glm::vec2 cx(static_cast<float>(record.cut_x.x()), static_cast<float>(record.cut_x.y()));
    const glm::vec2 cy(static_cast<float>(record.cut_y.x()), static_cast<float>(record.cut_y.y()));

    auto program = std::make_shared<NShader_NineCGImpl>();
    program->setStretchType(record.stretch_type)
        .setOriginalTimesInExtended(std::round(ex / (cx.y - cx.x)) + 1.0f, std::round(ey / (cy.y - cy.x)) + 1.0f)
        .setCuts({cx.x / w, cx.y / w}, {1.0f - cy.y / h, 1.0f - cy.x / h})
        .setCutsInExtended({cx.x / sx, (cx.y + ex) / sx}, {1.0f - (cy.y + ey) / sy, 1.0f - cy.x / sy});
    _program = program;
    _shader = NShader::Create(L"NShader_NineCGImpl", program);
    return true;
}

void NNineCG::Draw(double /*ms*/)
{
    if (!Gfx::Context::hasCurrent())
        return;
    if (!_sprite_buffer)
        _sprite_buffer = std::make_shared<CSpriteBuffer>();
    if (!_shader && !CreateShader()) {
        CHECK_FAILED("_shader");
        return;
    }
    sNineCG& record = GetState();
    if (!_program->set_mask_variables(*this, record.start_size.x(), record.start_size.y(),
                                      record.GetComponent<CMask>()))
        return;
    _sprite_buffer->Draw(*this, {_shader.get()});
}

}  // namespace zav
