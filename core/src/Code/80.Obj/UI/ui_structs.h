// The file names with which a touchable object shows its touch states and sounds them.
#pragma once

#include <optional>
#include <string>

#include <pugixml.hpp>

#include "Code/88.Managers/CommandMgr/CommandResult.h"

namespace zav {

struct ParseInfo;

struct UIBasicRes {
    std::wstring image_untouched;
    std::wstring image_touched;
    std::wstring image_clicked;
    std::wstring sound_touched;
    std::wstring sound_clicked;
    std::wstring image_highlighted;
    std::wstring image_disabled;

    bool operator==(const UIBasicRes&) const = default;

    // Appends the child "UIBasicRes" to node, one text attribute per name.
    static void SaveToData(pugi::xml_node node, const UIBasicRes& res);
    // The index-th child "UIBasicRes" of node (from 0; the backlog saves two); none when node has
    // no such child. A missing attribute reads as the empty name.
    static std::optional<UIBasicRes> LoadFromData(const pugi::xml_node& node, int index = 0);

    // A copy whose empty images follow the untouched one: touched from untouched, clicked from
    // touched, highlighted from clicked, disabled from untouched. Nothing without an untouched image;
    // the sounds never.
    static UIBasicRes FillDefaults(const UIBasicRes& res);
    // Asks for each file of the set not loaded yet, images (under "Images/") first, then the sounds
    // where the sound-effect command plays them (under "SFX/"). The first answer ends the requests:
    // the wait result while one loads, an error result when one cannot be had; none when all are
    // ready. ignoreTrans goes to the texture manager with each image.
    static std::optional<CommandResult> CommandTriggerFetchResources_IfNeeded(const UIBasicRes& res, bool ignoreTrans);
};

// The argument form of touchableRes and the backlog's button sets: untouched, touched and clicked
// images, then optionally touched sound, clicked sound, highlighted and disabled images, each with
// its "{{ }}" expressions evaluated; a missing one is empty. Then the files are requested as
// CommandTriggerFetchResources_IfNeeded does. A line of fewer than four tokens fails a check and
// leaves res as it was (no result).
std::optional<CommandResult> Handle_touchableRes(const ParseInfo& source, UIBasicRes& res);

}  // namespace zav
