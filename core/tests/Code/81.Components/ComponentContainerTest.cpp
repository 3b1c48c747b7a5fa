/*
 * Tests how CComponentContainer owns, orders, copies, moves and updates its components, holding
 * one for each type. The test components write their updates, input calls and, for the tagged
 * ones, their destruction into a Journal, so comparing the whole list checks both which calls
 * happened and in what order. Order turns the container's list into types for the same purpose. A
 * journal has to be declared before the containers that use it, because components still write to
 * it while their container is being destroyed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "Code/81.Components/ComponentContainer.h"
#include "Support/CheckCapture.h"

namespace zav {
namespace {

using Testing::CheckCapture;

// Components that record what happens to them in one shared journal.
struct Journal {
    std::vector<std::string> events;
};

// The number makes each instance a type of its own, which the container needs to keep A, B and C
// side by side. It also marks the events in the journal.
template <int Id>
class Tagged : public CComponent {
public:
    Tagged() = default;
    Tagged(Journal* journal, int value) : journal(journal), value(value) {}
    // A copy shares the journal pointer, so destroying the copy is recorded as well. Tests that
    // pass a null journal get silent components.
    Tagged(const Tagged&) = default;
    Tagged& operator=(const Tagged&) = default;
    ~Tagged() override
    {
        // The value tells two components of one type apart: "destroyed 1:1" is the old A and
        // "destroyed 1:10" would be its replacement.
        if (journal)
            journal->events.push_back("destroyed " + std::to_string(Id) + ":" + std::to_string(value));
    }
    std::unique_ptr<CComponent> Clone() const override { return std::make_unique<Tagged>(*this); }
    void Update(double) override
    {
        if (journal)
            journal->events.push_back("update " + std::to_string(Id));
    }
    bool UpdateInput() override
    {
        if (journal)
            journal->events.push_back("input " + std::to_string(Id));
        return true;
    }
    // Makes the component claim another container.
    void PointAt(CComponentContainer* other) { _container = other; }

    Journal* journal = nullptr;
    int value = 0;
};
using A = Tagged<1>;
using B = Tagged<2>;
using C = Tagged<3>;

std::vector<std::type_index> Order(const CComponentContainer& container)
{
    std::vector<std::type_index> order;
    for (const CComponent* component : container.GetComponentList())
        order.emplace_back(typeid(*component));
    return order;
}

TEST(ComponentContainer, ReplacingEmplaceDestroysTheOldOneAndKeepsItsPlace)
{
    Journal journal;
    CComponentContainer container;
    container.AddComponent<A>(&journal, 1);
    container.AddComponent<B>(&journal, 2);
    container.AddComponent<C>(&journal, 3);

    auto* stored = container.EmplaceComponent(std::make_unique<A>(&journal, 10));

    // The single event shows that the old A went and that the new one was taken over as it is; a
    // copy made on the way would have left a "destroyed 1:10".
    EXPECT_EQ(journal.events, std::vector<std::string>{"destroyed 1:1"});
    EXPECT_EQ(stored, container.TryGetComponent<A>());
    EXPECT_EQ(container.GetComponent<A>().value, 10);
    EXPECT_EQ(stored->GetContainer(), &container);
    EXPECT_EQ(container.GetComponentList().size(), 3u);
    EXPECT_EQ(Order(container), (std::vector<std::type_index>{typeid(A), typeid(B), typeid(C)}));
}

TEST(ComponentContainer, RemovingDestroysTheComponentAndKeepsTheOthersOrder)
{
    Journal journal;
    CComponentContainer container;
    container.AddComponent<A>(&journal, 1);
    container.AddComponent<B>(&journal, 2);
    container.AddComponent<C>(&journal, 3);

    EXPECT_TRUE(container.RemoveComponent<B>());
    EXPECT_EQ(journal.events, std::vector<std::string>{"destroyed 2:2"});
    EXPECT_EQ(container.TryGetComponent<B>(), nullptr);
    EXPECT_EQ(Order(container), (std::vector<std::type_index>{typeid(A), typeid(C)}));
    // Removing a type that is no longer there returns false and leaves the list as it was.
    EXPECT_FALSE(container.RemoveComponent<B>());
    EXPECT_EQ(container.GetComponentList().size(), 2u);
}

TEST(ComponentContainer, NullEmplaceIsRefused)
{
    CheckCapture capture;
    CComponentContainer container;
    // A null pointer fails one check and comes back as null, and no empty entry is left in the
    // list.
    EXPECT_EQ(container.EmplaceComponent(nullptr), nullptr);
    EXPECT_EQ(capture.Checks(), 1);
    EXPECT_TRUE(container.GetComponentList().empty());
}

TEST(ComponentContainer, CopyClonesIndependentlyInTheSourceOrder)
{
    CComponentContainer source;
    // The components are added as C, A, B, so a copy that sorted them by number would fail the
    // order comparison.
    source.AddComponent<C>(nullptr, 3);
    source.AddComponent<A>(nullptr, 1);
    source.AddComponent<B>(nullptr, 2);

    CComponentContainer copy(source);
    copy.GetComponent<A>().value = 100;

    EXPECT_EQ(source.GetComponent<A>().value, 1);
    EXPECT_NE(&copy.GetComponent<A>(), &source.GetComponent<A>());
    EXPECT_EQ(Order(copy), Order(source));
    for (const CComponent* component : copy.GetComponentList())
        EXPECT_EQ(component->GetContainer(), &copy);
}

// Assignment merges instead of replacing the whole content. A takes the source's value, 1 instead
// of 7, in its old second place, and B stays although the source has none.
TEST(ComponentContainer, AssignmentKeepsTypesTheSourceLacks)
{
    CComponentContainer source;
    source.AddComponent<A>(nullptr, 1);
    CComponentContainer target;
    target.AddComponent<B>(nullptr, 2);
    target.AddComponent<A>(nullptr, 7);

    target = source;

    EXPECT_EQ(target.GetComponent<A>().value, 1);
    ASSERT_TRUE(target.HasComponent<B>());
    EXPECT_EQ(target.GetComponent<B>().value, 2);
    EXPECT_EQ(Order(target), (std::vector<std::type_index>{typeid(B), typeid(A)}));
}

// A move hands the very components over, in their order, and leaves the source empty; moved into a
// filled container it replaces as the assignment does and keeps the types the source lacks.
TEST(ComponentContainer, MovesHandTheComponentsOverAsTheCopiesPlaceThem)
{
    Journal journal;
    CComponentContainer source;
    source.AddComponent<C>(&journal, 3);
    source.AddComponent<A>(&journal, 1);
    // The address is kept to show later that the same object arrives; a clone would have equal
    // values at another address.
    const A* first = source.TryGetComponent<A>();

    CComponentContainer moved(std::move(source));
    EXPECT_TRUE(source.GetComponentList().empty());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(moved.TryGetComponent<A>(), first);
    EXPECT_EQ(Order(moved), (std::vector<std::type_index>{typeid(C), typeid(A)}));
    for (const CComponent* component : moved.GetComponentList())
        EXPECT_EQ(component->GetContainer(), &moved);

    CComponentContainer target;
    target.AddComponent<B>(&journal, 2);
    target.AddComponent<A>(&journal, 7);
    // The target holds B and A, and C and A arrive. A is replaced where it stands and C goes to
    // the end, which gives B, A, C.
    target = std::move(moved);

    // Only the target's old A has been destroyed by now, so neither of the two moves made and
    // dropped clones.
    EXPECT_EQ(journal.events, std::vector<std::string>{"destroyed 1:7"});
    EXPECT_TRUE(moved.GetComponentList().empty());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(target.TryGetComponent<A>(), first);
    EXPECT_EQ(target.GetComponent<B>().value, 2);
    EXPECT_EQ(Order(target), (std::vector<std::type_index>{typeid(B), typeid(A), typeid(C)}));
    for (const CComponent* component : target.GetComponentList())
        EXPECT_EQ(component->GetContainer(), &target);
}

// Input is handled per component and not in a second round over the container, so component 1 has
// finished its input before component 2 updates.
TEST(ComponentContainer, UpdateInputRunsRightAfterTheSameComponentsUpdate)
{
    Journal journal;
    CComponentContainer container;
    container.AddComponent<A>(&journal, 1);
    container.AddComponent<B>(&journal, 2);

    container.Update(16);

    EXPECT_EQ(journal.events, (std::vector<std::string>{"update 1", "input 1", "update 2", "input 2"}));
}

// Each takes part in one pass only.
class FixedOnly : public CComponent {
public:
    // The journal is used without a null test here and in InputOnly, unlike in Tagged, so both
    // must be given one.
    explicit FixedOnly(Journal* journal) : journal(journal) {}
    std::unique_ptr<CComponent> Clone() const override { return std::make_unique<FixedOnly>(*this); }
    void Update_Fixed(double) override { journal->events.push_back("fixed"); }

    Journal* journal;
};

class InputOnly : public CComponent {
public:
    explicit InputOnly(Journal* journal) : journal(journal) {}
    std::unique_ptr<CComponent> Clone() const override { return std::make_unique<InputOnly>(*this); }
    bool UpdateInput() override
    {
        journal->events.push_back("input only");
        return true;
    }

    Journal* journal;
};

TEST(ComponentContainer, PassesLeaveOutOnlyTheComponentsThatKeepTheirDefault)
{
    Journal journal;
    CComponentContainer container;
    container.AddComponent<FixedOnly>(&journal);
    container.AddComponent<InputOnly>(&journal);  // no update of its own
    container.AddComponent<A>(&journal, 1);
    // No component here overrides the first and last passes, so they must add nothing to the
    // journal.
    const auto all = [&container] {
        container.Update_First();
        container.Update(16);
        container.Update_Last();
        container.Update_Fixed(16);
    };
    // Update passes over FixedOnly, calls the input of InputOnly although that class has no
    // update, then runs both steps of A. The fixed event comes last because Update_Fixed is a
    // separate call after it.
    const std::vector<std::string> once{"input only", "update 1", "input 1", "fixed"};

    all();
    // A second round shows that leaving a component out of one pass does not cost it the passes it
    // does override.
    all();
    std::vector<std::string> expected = once;
    expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(journal.events, expected);

    // The components after a removed one keep their own passes, and so does a copy.
    journal.events.clear();
    container.RemoveComponent<FixedOnly>();
    all();
    // The copy's own A is destroyed only when the test ends, so no "destroyed" event gets into the
    // comparison below.
    CComponentContainer copy(container);
    copy.Update(16);
    EXPECT_EQ(journal.events,
              (std::vector<std::string>{"input only", "update 1", "input 1", "input only", "update 1", "input 1"}));
}

TEST(ComponentContainer, ForeignComponentStopsTheUpdatePass)
{
    Journal journal;
    CComponentContainer container, other;
    container.AddComponent<A>(&journal, 1);
    // AddComponent returns the stored component, so the change is made to the one the container
    // will visit.
    container.AddComponent<B>(&journal, 2).PointAt(&other);
    container.AddComponent<C>(&journal, 3);
    CheckCapture capture;

    container.Update(16);

    // The pass stops at B and does not skip it: C belongs to this container but is not updated
    // either. Only A, which came before, has run.
    EXPECT_EQ(journal.events, (std::vector<std::string>{"update 1", "input 1"}));
    EXPECT_EQ(capture.Checks(), 1);
    EXPECT_EQ(capture.Count("&(component->GetContainer()) == this"), 1);
    container.GetComponent<B>().PointAt(&container);  // let it go cleanly
}

TEST(ComponentContainer, MissingComponentYieldsFreshDefaultsOrNull)
{
    CComponentContainer container;
    container.AddComponent<A>(nullptr, 1);
    CheckCapture capture;

    EXPECT_EQ(container.TryGetComponent<B>(), nullptr);
    EXPECT_FALSE(container.HasComponent<B>());
    // TryGetComponent and HasComponent are the quiet ways to ask; a missing type is an ordinary
    // answer there and fails no check.
    EXPECT_EQ(capture.Checks(), 0);

    // GetComponent has to return a reference even when the type is missing, so it fails a check
    // and hands out a default component that belongs to no container.
    B& fallback = container.GetComponent<B>();
    EXPECT_EQ(capture.Checks(), 1);
    EXPECT_FALSE(fallback.Is_InsideContainer());
    fallback.value = 42;  // goes nowhere
    // The 42 written above is gone: each request for a missing type yields default values, and
    // nothing is added to the container.
    EXPECT_EQ(container.GetComponent<B>().value, 0);
    EXPECT_FALSE(container.HasComponent<B>());
    // Each of the two GetComponent calls failed its own check, while HasComponent added none.
    EXPECT_EQ(capture.Checks(), 2);
}

}  // namespace
}  // namespace zav
