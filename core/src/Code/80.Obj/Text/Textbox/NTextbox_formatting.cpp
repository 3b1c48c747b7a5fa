/*
 * Places ruby readings beside their base words and rebuilds a page from its text table.
 * CreateRubyTextboxes collects the faces of each word, lays the reading out in a box of its own at
 * half size, and lets RubyPlacement work out its position from both. The order matters, since the
 * reading's bounds exist only after its text is set. ReloadTableText gathers all its lines first
 * and then replaces the text in one step.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "Code/80.Obj/Text/Face/NFace.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/81.Components/Renderable.h"
#include "Code/88.Managers/CSVMgr/CSVMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/89.Misc/Helper.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/ResourceMgrs/FontMgr/Glyph.h"

namespace zav {

namespace {

// Where a reading stands over (beside) its base word, in the base box's coordinates.
CoreMath::Vector2f RubyPlacement(const std::vector<NFace*>& word, const RubyInfo& info, const sTextbox& reading,
                                 bool vertical, int32_t size, int32_t half)
{
    // The word must hold at least one face and no null pointers; CreateRubyTextboxes sees to both.
    NFace& first = *word.front();
    NFace& last = *word.back();
    const CoreMath::Vector2f pf = first.GetTransform().getZavPositionTLXY();
    const CoreMath::Vector2f pl = last.GetTransform().getZavPositionTLXY();
    const CoreMath::Vector2f bf = first.GetFaceBuffer().getBasePos();
    const CoreMath::Vector2f bl = last.GetFaceBuffer().getBasePos();
    const Glyph& glyph = last.GetFaceBuffer().getGlyph();
    const auto gw = static_cast<float>(glyph.textureRect.w);
    const auto gh = static_cast<float>(glyph.textureRect.h);
    const float rw = reading.getTextTightBounds().width();
    const float rh = reading.getTextTightBounds().height();
    const float w = -1.0f;
    const auto s = static_cast<float>(size);
    const auto h = static_cast<float>(half);

    float least_x = std::numeric_limits<float>::max();
    float least_y = std::numeric_limits<float>::max();
    for (NFace* face : word) {
        const CoreMath::Vector2f p = face->GetTransform().getZavPositionTLXY();
        least_x = std::min(least_x, p.x());
        least_y = std::min(least_y, p.y());
    }

    float x = 0.0f;
    float y = 0.0f;
    if (vertical) {
        // Centres the reading along the column: m runs from the top of the first glyph to the
        // bottom of the last. An absolute offset shifts this centre, but replaces the distance
        // across the column, which is then measured from the base position.
        const float m = gh + pl.y() - pf.y();
        y = m * 0.5f + pf.y() - rh * 0.5f;
        x = least_x - w + s + h;
        if (info.absolute_offset) {
            y += static_cast<float>(info.absolute_offset->start);
            x = static_cast<float>(info.absolute_offset->distance) + bf.x() - w + s + h;
        }
    } else if (bf.y() != bl.y()) {
        // The word is split over two lines: the reading goes over the second.
        x = 0.0f;
        y = pl.y() - 2.0f - h;
    } else {
        // With the first glyph at x 100 and a last one 28 wide at 130, the word's middle is 129,
        // so a reading 40 wide starts at 109. Its y is taken from the highest glyph: at 50 with a
        // half size of 16 it becomes 32.
        x = (gw + pl.x() - pf.x()) * 0.5f + pf.x() - rw * 0.5f;
        y = least_y - 2.0f - h;
        if (info.absolute_offset) {
            x += static_cast<float>(info.absolute_offset->start);
            y = static_cast<float>(info.absolute_offset->distance) + bf.y() - 2.0f - s - h;
        }
    }
    return {x, y};
}

}  // namespace

bool NTextbox::ReloadTableText()
{
    const std::vector<TableTextInfo> infos = GetState().formatSettings.table_text_infos;
    if (infos.empty())
        return true;
    std::wstring combined;
    for (const TableTextInfo& info : infos) {
        std::optional<std::wstring> line;
        if (CCSVMgr::Exists())
            line = CCSVMgr::GetInstance().get_line(NFilepath(info.filepath_from_zav_top), info.row_number, true);
        // Returns before SetText, so a missing line leaves the shown text untouched even when
        // earlier lines were fetched.
        if (!line)
            return false;
        std::wstring text = *line;
        // The order of these steps matters. A doubled backslash before n first becomes a backslash
        // and a line break, and the last step turns that pair into a literal backslash and n.
        // Carriage returns must be gone by then, or they could stand between the two.
        NHelper::replaceAll(text, L"\\n", L"\n");
        NHelper::replaceAll(text, L"\\c", L"");
        NHelper::replaceAll(text, L"\\w", L"");
        NHelper::replaceAll(text, L"\r", L"");
        NHelper::replaceAll(text, L"\\\n", L"\\n");
        combined += text;
    }
    return SetText(combined, false, GetState().formatSettings.cur_text_is_from_skippable_line);
}

void NTextbox::CreateRubyTextboxes(const std::vector<RubyInfo>& rubyInfos)
{
    if (rubyInfos.empty())
        return;
    // Null faces keep their slot, so an index in this list stays equal to the one the ruby records
    // use.
    std::vector<NFace*> faces;
    for (const sTextbox::Line& line : GetState().getNLines())
        for (const std::shared_ptr<NFace>& face : line)
            faces.push_back(face.get());

    for (const RubyInfo& info : rubyInfos) {
        std::vector<NFace*> word;
        // Both ends belong to the word: positions 3 to 4 give two faces. A negative start becomes
        // 0, and an end beyond the text is cut off.
        for (int32_t i = std::max(info.position.x(), 0); i <= info.position.y() && i < static_cast<int32_t>(faces.size());
             ++i)
            if (faces[static_cast<size_t>(i)])
                word.push_back(faces[static_cast<size_t>(i)]);
        if (word.empty())
            break;

        sTextbox& base = GetState();
        const int32_t size = base.getCurFaceInfo().getCharacterSize();
        const int32_t half = size / 2;
        // Each reading starts from the base box's look; a font of its own applies to it alone.
        auto box = std::make_shared<NTextbox>(NType::text, L"rubyTextbox", -1, -1);
        sTextbox& reading = box->GetState();
        reading.getCurFaceInfo() = base.getCurFaceInfo();
        reading.getCurFaceInfo().setCharacterSize(half);
        reading.formatSettings.textLineSize = half;
        reading.formatSettings.colour_skippable = base.formatSettings.colour_skippable;
        reading.formatSettings.textVertical = base.formatSettings.textVertical;
        const CRenderable* baseRenderable = base.TryGetComponent<CRenderable>();
        if (CRenderable* renderable = reading.TryGetComponent<CRenderable>(); renderable && baseRenderable)
            renderable->_camera_relationship = baseRenderable->_camera_relationship;
        if (!info.custom_font.empty() && !reading.loadFontFromFile(info.custom_font))
            break;
        // Laid out without flow, so that its tight bounds are ready for RubyPlacement. The font
        // and half size must be set before this, as the layout is made with them.
        box->SetText(info.ruby, false, base.formatSettings.cur_text_is_from_skippable_line);

        const CoreMath::Vector2f place =
            RubyPlacement(word, info, box->GetState(), base.formatSettings.textVertical, size, half);
        CTransform& transform = box->GetState().GetComponent<CTransform>();
        // Rounded down to whole units after lifting the reading by 2 more: a y of 32 ends up at
        // 30.
        transform.SetXY(std::floor(place.x()), std::floor(place.y() - 2.0f));
        transform.SetR(0.0f);
        box->RefreshLayout();
        // Makes the reading flow from its first letter when DrawRubyText first draws it with its
        // word; if the base text is not flowing, it is shown whole instead.
        box->RestartFlow();

        RubyInfo stored = info;
        stored.ruby_textbox = box;
        // Filed by the word's first index, so a later record with the same start replaces the
        // earlier one.
        GetState().ruby[info.position.x()] = std::move(stored);
    }
}

}  // namespace zav
