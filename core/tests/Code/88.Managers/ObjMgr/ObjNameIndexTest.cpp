// The name index stands in for a walk of the whole tree: in every scene below, a lookup by name must
// give what the walk gives, and the walk what the scene means.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "SceneFixture.h"

namespace zav {
namespace {

using Testing::Probe;
using Testing::SceneFixture;

using Objects = std::map<std::wstring, std::shared_ptr<Probe>>;

// One scene with one lookup and its answer. Every row builds into a new fixture and an empty map,
// so rows share no objects and their order does not matter.
struct Row {
    const char* scene;
    // Builds the scene; objects are kept under handles (their names when made).
    std::function<void(SceneFixture&, Objects&)> build;
    // Also handed to the regex lookup, bare and in brackets, so it must hold no pattern
    // characters.
    const wchar_t* name;
    // The handle of the object the lookup gives; null for none.
    const wchar_t* expected;
};

// The map is the only owner of the new probe: it has no parent and is not in the tree. Using a
// handle twice drops the map's hold on the first object.
std::shared_ptr<Probe> Loose(Objects& objects, const std::wstring& name)
{
    return objects[name] = std::make_shared<Probe>(name);
}

// Reduces a result to addresses, so that comparing two results checks which objects were found and
// in what order, not only their names.
std::vector<const NObj*> Pointers(const CObjHelper::ObjList& found)
{
    std::vector<const NObj*> pointers;
    for (const auto& obj : found)
        pointers.push_back(obj.get());
    return pointers;
}

// The handle is the name at this moment and does not follow a later rename.
void Added(SceneFixture& scene, Objects& objects, const std::wstring& name) { objects[name] = scene.Add(name); }

// The parent must already have a handle, since at() throws for an unknown one. It need not be in
// the tree itself.
void Below(Objects& objects, const std::wstring& parent, const std::wstring& name)
{
    SceneFixture::Attach(*objects.at(parent), Loose(objects, name));
}

// The scenes more than one row starts from.
void EndedOld(SceneFixture& s, Objects& o)
{
    Added(s, o, L"old");
    // No update runs after this, so the ended object is still there when the lookup is made.
    o.at(L"old")->Destroy();
}

void Renamed(SceneFixture& s, Objects& o)
{
    Added(s, o, L"before");
    // The object stays under the handle "before", which is why the row that looks up "after"
    // expects "before".
    o.at(L"before")->setName(L"after");
}

// "kid" below "p1", and "p2" beside it.
void TwoParents(SceneFixture& s, Objects& o)
{
    Added(s, o, L"p1");
    Added(s, o, L"p2");
    Below(o, L"p1", L"kid");
}

const Row kRows[] = {
    {"a plain object", [](SceneFixture& s, Objects& o) { Added(s, o, L"a"); }, L"a", L"a"},
    {"a name nobody bears", [](SceneFixture& s, Objects& o) { Added(s, o, L"a"); }, L"b", nullptr},
    {"the root", [](SceneFixture&, Objects&) {}, L"vn_root", L"<root>"},
    {"made but never added",
     [](SceneFixture& s, Objects& o) {
         Added(s, o, L"a");
         Loose(o, L"fresh");
     },
     L"fresh", nullptr},
    {"two of a name: the walk takes the deeper one under the earlier sibling",
     [](SceneFixture& s, Objects& o) {
         Added(s, o, L"a");
         Added(s, o, L"b");
         Below(o, L"a", L"twin_child");
         // The walk order is a, twin_child, b. The later sibling takes the name first, so an
         // answer by order of renaming would give b, where the walk gives twin_child.
         o.at(L"b")->setName(L"twin");
         o.at(L"twin_child")->setName(L"twin");
     },
     L"twin", L"twin_child"},
    {"two of a name side by side",
     [](SceneFixture& s, Objects& o) {
         Added(s, o, L"first");
         Added(s, o, L"second");
         // Both now bear "first"; the earlier sibling wins, though the name was its own from the
         // start and the other came to it by renaming.
         o.at(L"second")->setName(L"first");
     },
     L"first", L"first"},
    {"an ended namesake not yet swept, and the new one",
     [](SceneFixture& s, Objects& o) {
         EndedOld(s, o);
         // Stored by hand under "new", because Added would use the handle "old" again and replace
         // the ended object there.
         o[L"new"] = s.Add(L"old");
     },
     L"old", L"new"},
    {"an ended namesake alone", EndedOld, L"old", nullptr},
    {"a child of an ended parent",
     [](SceneFixture& s, Objects& o) {
         Added(s, o, L"p");
         Below(o, L"p", L"kid");
         // Only the parent's state is set here. The child has to be ruled out through its
         // ancestor, not by a state given to the child itself.
         o.at(L"p")->setRunState(NRunState::terminated);
     },
     L"kid", nullptr},
    {"renamed: the new name", Renamed, L"after", L"before"},
    {"renamed: the old name", Renamed, L"before", nullptr},
    {"renamed on a later line, then moved back and updated",
     [](SceneFixture& s, Objects& o) {
         s.lines.SetLine(1);
         Added(s, o, L"before");
         s.lines.SetLine(5);
         o.at(L"before")->setName(L"after");
         s.lines.SetLine(2);
         s.mgr().Update(0);
     },
     L"before", L"before"},
    {"made on a later line, then moved back before it",
     [](SceneFixture& s, Objects& o) {
         s.lines.SetLine(5);
         Added(s, o, L"late");
         s.lines.SetLine(3);
     },
     L"late", nullptr},
    {"moved to another parent",
     [](SceneFixture& s, Objects& o) {
         TwoParents(s, o);
         SceneFixture::Attach(*o.at(L"p2"), o.at(L"kid"));
         // Ending the former parent shows that the lookup goes by the present one: kid now hangs
         // below p2, which still runs.
         o.at(L"p1")->setRunState(NRunState::terminated);
     },
     L"kid", L"kid"},
    {"moved on a later line, then moved back before it under an ended parent",
     [](SceneFixture& s, Objects& o) {
         s.lines.SetLine(1);
         TwoParents(s, o);
         s.lines.SetLine(5);
         SceneFixture::Attach(*o.at(L"p2"), o.at(L"kid"));
         s.lines.SetLine(2);
         o.at(L"p1")->setRunState(NRunState::terminated);
     },
     L"kid", nullptr},
    {"listed by a second parent that its link does not name",
     [](SceneFixture& s, Objects& o) {
         TwoParents(s, o);
         // Writes to the child list directly instead of through Attach, so kid's own link still
         // names p1. Once p1 has ended, the walk still reaches kid through p2's list; following
         // the link alone would find nothing.
         o.at(L"p2")->Node(NStateGetMethod::PUSH).GetChildrenMod().push_back(o.at(L"kid"));
         o.at(L"p1")->setRunState(NRunState::terminated);
     },
     L"kid", L"kid"},
    {"under a parent outside the tree",
     [](SceneFixture& s, Objects& o) {
         Added(s, o, L"a");
         // Never added to the scene, so kid has a parent but no path up to the root.
         Loose(o, L"outside");
         Below(o, L"outside", L"kid");
     },
     L"kid", nullptr},
    {"hung below a parent, then dropped from its list",
     [](SceneFixture& s, Objects& o) {
         Added(s, o, L"p");
         Below(o, L"p", L"kid");
         // Takes the last child off the list, here the only one. The map keeps kid alive, so being
         // alive must not be enough to be found.
         o.at(L"p")->Node(NStateGetMethod::PUSH).PopBackChild();
     },
     L"kid", nullptr},
    {"kept beyond its parent, which is gone",
     [](SceneFixture& s, Objects& o) {
         Added(s, o, L"p");
         Below(o, L"p", L"kid");
         // The parent is released from both places that hold it here, the root's list and then the
         // map, while the map goes on holding kid.
         s.root().GetState(NStateGetMethod::PUSH).GetComponent<CNode>().GetChildrenMod().clear();
         o.erase(L"p");
     },
     L"kid", nullptr},
    {"inside a particle maker",
     [](SceneFixture& s, Objects& o) {
         o[L"pm"] = s.Add(L"pm", NType::particle_maker);
         SceneFixture::Attach(*o.at(L"pm"), o[L"spark"] = std::make_shared<Probe>(L"spark", NType::particle));
     },
     L"spark", L"spark"},
    {"after the scene was replaced",
     [](SceneFixture& s, Objects& o) {
         Added(s, o, L"a");
         // Keeps the first object alive past the replacement. The second "a" then cannot be given
         // the same address, so the pointer comparison would show up a stale answer.
         o[L"stale"] = o.at(L"a");
         s.mgr().RemoveEntities();
         Added(s, o, L"a");
     },
     L"a", L"a"},
    {"a deep chain",
     [](SceneFixture& s, Objects& o) {
         Added(s, o, L"n0");
         // Makes n0 to n39, each below the one before, so the object looked up has 39 ancestors in
         // the chain under the root.
         for (int i = 1; i < 40; ++i)
             Below(o, L"n" + std::to_wstring(i - 1), L"n" + std::to_wstring(i));
     },
     L"n39", L"n39"},
};

TEST(ObjNameIndex, LookupsGiveWhatTheWalkGives)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.scene);
        SceneFixture scene;
        Objects objects;
        row.build(scene, objects);
        const NObj* expected = nullptr;
        // The root is made by the fixture and has no handle, so "<root>" is resolved here instead
        // of in the map. Other handles must exist, or at() throws.
        if (row.expected)
            expected = std::wstring(row.expected) == L"<root>" ? static_cast<const NObj*>(&scene.root())
                                                                : objects.at(row.expected).get();

        // The walk is held against the scene's meaning first and the index against the walk after
        // that, so a failure tells which of the two is off.
        const std::shared_ptr<NObj> walked = CObjHelper::getObjWithName_walk(row.name);
        EXPECT_EQ(walked.get(), expected);
        EXPECT_EQ(CObjHelper::getObjWithName(row.name).get(), walked.get());
        // A name that is no pattern is looked up the same way; in brackets it goes through the matcher.
        EXPECT_EQ(Pointers(CObjHelper::getObjsWithNameRegex(row.name, false)),
                  Pointers(CObjHelper::getObjsWithNameRegex(L"(" + std::wstring(row.name) + L")", false)));
    }
}

}  // namespace
}  // namespace zav
