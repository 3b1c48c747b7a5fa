// The scene tree in saves: CObjMgr::SaveToData / SaveObjToDataDFS and CreateFromData / CreateFromData_DFS.
#include "Code/88.Managers/ObjMgr/ObjMgr.h"

#include <fmt/xchar.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NRoot.h"
#include "Code/81.Components/ComponentReaderRegistry.h"
#include "Code/81.Components/Node.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/EvalZavPath.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/ObjMgr/LocationLock.h"
#include "Code/88.Managers/ObjMgr/ObjWorkList.h"
#include "Code/88.Managers/ObjMgr/SceneEdits.h"
#include "Code/88.Managers/ObjMgr/ObjTypeRegistry.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"
#include "Platform/Fs.h"

namespace zav {

namespace {

// The kind's word for the not-loaded message; numbers past the table read "undefined".
std::wstring TypeWord(int type)
{
    if (type < 0 || type > static_cast<int>(NType::screen))
        return L"undefined";
    return ntype2str(static_cast<NType>(type));
}

// Why the image a saved picture (cg or bg) names cannot be shown (outside the game folder, or
// missing), asked without loading it; empty when it can, or when the name is an animation record.
std::wstring ImageFault(const pugi::xml_node& obj_node)
{
    const int type = NHelperXML::attributeInt(obj_node, L"nType");
    if (type != static_cast<int>(NType::cg) && type != static_cast<int>(NType::bg))
        return {};
    const pugi::xml_node animation =
        NHelperXML::childNamed(NHelperXML::childNamed(obj_node, L"components"), L"CSpriteAnimationCtrl");
    const std::wstring image = NHelperXML::attributeText(animation, L"anim_name");
    if (image.empty() || !CStreamLoadMgr::Exists())
        return {};
    if (CoreHelper::SysVars_Exists() && CoreHelper::SysVars().animationRes.getCurVal().el.contains(image))
        return {};
    const NFilepath path = EvalZavPath(L"Images/", image);
    if (!Fs::Contain(NHelper::ws2s(path.relative_path_from_zav_top())))
        return fmt::format(L"shows an image outside the game folder: '{}'", image);
    if (!CStreamLoadMgr::GetInstance().get_stream_overwriteIfExists(path, StreamLifetime::temporary,
                                                                    CStreamLoadMgr::GetPath::data_dir, false))
        return fmt::format(L"shows an image that is missing: '{}'", path.GetFilepathFromTop());
    return {};
}

}  // namespace

bool CObjMgr::SaveToData(pugi::xml_node parent_node)
{
    if (!parent_node) {
        CHECK(parent_node);
        return false;
    }
    pugi::xml_node entities = NHelperXML::appendChild(parent_node, L"Entities");
    const Entities* current = Entities::Current();
    if (!current || !current->pRoot) {
        CHECK(current && current->pRoot);
        return false;
    }
    // A slot missing objects must not pass for a complete save.
    return SaveObjToDataDFS(*current->pRoot, entities);
}

bool CObjMgr::SaveObjToDataDFS(NObj& obj, pugi::xml_node parent_node)
{
    if (!parent_node) {
        CHECK(parent_node);
        return false;
    }
    if (obj.GetRunState() != NRunState::running || !obj.IsSaveable() || !obj.HasSaveForm())
        return true;

    pugi::xml_node obj_node = NHelperXML::appendChild(parent_node, L"obj");
    if (!obj.SaveObjToData(obj_node)) {
        // Its siblings are still written, but the caller learns the save is incomplete.
        parent_node.remove_child(obj_node);
        return false;
    }

    pugi::xml_node children_node = NHelperXML::appendChild(obj_node, L"children");
    const CNode* node = obj.GetAbstractState(NStateGetMethod::GET).TryGetComponent<CNode>();
    if (!node)
        return true;
    bool allSaved = true;
    // A copy: an object's save must not see the list change under it.
    const std::vector<std::shared_ptr<NObj>> children = node->GetChildren();
    for (const auto& child : children)
        if (child && !SaveObjToDataDFS(*child, children_node))
            allSaved = false;
    return allSaved;
}

bool CObjMgr::CreateFromData(const pugi::xml_node& node)
{
    const pugi::xml_node entities_node = NHelperXML::childNamed(node, L"Entities");
    if (!entities_node) {
        CHECK_FAILED("node");
        return false;
    }
    const Entities* current = Entities::Current();
    if (!current || !current->pRoot) {
        CHECK(current && current->pRoot);
        return false;
    }
    ObjWorkList::WalkAllNextStep();
    SceneEdits::SceneReplaced();
    const auto lock = LocationLock::Create(L"CObjMgr::CreateFromData");
    if (!lock)
        return false;

    NRoot& root = *current->pRoot;
    // The old objects' destroy commands would run on top of the restored scene.
    root.GetAbstractState(NStateGetMethod::PUSH).GetComponent<CNode>().RemoveAllChildren(NDestroyCommands::skip);

    bool allLoaded = true;
    const pugi::xml_node saved_root = NHelperXML::childNamed(entities_node, L"obj");
    for (const pugi::xml_node& child : NHelperXML::childNamed(saved_root, L"children").children()) {
        if (child.type() != pugi::node_element)
            continue;
        if (!CreateFromData_DFS(root, child))
            allLoaded = false;
    }
    return allLoaded;
}

bool CObjMgr::CreateFromData_DFS(NObj& parent, const pugi::xml_node& obj_node)
{
    const std::wstring name = NHelperXML::attributeText(obj_node, L"name");
    const int type = NHelperXML::attributeInt(obj_node, L"nType");
    // A kind or component this build has no reader for (a newer or another game's save): the object
    // and what hangs under it are left out, and the rest of the scene still loads.
    const auto leftOut = [&](const std::wstring& why) {
        ZAV_LOG_ERROR(L"the saved object '{}' {}; it is left out of the scene", name, why);
        return false;
    };
    if (!obj_node.attribute("name"))
        return leftOut(L"has no name");
    const bool inTable = type >= 0 && type <= static_cast<int>(NType::screen);
    const CObjTypeRegistry::Reader* reader = inTable ? CObjTypeRegistry::Find(static_cast<NType>(type)) : nullptr;
    if (!reader)
        return leftOut(fmt::format(L"is of a kind ({}) that cannot be loaded", TypeWord(type)));
    for (const pugi::xml_node& component : NHelperXML::childNamed(obj_node, L"components").children())
        if (component.type() == pugi::node_element && !CComponentReaderRegistry::Find(NHelperXML::name(component)))
            return leftOut(fmt::format(L"holds a component ('{}') that cannot be loaded", NHelperXML::name(component)));
    if (std::wstring why = ImageFault(obj_node); !why.empty())
        return leftOut(why);

    // The reader has reported why; the object and what hangs under it are left out, and the rest of
    // the scene still loads.
    const std::shared_ptr<NObj> obj = (*reader)(obj_node);
    if (!obj) {
        ZAV_LOG_ERROR(L"the saved {} '{}' could not be rebuilt and is left out of the scene", TypeWord(type),
                      NHelperXML::attributeText(obj_node, L"name"));
        return false;
    }

    if (!parent.GetAbstractState(NStateGetMethod::GET).GetComponent<CNode>().AddChild(obj)) {
        CHECK_FAILED("parent.GetObjComponent<CNode>().AddChild(obj)");
        return false;
    }

    bool allLoaded = true;
    for (const pugi::xml_node& child : NHelperXML::childNamed(obj_node, L"children").children()) {
        if (child.type() != pugi::node_element)
            continue;
        if (!CreateFromData_DFS(*obj, child))
            allLoaded = false;
    }
    return allLoaded;
}

}  // namespace zav
