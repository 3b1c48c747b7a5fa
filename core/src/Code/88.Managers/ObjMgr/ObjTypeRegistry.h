// Rebuilds saved scene objects: maps a saved NType to the reader of its object class, so the scene
// load needs no object class at link time. Each object class registers its reader when it is built
// (NSprite for cg and bg, NTextbox for text, textbox and sysBacklogTextbox …).
//
// Only the kinds a scene save may hold can be registered; the others (undefined, all, root, axes,
// face, terrain, the camera, the backlog, the mouse cursor, variables, screen spaces and anything past
// the table) are refused. The root stays and the save game restores the system objects itself.
//
// A reader takes the "obj" element, builds the object (it calls NObj::InitFromData) and returns it
// not yet in the tree, or null after a failed check. RegisterEngineReaders is the one place that
// lists them.
#pragma once

#include <functional>
#include <memory>

#include <pugixml.hpp>

#include "Code/80.Obj/00/NType.h"

namespace zav {

class NObj;

class CObjTypeRegistry {
public:
    using Reader = std::function<std::shared_ptr<NObj>(const pugi::xml_node& obj_node)>;

    // Whether a scene save may hold objects of that kind.
    static bool IsLoadableType(NType type);
    // Installs or replaces the reader of that kind. A kind that is not loadable, or an empty reader,
    // fails a check and is refused (false).
    static bool Register(NType type, Reader reader);
    // Drops the reader of that kind (tests restore the table with it).
    static void Unregister(NType type);
    // The readers of every saveable kind of the engine; the core's start and the test hosts call it.
    static void RegisterEngineReaders();
    // The reader of that kind; null for a refused kind and for a loadable one not registered yet.
    static const Reader* Find(NType type);
};

}  // namespace zav
