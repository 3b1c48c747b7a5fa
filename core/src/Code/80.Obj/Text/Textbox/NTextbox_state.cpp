/*
 * Updates a text box together with its wait icons and ruby boxes, which are not lasting children
 * of its node. Each one is attached as the last child, updated, and detached again before the
 * next. If attaching fails, the rest of the pass is given up.
 */
#include <memory>
#include <vector>

#include "Code/80.Obj/Sprite/Basic/NSprite.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/81.Components/Node.h"
#include "Code/90.Utility/Check.h"

namespace zav {

bool NTextbox::AttachChild(const std::shared_ptr<NObj>& child, const char* check)
{
    if (!GetState().GetComponent<CNode>().AddChild(child)) {
        CHECK_FAILED(check);
        return false;
    }
    return true;
}

void NTextbox::DetachChild(const std::shared_ptr<NObj>& child)
{
    CNode& node = GetState().GetComponent<CNode>();
    // Only the entry this pass appended.
    if (!node.GetChildren().empty() && node.GetChildren().back() == child)
        node.PopBackChild();
}

void NTextbox::Update(double ms)
{
    StateObj<sTextbox>::Update(ms);
    // Stays in force until the method returns, so it covers the attaching and detaching below.
    const NotifySuspension quiet(*this);

    // Copies: an update may change the record's lists.
    const std::vector<IconInfo> icons = GetState().waitIcons;
    // The copied entries share their sprites with the record, so the real icons are updated.
    for (const IconInfo& info : icons) {
        if (!info.icon)
            continue;
        if (!AttachChild(info.icon, "mynode.AddChild(info.icon)"))
            return;
        info.icon->UpdateObj(ms);
        DetachChild(info.icon);
    }

    const std::map<int32_t, RubyInfo> rubies = GetState().ruby;
    for (const auto& [index, rubyText] : rubies) {
        if (!rubyText.ruby_textbox)
            continue;
        const NotifySuspension quietRuby(*rubyText.ruby_textbox);
        if (!AttachChild(rubyText.ruby_textbox, "mynode.AddChild(rubyText.ruby_textbox)"))
            return;
        rubyText.ruby_textbox->UpdateObj(ms);
        DetachChild(rubyText.ruby_textbox);
    }
}

}  // namespace zav
