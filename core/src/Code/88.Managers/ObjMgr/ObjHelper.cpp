#include "Code/88.Managers/ObjMgr/ObjHelper.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>

#include <fmt/xchar.h>

#include "Code/00.Core/CoreHelper.h"
#include "Code/00.Core/Entities.h"
#include "Code/00.Core/SysVars.h"
#include "Code/80.Obj/00/NObj.h"
#include "Code/80.Obj/00/NRoot.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/CommandMgr/CommandHelper.h"
#include "Code/88.Managers/LogMgr/LogClockPassed.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjMgr.h"
#include "Code/88.Managers/ObjMgr/ObjNameIndex.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/88.Managers/VarParserMgr/VarParserMgr.h"
#include "Code/89.Misc/Helper.h"

namespace zav {

namespace {

const wchar_t* const kBacklogObjPrefix = L"~vn_backlog_";

bool IsUserVarName(const std::wstring& name)
{
    if (!CoreHelper::SysVars_Exists())
        return false;
    return CoreHelper::SysVars().user_vars.getCurVal().el.count(name) != 0;
}

const std::shared_ptr<NObj>& VariablePlaceholder()
{
    static const std::shared_ptr<NObj> placeholder = std::make_shared<NObj>(NType::variable, L"");
    return placeholder;
}

const ChildList& ChildrenOf(NObj& obj)
{
    static const ChildList none;
    const CNode* node = obj.GetAbstractState(NStateGetMethod::GET).TryGetComponent<CNode>();
    return node ? node->GetChildren() : none;
}

// Pre-order over the running part of the subtree; `visit` answers true to stop the whole walk.
// Particle makers' children are left out unless asked for.
template <typename Visit>
bool WalkRunning(const std::shared_ptr<NObj>& obj, bool intoParticleMakers, Visit& visit)
{
    if (!obj || obj->GetRunState() != NRunState::running)
        return false;
    if (visit(obj))
        return true;
    if (!intoParticleMakers && obj->getNType() == NType::particle_maker)
        return false;
    // A copy: a visitor may change the tree.
    const std::vector<std::shared_ptr<NObj>> children = ChildrenOf(*obj);
    for (const auto& child : children)
        if (WalkRunning(child, intoParticleMakers, visit))
            return true;
    return false;
}

std::shared_ptr<NObj> FindSingle(const std::function<bool(NObj&)>& matches)
{
    const Entities* entities = Entities::Current();
    if (!entities)
        return {};
    if (const auto camera = entities->GetCameraObj(); camera && matches(*camera))
        return camera;
    std::shared_ptr<NObj> found;
    auto visit = [&](const std::shared_ptr<NObj>& obj) {
        if (!matches(*obj))
            return false;
        found = obj;
        return true;
    };
    WalkRunning(entities->pRoot, true, visit);
    return found;
}

// Parent links followed up from an object before the index gives up on it for the walk.
constexpr int kMaxIndexedDepth = 1024;

// Whether the walk from root reaches obj, told from obj's parent links upwards: each link must lead
// to a live object and hold (the parent lists the object: looked up at the slot it was last seen at,
// else searched), every parent must be running and, unless the walk goes into them, not a particle
// maker. held is then the object as its parent holds it. False is "not shown this way": another list
// may still hold it.
bool ReachedFromRoot(NObj& obj, const NObj& root, bool intoParticleMakers, std::shared_ptr<NObj>& held)
{
    NObj* current = &obj;
    for (int depth = 0; depth < kMaxIndexedDepth; ++depth) {
        const CNode* node = current->GetAbstractState(NStateGetMethod::GET).TryGetComponent<CNode>();
        NObj* parent = node ? node->GetParentRaw() : nullptr;
        if (!parent || !ObjNameIndex::IsLive(parent) || parent->GetRunState() != NRunState::running ||
            (!intoParticleMakers && parent->getNType() == NType::particle_maker))
            return false;
        const ChildList& siblings = ChildrenOf(*parent);
        size_t& slot = current->_nameIndexEntry.slotHint;
        if (slot >= siblings.size() || siblings[slot].get() != current) {
            const auto at = std::find_if(siblings.begin(), siblings.end(),
                                         [current](const std::shared_ptr<NObj>& child) { return child.get() == current; });
            if (at == siblings.end())
                return false;
            slot = static_cast<size_t>(at - siblings.begin());
        }
        if (current == &obj)
            held = siblings[slot];
        if (parent == &root)
            return true;
        current = parent;
    }
    return false;
}

// The walk's first running object of that name from root, told from the objects bearing the name.
// False when only the walk can tell: a namesake the links do not place, or two in the tree.
bool FindIndexed(const std::shared_ptr<NObj>& root, const std::wstring& name, bool intoParticleMakers,
                 std::shared_ptr<NObj>& found)
{
    found.reset();
    if (!root || root->GetRunState() != NRunState::running)
        return true;
    for (NObj* obj : ObjNameIndex::Bearing(name)) {
        // The walk never visits an ended object, nor one that was never in any child list.
        if (obj->GetRunState() != NRunState::running)
            continue;
        std::shared_ptr<NObj> held;
        if (obj == root.get())
            held = root;
        else if (!ObjNameIndex::EverChild(*obj))
            continue;
        else if (!ReachedFromRoot(*obj, *root, intoParticleMakers, held))
            return false;
        if (found)
            return false;
        found = std::move(held);
    }
    return true;
}

// The camera, then the running tree: through the index when it can tell, else by the walk.
std::shared_ptr<NObj> FindNamed(const std::wstring& name, bool indexed)
{
    const Entities* entities = Entities::Current();
    if (!entities)
        return {};
    if (const auto camera = entities->GetCameraObj(); camera && camera->getName() == name)
        return camera;
    std::shared_ptr<NObj> found;
    if (indexed && FindIndexed(entities->pRoot, name, true, found))
        return found;
    return FindSingle([&name](NObj& obj) { return obj.getName() == name; });
}

// The object a script's name stands for: quotes dropped, a user variable's placeholder, or the named
// object found through the index or by the walk.
std::shared_ptr<NObj> NamedObject(const std::wstring& rawName, bool indexed)
{
    const std::wstring name = NHelper::RemoveQuotes(rawName);
    if (name.empty())
        return {};
    if (IsUserVarName(name))
        return VariablePlaceholder();
    return FindNamed(name, indexed);
}

// A pattern that can only match the very text it is: nothing in it means anything to the matcher.
bool IsLiteralPattern(const std::wstring& pattern)
{
    return !pattern.empty() && std::all_of(pattern.begin(), pattern.end(), [](wchar_t c) {
        return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_' ||
               c == L'-' || c == L'~';
    });
}

std::wstring EscapeRegex(const std::wstring& text)
{
    static const std::wstring special = L"\\^$.|?*+()[]{}/";
    std::wstring escaped;
    escaped.reserve(text.size());
    for (const wchar_t c : text) {
        if (special.find(c) != std::wstring::npos)
            escaped += L'\\';
        escaped += c;
    }
    return escaped;
}

bool TreeFinishedTweening(const std::shared_ptr<NObj>& obj, const std::unordered_set<std::wstring>& names)
{
    if (!obj || obj->GetRunState() != NRunState::running)
        return true;
    if (names.count(obj->getName()) != 0) {
        const CTweenCtrl* tweens = obj->GetAbstractState(NStateGetMethod::GET).TryGetComponent<CTweenCtrl>();
        if (tweens && !tweens->HasFinishedTweening())
            return false;
    }
    const std::vector<std::shared_ptr<NObj>> children = ChildrenOf(*obj);
    for (const auto& child : children)
        if (!TreeFinishedTweening(child, names))
            return false;
    return true;
}

}  // namespace

std::shared_ptr<NObj> CObjHelper::getObjWithName(const std::wstring& rawName) { return NamedObject(rawName, true); }

std::shared_ptr<NObj> CObjHelper::getObjWithName_walk(const std::wstring& rawName)
{
    return NamedObject(rawName, false);
}

CObjHelper::ObjSearchResult CObjHelper::getObjWithName_andOfType(const std::wstring& rawName, const NTypeSet& allowed,
                                                                 bool log)
{
    const std::wstring name = CVarParserMgr::EvaluateBrackets_IfExists(rawName);
    if (allowed.empty() || name.empty())
        return {{}, false};
    std::shared_ptr<NObj> found = getObjWithName(name);
    if (!found)
        return {{}, true};
    if (allowed.count(found->getNType()) != 0)
        return {std::move(found), true};
    if (log) {
        std::wstring range;
        for (const NType type : allowed) {
            if (!range.empty())
                range += L", ";
            range += ntype2str(type);
        }
        ZAV_LOG_ERROR(L"name '{}' already belongs to an object of another kind ({}, where {} is wanted); use another "
                      L"name",
                      name, ntype2str(found->getNType()), range);
    }
    return {{}, false};
}

const CObjHelper::NTypeSet& CObjHelper::AudioTypes()
{
    static const NTypeSet types{NType::sysBackgroundMusic, NType::sound_effect, NType::sound_voice,
                                NType::sound_bgvoice};
    return types;
}

std::shared_ptr<NObj> CObjHelper::getSoundObjWithName(const std::wstring& name)
{
    const ObjSearchResult result = getObjWithName_andOfType(name, AudioTypes(), true);
    return result.is_valid_search ? result.foundEntity : nullptr;
}

std::shared_ptr<NObj> CObjHelper::getObjWithNType(NType type)
{
    // The render manager asks for the sky box every frame: without one of the type there is no walk.
    if (NObj::CountOfNType(type) == 0)
        return nullptr;
    return FindSingle([type](NObj& obj) { return obj.getNType() == type; });
}

CObjHelper::ObjList CObjHelper::getObjsWithCondition(const Predicate& predicate)
{
    LogClockPassed clock(L"CObjHelper::getObjsWithCondition", 1.0f);
    ObjList result;
    const Entities* entities = Entities::Current();
    if (!entities)
        return result;
    for (const auto& system : {entities->GetCameraObj(), entities->GetMouseCursorObj()})
        if (system && predicate(*system))
            result.push_back(system);
    auto visit = [&](const std::shared_ptr<NObj>& obj) {
        if (predicate(*obj))
            result.push_back(obj);
        return false;
    };
    WalkRunning(entities->pRoot, false, visit);
    return result;
}

CObjHelper::ObjList CObjHelper::getObjsWithNTypes(const NTypeSet& types)
{
    const bool all = types.count(NType::all) != 0;
    // A kind nothing is made of has nothing to find: no walk of a large scene for it.
    if (!all && std::none_of(types.begin(), types.end(), [](NType type) { return NObj::CountOfNType(type) > 0; }))
        return {};
    return getObjsWithCondition([&types, all](NObj& obj) {
        return obj.GetRunState() == NRunState::running && !obj.getName().starts_with(kBacklogObjPrefix) &&
               (all || types.count(obj.getNType()) != 0);
    });
}

CObjHelper::ObjList CObjHelper::getObjsWithNType(NType type) { return getObjsWithNTypes({type}); }

CObjHelper::ObjList CObjHelper::getObjsWithNameRegex(const std::wstring& rawPattern, bool log)
{
    if (rawPattern.empty())
        return {};
    const std::wstring pattern = CVarParserMgr::EvaluateBrackets_IfExists(rawPattern);
    // The command whose line gave the pattern.
    std::wstring who = ParseHandler::FirstWord(ParseHandler::cur_parse_line);
    if (who.empty())
        who = L"getObjsWithNameRegex";
    const std::wstring invalidText = fmt::format(L"[getObjsWithNameRegex] regex error: {}", pattern);
    // Script text can make a pattern or a name of any length; the matcher only ever sees short ones.
    if (pattern.size() > kMaxNameSearchLength) {
        if (log)
            ZAV_LOG_ERROR(L"{}", invalidText);
        return {};
    }
    if (IsLiteralPattern(pattern)) {
        const Entities* entities = Entities::Current();
        if (!entities)
            return {};
        std::shared_ptr<NObj> inTree;
        if (FindIndexed(entities->pRoot, pattern, false, inTree)) {
            ObjList found;
            for (const auto& system : {entities->GetCameraObj(), entities->GetMouseCursorObj()})
                if (system && system->getName() == pattern)
                    found.push_back(system);
            if (inTree)
                found.push_back(std::move(inTree));
            return found;
        }
    }
    const CoreUtility::ScriptPattern re(pattern);
    if (!re.IsValid()) {
        if (log)
            NHelper::patternUsable(re, who, pattern, invalidText);
        return {};
    }
    bool tooCostly = false;
    ObjList found = getObjsWithCondition([&](NObj& obj) {
        if (tooCostly || obj.getName().size() > kMaxNameSearchLength)
            return false;
        const CoreUtility::ScriptPattern::Result result = re.MatchWhole(obj.getName());
        tooCostly = result == CoreUtility::ScriptPattern::Result::tooCostly;
        return result == CoreUtility::ScriptPattern::Result::match;
    });
    if (!tooCostly)
        return found;
    if (log)
        ZAV_LOG_ERROR(L"{}", CoreUtility::ScriptPattern::TooCostlyText(who, pattern));
    return {};
}

CObjHelper::ObjList CObjHelper::getObjsWithNameRegexAndNTypes(const std::wstring& pattern, const NTypeSet& types)
{
    ObjList result = getObjsWithNameRegex(pattern, false);
    std::erase_if(result, [&types](const std::shared_ptr<NObj>& obj) { return types.count(obj->getNType()) == 0; });
    return result;
}

bool CObjHelper::isValidObjNameFormat(const std::wstring& name)
{
    if (name.empty())
        return false;
    if (CCommandHelper::stringToType(name) != NType::undefined) {
        ZAV_LOG_ERROR(L"(isValidObjNameFormat) name:{} overlaps with type name", name);
        return false;
    }
    if (NHelper::checkStringIsNumber(std::wstring_view(name).substr(0, 1)))
        return false;
    if (NHelper::checkTokenIsBool(name))
        return false;
    if (name.find_first_of(L"./") != std::wstring::npos)
        return false;
    if (IsUserVarName(name)) {
        ZAV_LOG_WARNING(L"(isValidObjNameFormat) name: '{}', is an already existing user var name.", name);
        return false;
    }
    return true;
}

std::wstring CObjHelper::create_random_obj_name()
{
    std::set<std::wstring> used;
    if (const Entities* entities = Entities::Current()) {
        auto visit = [&used](const std::shared_ptr<NObj>& obj) {
            used.insert(obj->getName());
            return false;
        };
        WalkRunning(entities->pRoot, true, visit);
    }
    constexpr int32_t last = std::numeric_limits<int32_t>::max();
    for (int32_t i = 0;; ++i) {
        if (i == last) {
            ZAV_LOG_ERROR(L"create_random_obj_name. reached end of possible ids: {}", i);
            return L"invalid_name";
        }
        std::wstring candidate = L"id" + std::to_wstring(i);
        if (used.count(candidate) == 0)
            return candidate;
    }
}

std::wstring CObjHelper::create_random_obj_name(const std::wstring& prefix)
{
    const std::wstring evaluated = CVarParserMgr::EvaluateBrackets_IfExists(prefix);
    // Escaped, so a prefix such as "a.b_" or "obj(" stands for itself and never fails to compile.
    std::set<std::wstring> used;
    for (const auto& obj : getObjsWithNameRegex(EscapeRegex(evaluated) + L".*", true))
        used.insert(obj->getName());

    // Without a manager the index is not remembered between calls.
    int32_t* stored = nullptr;
    if (CObjMgr::Exists())
        stored = &CObjMgr::GetInstance()._random_obj_prefix_min_index[prefix];
    int32_t i = stored ? *stored : 0;
    constexpr int32_t last = std::numeric_limits<int32_t>::max();
    while (true) {
        if (i == last) {
            ZAV_LOG_ERROR(L"reached maximum possibilities. cannot create random name");
            return {};
        }
        std::wstring candidate = evaluated + std::to_wstring(i);
        ++i;
        if (used.count(candidate) == 0) {
            if (stored)
                *stored = i;
            return candidate;
        }
    }
}

std::wstring CObjHelper::create_random_obj_name(const std::wstring& label, const std::wstring& filepath)
{
    std::wstring stem = NFilepath(filepath).relative_path_from_zav_top();
    if (const size_t slash = stem.rfind(L'/'); slash != std::wstring::npos && slash + 1 < stem.size())
        stem.erase(0, slash + 1);
    if (const size_t dot = stem.rfind(L'.'); dot != std::wstring::npos)
        stem.erase(dot);
    return create_random_obj_name(L"id_" + label + L"_" + stem + L"_");
}

bool CObjHelper::have_objs_finished_tweening(const std::unordered_set<std::wstring>& names)
{
    const Entities* entities = Entities::Current();
    if (!entities)
        return true;
    for (const auto& top : {std::shared_ptr<NObj>(entities->pRoot), entities->GetCameraObj(),
                            entities->GetMouseCursorObj()})
        if (!TreeFinishedTweening(top, names))
            return false;
    return true;
}

}  // namespace zav
