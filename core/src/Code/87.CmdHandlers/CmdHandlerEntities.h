// What the object commands share: the way a command creates a scene object and puts it in place of
// an older one of the same name, and the ending of every object that clear and fadeout use.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Code/80.Obj/00/NType.h"
#include "Code/88.Managers/CommandMgr/CommandResult.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"

namespace zav {
class NObj;
}

namespace zav::CmdHandlers {

// One creating command after its token checks, its evaluated name and images.
struct ObjCreation {
    NType type = NType::undefined;
    std::wstring name;
    // Fetched before anything else; the command waits (19) until each can be used.
    std::vector<std::wstring> images;
    // Null when the object cannot be made (it has logged why).
    std::function<std::shared_ptr<NObj>()> create;
    // Places the new object in its current record; may be empty.
    std::function<void(NObj&)> fill;
    // Objects that make their render buffer at their first draw are drawn once before they are added.
    bool drawOnce = false;
    CommandResult createFailure = CommandResult::failure_error_handled;
};

// Images, lookup among the creation's type, making, filling, drawing, then ReplaceAndAdd. Nothing
// changes before every image is ready and the name is free or held by the same kind.
CommandResult CreateObject(const ObjCreation& creation);

// The new object (null gives 12) takes the place of the older one: its name is checked first so
// that a name the scene refuses leaves the older object where it is, then the older one ends and
// the new one is added.
CommandResult ReplaceAndAdd(const std::shared_ptr<NObj>& older, const std::shared_ptr<NObj>& created);

// The placement every image-like object gets at creation: camera relationship, script point,
// layer, and alpha 0 for the hidden ("0") variant or 255.
void PlaceCreated(NObj& obj, int32_t cameraRelationship, float x, float y, float layer, bool hidden);
// PlaceCreated with x, y and the layer from the three tokens from `first` on, rounded down, hidden
// for a command word ending in '0'.
void PlaceFromTokens(NObj& obj, const std::vector<std::wstring>& tokens, int32_t cameraRelationship,
                     size_t first = 3);

// The camera word at index of the tokens; the record's default when there is none.
int32_t CameraWordAt(const std::vector<std::wstring>& tokens, size_t index);
// An error for a word at index that is no camera word, which the line runs without. Called once
// the line is done, not on a run that waits for its resources, so it is logged once.
void ReportNoCameraWord(const std::vector<std::wstring>& tokens, size_t index);
// Whether a handler's result ends the line (it is not run again for its resources or next frame).
bool LineIsDone(CommandResult result);

// Ends every object of the current screen space (or of the range that the calling command's last
// token names), ending ones included: 18 while some were found, else the random names are
// forgotten and 0.
CommandResult ClearDestroyableObjects(const ParseInfo& info);

}  // namespace zav::CmdHandlers

namespace zav::NCommands {

// The body of bg and cg: the image token is evaluated here, the name already was.
CommandResult HandleImageCreate(const std::vector<std::wstring>& tokens, NType type, const std::wstring& name,
                                const std::wstring& imageToken, double x, double y, float layer,
                                int32_t cameraRelationship);

}  // namespace zav::NCommands
