#include "Code/81.Components/Buffers/TextPicture.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <glm/common.hpp>
#include <glm/vec4.hpp>

#include "Code/80.Obj/Text/Face/NFace.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/88.Managers/RenderMgr/BlendMode.h"
#include "Code/88.Managers/RenderMgr/RenderBuffer.h"
#include "Code/88.Managers/RenderMgr/RenderMgr.h"
#include "Code/90.Utility/Matrix.h"
#include "Platform/Gfx/Framebuffer.h"
#include "Platform/Gfx/Renderer.h"

namespace zav {

namespace {

bool PictureRegionsTouch(const CoreMath::Range2Di& a, const CoreMath::Range2Di& b)
{
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
}

bool PictureRegionsOverlap(const CoreMath::Range2Di& a, const CoreMath::Range2Di& b)
{
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

bool PictureRegionEmpty(const CoreMath::Range2Di& region)
{
    return region.sizeX() <= 0 || region.sizeY() <= 0;
}

// The alpha a letter is drawn at, read fade included.
float PictureLetterAlpha(const CTextboxBuffer::Letter& letter)
{
    return letter.face ? letter.face->PassAlpha(letter.alpha) : 0.0f;
}

}  // namespace

TextPicture::TextPicture() = default;
TextPicture::~TextPicture() = default;

bool TextPicture::Reserve(const Area& area)
{
    _reserved = area;
    CoreMath::Vector2i size = area.size;
    if (_settled) {
        const CoreMath::Vector2i held = _target_size;
        if (held.x() >= size.x() && held.y() >= size.y())
            return true;
        // Grown on both sides, so texts of changing sizes do not each make a target.
        size = {std::max(size.x(), held.x()), std::max(size.y(), held.y())};
    }
    _fading.reset();
    _settled.reset();
    _valid = false;
    _shown = false;
    _settled = RenderBuffer::Create(L"NTextbox::DrawWholeText", size, false);
    _target_size = _settled ? size : CoreMath::Vector2i(0, 0);
    return _settled != nullptr;
}

TextPicture::Region TextPicture::BoundsOf(NFace* face, bool shadow_pass) const
{
    if (!face)
        return {};
    const glm::mat4 matrix = CoreMath::Matrix4::translation(_area.origin);
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    bool any = false;
    for (const bool outline : {false, true}) {
        if (outline && !shadow_pass)
            continue;
        const std::optional<glm::mat4> quad = face->PassQuad(matrix, outline);
        if (!quad)
            continue;
        for (const glm::vec4 corner : {glm::vec4(0, 0, 0, 1), glm::vec4(1, 0, 0, 1), glm::vec4(0, 1, 0, 1),
                                       glm::vec4(1, 1, 0, 1)}) {
            const glm::vec4 at = *quad * corner;
            left = any ? std::min(left, at.x) : at.x;
            right = any ? std::max(right, at.x) : at.x;
            top = any ? std::min(top, at.y) : at.y;
            bottom = any ? std::max(bottom, at.y) : at.y;
            any = true;
        }
    }
    if (!any || !std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) || !std::isfinite(bottom))
        return {};
    // A pixel more on each side, for rounding and smoothed edges.
    const CoreMath::Vector2i size = _area.size;
    const auto edge = [](float value, int32_t high) {
        return static_cast<int32_t>(std::clamp(value, -1.0f, static_cast<float>(high) + 1.0f));
    };
    Region region({std::max(edge(std::floor(left), size.x()) - 1, 0), std::max(edge(std::floor(top), size.y()) - 1, 0)},
                  {std::min(edge(std::ceil(right), size.x()) + 1, size.x()),
                   std::min(edge(std::ceil(bottom), size.y()) + 1, size.y())});
    return PictureRegionEmpty(region) ? Region() : region;
}

std::vector<TextPicture::Region> TextPicture::RegionsOf(std::span<const size_t> letters) const
{
    std::vector<Region> regions;
    for (const size_t letter : letters) {
        const Region& bounds = _bounds[letter];
        if (PictureRegionEmpty(bounds))
            continue;
        if (!regions.empty() && PictureRegionsTouch(regions.back(), bounds)) {
            Region& last = regions.back();
            last = Region(glm::min(last.min, bounds.min), glm::max(last.max, bounds.max));
        } else {
            regions.push_back(bounds);
        }
    }
    return regions;
}

void TextPicture::Redraw(RenderBuffer& target, NTextbox& box, const std::vector<Region>& regions,
                         std::span<const CTextboxBuffer::Letter> letters) const
{
    if (regions.empty())
        return;
    // The area's own projection and viewport, as a target of its size would have them: the same
    // arithmetic puts the glyphs on the same pixels.
    const glm::mat4 matrix =
        RenderBuffer::CalcPixelProjection(_area.size) * CoreMath::Matrix4::translation(_area.origin);
    const int32_t height = _area.size.y();
    std::vector<CTextboxBuffer::Letter> reaching;
    target.GetFramebuffer().setViewport(CoreMath::Range2Di({0, 0}, {_area.size.x(), height}));
    target.Bind();
    Gfx::Renderer::enable(Gfx::Renderer::Feature::ScissorTest);
    for (const Region& region : regions) {
        // GL counts rows from the bottom.
        Gfx::Renderer::setScissor(CoreMath::Range2Di({region.min.x, height - region.max.y},
                                                      {region.max.x, height - region.min.y}));
        target.Clear(_area.clear);
        reaching.clear();
        for (size_t i = 0; i < letters.size(); ++i)
            if (PictureRegionsOverlap(_bounds[i], region))
                reaching.push_back(letters[i]);
        if (reaching.empty())
            continue;
        CRenderMgr::ApplyBlendMode(BlendMode::BlendNone());
        CTextboxBuffer::ApplyDepthMode(box);
        if (_shadow_pass)
            CTextboxBuffer::DrawLetters(box, matrix, reaching, true);
        CTextboxBuffer::DrawLetters(box, matrix, reaching, false);
    }
    Gfx::Renderer::disable(Gfx::Renderer::Feature::ScissorTest);
}

bool TextPicture::Update(NTextbox& box, const CTextboxBuffer::Letters& letters)
{
    if (!_settled)
        return false;
    const std::span<const CTextboxBuffer::Letter> shown(letters.shown);
    // The kept target takes the letters at full alpha: they stay as they are while the flow goes on.
    size_t settled = 0;
    while (settled < shown.size() && shown[settled].alpha == letters.full_alpha)
        ++settled;
    std::vector<float> wanted(letters.faces.size(), 0.0f);
    for (size_t i = 0; i < settled; ++i)
        wanted[i] = PictureLetterAlpha(shown[i]);

    const CoreMath::Vector2i size = _target_size;
    const bool fresh = !_valid || !(_area == _reserved) || _shadow_pass != letters.shadow_pass ||
                       _faces != letters.faces;
    if (fresh) {
        _area = _reserved;
        _shadow_pass = letters.shadow_pass;
        _faces = letters.faces;
        _bounds.clear();
        _bounds.reserve(_faces.size());
        for (NFace* face : _faces)
            _bounds.push_back(BoundsOf(face, _shadow_pass));
        _valid = true;
        // All of it: a reused target's rows beyond the area are what smoothing at its edges reads.
        _settled->Clear(_area.clear);
        Redraw(*_settled, box, {Region({0, 0}, {_area.size.x(), _area.size.y()})}, shown.first(settled));
    } else {
        std::vector<size_t> changed;
        for (size_t i = 0; i < wanted.size(); ++i)
            if (wanted[i] != _drawn[i])
                changed.push_back(i);
        Redraw(*_settled, box, RegionsOf(changed), shown.first(settled));
    }
    _drawn = std::move(wanted);
    _shown = true;
    _showing_fading = settled < shown.size();
    if (!_showing_fading)
        return true;

    if (_fading && _fading_size != size)
        _fading.reset();
    if (!_fading)
        _fading = RenderBuffer::Create(L"NTextbox::DrawWholeText fading", size, false);
    _fading_size = size;
    if (!_fading) {
        _showing_fading = false;
        return false;
    }
    _settled->GetFramebuffer().copyColorTo(_fading->GetFramebuffer(),
                                           CoreMath::Range2Di({0, 0}, {size.x(), size.y()}));
    std::vector<size_t> fading;
    for (size_t i = settled; i < shown.size(); ++i)
        fading.push_back(i);
    Redraw(*_fading, box, RegionsOf(fading), shown);
    return true;
}

Gfx::Texture2D* TextPicture::GetTexture() const
{
    if (!_shown)
        return nullptr;
    RenderBuffer* target = _showing_fading ? _fading.get() : _settled.get();
    return target ? &target->GetColourTexture() : nullptr;
}

}  // namespace zav
