/*
 * Checks the look-and-feel object links and its localized strings. A TlkObjectLinkScope taken on
 * an object answers Alive() until that object is freed, whether it is freed directly or by its
 * owner. A new object is never taken for the freed one, and nested scopes answer each for their
 * own object. A component's destructor already sees csDestroying. The localized-string table
 * matches source texts without regard to case, and finalization empties it.
 */
#include "LookAndFeelTestSupport.h"

#include "lookandfeel/lkClasses.h"

using namespace lookandfeel;

namespace {

class ClassesTest : public lftest::LookAndFeelFixture {};

TEST_F(ClassesTest, TwoLinksToAFreedObject) {
    auto* component = new TlkComponent(nullptr);
    TlkLinkedObject other;
    // c links to an object that is never freed, showing that freeing one object leaves other links
    // alive.
    TlkObjectLinkScope a(component), b(component), c(&other);
    EXPECT_TRUE(a.Alive());
    EXPECT_TRUE(b.Alive());
    component->Free();
    EXPECT_FALSE(a.Alive());
    EXPECT_FALSE(b.Alive());
    EXPECT_TRUE(c.Alive());
    // A component made afterwards, at the freed one's address or not, is not taken for it.
    auto* next = new TlkComponent(nullptr);
    EXPECT_FALSE(a.Alive());
    EXPECT_TRUE(TlkObjectLinkScope(next).Alive());
    next->Free();
    // A link to no object answers false.
    EXPECT_FALSE(TlkObjectLinkScope(nullptr).Alive());
}

TEST_F(ClassesTest, NestedGuardedCallsAnswerEachForItsOwnObject) {
    TlkLinkedObject item;
    bool innerAlive = false, outerAlive = false;
    {
        TlkObjectLinkScope outer(&item);
        {
            // A click whose handler clicks another item that frees itself.
            auto* second = new TlkComponent(nullptr);
            TlkObjectLinkScope inner(second);
            second->Free();
            innerAlive = inner.Alive();
        }
        outerAlive = outer.Alive();
    }
    EXPECT_FALSE(innerAlive);
    EXPECT_TRUE(outerAlive);
}

// The flag is global because only the destructor can see the state. The test resets it first so
// that a value left from an earlier run cannot pass the check.
bool ProbeSawDestroying = false;
struct DestroyingProbe : TlkComponent {
    using TlkComponent::TlkComponent;
    ~DestroyingProbe() override { ProbeSawDestroying = GetComponentState().Contains(vcl::csDestroying); }
};

TEST_F(ClassesTest, AComponentMarksItselfDestroyingFirst) {
    ProbeSawDestroying = false;
    (new DestroyingProbe(nullptr))->Free();
    EXPECT_TRUE(ProbeSawDestroying);
    auto* owner = new vcl::TComponent(nullptr);
    auto* owned = new TlkComponent(owner);
    TlkObjectLinkScope link(owned);
    // The owner frees the owned component; the link must notice even though the component was
    // never freed directly.
    owner->Free();
    EXPECT_FALSE(link.Alive());
}

TEST_F(ClassesTest, LocalizedStrings) {
    for (const char* text : {"", "Customize...", "&Reset"})
        EXPECT_EQ(GetLocalizedString(text), text);
    // Sources and translations are matched by position in the two lists.
    SetLocalizedStrings({"Customize...", "&Reset"}, {"Anpassen...", "&Zurücksetzen"});
    EXPECT_EQ(GetLocalizedString("Customize..."), "Anpassen...");
    EXPECT_EQ(GetLocalizedString("&reset"), "&Zurücksetzen"); // the source list ignores case
    EXPECT_EQ(GetLocalizedString("Other"), "Other");
    EXPECT_EQ(GetLocalizedString(""), "");
    // The module's shut-down frees the table.
    lookandfeel::InitializeLookAndFeel();
    lookandfeel::FinalizeLookAndFeel();
    EXPECT_EQ(GetLocalizedString("Customize..."), "Customize...");
}

} // namespace
