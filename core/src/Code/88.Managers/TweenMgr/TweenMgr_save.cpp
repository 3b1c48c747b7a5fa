/*
 * Saves the tween queue under a CTweenMgr node, each tween writing itself in queue order, and
 * rebuilds the queue from that node's element children in the same order.
 */
#include "Code/88.Managers/TweenMgr/TweenMgr.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

bool CTweenMgr::SaveToData(pugi::xml_node& parent)
{
    pugi::xml_node node = NHelperXML::appendChild(parent, L"CTweenMgr");
    for (const TweenInfo& tween : _queue)
        tween.SaveToData(node);
    return true;
}

bool CTweenMgr::CreateFromData(const pugi::xml_node& parent)
{
    const pugi::xml_node node = NHelperXML::childNamed(parent, L"CTweenMgr");
    if (!node) {
        CHECK(node);
        return false;
    }
    // Cleared only after the node is found, so a missing node leaves the queue untouched, while a
    // child that fails later leaves the tweens read before it.
    _queue.clear();
    for (const pugi::xml_node& child : node.children()) {
        if (child.type() != pugi::node_element)
            continue;
        const std::unique_ptr<TweenInfo> tween = TweenInfo::CreateFromData(child);
        if (!tween) {
            CHECK(tween);
            return false;
        }
        _queue.push_back(*tween);
    }
    return true;
}

}  // namespace zav
