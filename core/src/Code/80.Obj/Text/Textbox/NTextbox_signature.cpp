/*
 * Feeds the frame signature with the state that the drawing of a text box depends on, so that a
 * change in it shows up there. The box's own settings and flow counters go in first, then its
 * faces, then the script and system state read while drawing, and last the wait icon and ruby
 * boxes as objects of their own. A box whose text is flowing or repeating is marked as changing
 * outright.
 */
#include <cstdint>
#include <memory>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/Sprite/Basic/NSprite.h"
#include "Code/80.Obj/Text/Face/NFace.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/81.Components/Transform.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/RenderMgr/FrameSignature.h"

namespace zav {

void NTextbox::AddDrawState(FrameSignature& signature)
{
    sTextbox& state = GetState();
    signature.Add(state.getCurFaceInfo().getFont() != nullptr);
    signature.Add(state.drawEnabled);
    signature.Add(state.getString());
    signature.Add(state.formatSettings.text_draw_method);

    // Each drawn frame of a flow moves it on, and a repeated text starts again by itself.
    if (getTextCurrentlyFlowing() || state.formatSettings.repeat_display)
        signature.MarkChanging();
    signature.Add(_restart_flow);
    signature.Add(_flowing);
    signature.Add(_flow_start_index);
    signature.Add(_flow_shown_count);
    // Just the length of the shown text goes in, not its characters.
    signature.Add(static_cast<std::uint64_t>(_displayed_text.size()));

    for (const sTextbox::Line& line : state.getNLines()) {
        for (const std::shared_ptr<NFace>& face : line) {
            // The address goes in before the null test, so an empty slot counts too, and swapping
            // a face for an equal one is noticed.
            signature.Add(static_cast<const void*>(face.get()));
            if (!face)
                continue;
            signature.Add(face->GetTransform().GetTransformWorld());
            signature.Add(face->ReadAlphaFactor());
            signature.Add(face->GetFaceBuffer().getFillColor().colour0);
            signature.Add(face->GetFaceBuffer().getFillColor().colour1);
        }
    }

    // Whether the wait icon shows, and whether the end of the text releases a waiting script, is
    // decided while drawing from the script's state.
    const Parser* top = CParserMgr::Exists() ? CParserMgr::GetInstance().TopMostParser() : nullptr;
    // Without a parser a fixed state and a null address go in, so the signature has the same
    // entries either way.
    signature.Add(static_cast<std::int32_t>(top ? top->getParserState() : ParserState::PARSE_CONT));
    signature.Add(static_cast<const void*>(top));
    if (CoreHelper::SysVars_Exists()) {
        SysVars& vars = CoreHelper::SysVars();
        signature.Add(vars.curUseTextboxName.getCurVal() == getName());
        signature.Add(static_cast<std::int32_t>(vars.sysTextReadMethod));
    }
    const CoreVariables& core = CoreHelper::CoreVars();
    signature.Add(core.gameplaymode.load());
    signature.Add(core.show_wait_icon_outside_gameplay);
    // Of the wait icons, the first slot alone is added.
    if (!state.waitIcons.empty() && state.waitIcons.front().icon)
        signature.AddObject(*state.waitIcons.front().icon);

    for (const auto& [index, ruby] : state.ruby) {
        signature.Add(index);
        if (ruby.ruby_textbox)
            signature.AddObject(*ruby.ruby_textbox);
    }
}

}  // namespace zav
