/*
 * Tests how a look-and-feel gets its kind and native style: from its own assigned values first,
 * then from its master, then from the root that controllers write to. The tests also check how
 * changes reach listeners and OnChanged handlers. Each test starts the modules with a recording
 * engine that knows every theme class, and the inherited TearDown finalizes them again. Spy and
 * Watch both write into the fixture's one Log, so a test can compare the exact order of
 * notifications as plain strings. The later tests cover master cycles, the painter chosen for each
 * kind and theme, the order of system-palette notifiers, and which properties are stored from form
 * resources.
 */
#include "LookAndFeelTestSupport.h"

#include "lookandfeel/lkLookAndFeels.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/user/Messages.h"

using namespace lookandfeel;

namespace {

using Values = TlkLookAndFeelValues;

// Records every change it hears, under its name, in a log shared with the other spies.
struct Spy : ILookAndFeelListener {
    // The log is not owned; the tests pass the fixture's Log, which outlives every spy declared in
    // a test body.
    Spy(std::string name, std::vector<std::string>* log) : Name(std::move(name)), Log(log) {}
    vcl::TObject* ListenerObject() override { return &Object; }
    // The entry is logged before OnChange runs, so a handler that removes or frees listeners does
    // so after this spy's own line is recorded.
    void MasterChanged(TlkLookAndFeel*, Values values) override {
        Log->push_back(Name + Describe(values));
        if (OnChange)
            OnChange();
    }
    void MasterDestroying(TlkLookAndFeel*) override { Log->push_back(Name + " destroying"); }
    // For example, values holding both flags give " [kind,native]", only native gives " [native]",
    // and an empty set gives " []".
    static std::string Describe(Values v) {
        return std::string(" [") + (v.Contains(lfvKind) ? "kind" : "") +
               (v.Contains(lfvKind) && v.Contains(lfvNativeStyle) ? "," : "") +
               (v.Contains(lfvNativeStyle) ? "native" : "") + "]";
    }
    std::string Name;
    std::vector<std::string>* Log;
    std::function<void()> OnChange;
    vcl::TObject Object;
};

class LookAndFeelsTest : public lftest::LookAndFeelFixture {
protected:
    // Every theme class is known, so native style can choose the themed painter for every element
    // unless a test swaps the engine.
    void SetUp() override { StartWith(MakeEngine()); }
    void Watch(TlkLookAndFeel& lf, const std::string& name) {
        // The name is captured by value; OnChanged lines land in the same Log as the spies' lines,
        // after them for the same change.
        lf.OnChanged = [this, name](TlkLookAndFeel*, Values v) { Log.push_back(name + " OnChanged" + Spy::Describe(v)); };
    }
    std::vector<std::string> Log;
};

TEST_F(LookAndFeelsTest, ValuesComeFromTheObjectItsMasterOrTheRoot) {
    TlkLookAndFeel* root = CurrentRootLookAndFeel();
    ASSERT_NE(root, nullptr);
    // With no master and nothing assigned, the object answers the root's defaults and is
    // registered on the root as its listener.
    TlkLookAndFeel lf(nullptr);
    EXPECT_EQ(lf.GetKind(), lfUltraFlat);
    EXPECT_FALSE(lf.GetNativeStyle());
    EXPECT_TRUE(root->HasChangeListener(&lf));

    Spy spy("spy", &Log);
    lf.AddChangeListener(&spy);
    Watch(lf, "lf");
    {
        // A controller writes straight to the root, so every object that follows the root sees the
        // new kind.
        TlkLookAndFeelController controller(nullptr);
        EXPECT_EQ(LookAndFeelControllerCount(), 1);
        controller.SetKind(lfOffice11);
        EXPECT_EQ(root->GetKind(), lfOffice11);
        EXPECT_EQ(controller.GetKind(), lfOffice11);
        EXPECT_EQ(lf.GetKind(), lfOffice11);
        EXPECT_EQ(Log, (std::vector<std::string>{"spy [kind]", "lf OnChanged [kind]"}));

        // A master of its own wins over the root; an own value wins over the master.
        TlkLookAndFeel master(nullptr);
        master.SetKind(lfFlat);
        Log.clear();
        // Changing the master from the root (Office11) to this master (Flat) changes the effective
        // kind, so the change is reported once.
        lf.SetMasterLookAndFeel(&master);
        EXPECT_EQ(lf.GetKind(), lfFlat);
        EXPECT_EQ(Log, (std::vector<std::string>{"spy [kind]", "lf OnChanged [kind]"}));
        EXPECT_FALSE(root->HasChangeListener(&lf));
        EXPECT_TRUE(master.HasChangeListener(&lf));

        Log.clear();
        lf.SetKind(lfStandard);
        EXPECT_EQ(lf.GetAssignedValues(), Values{lfvKind});
        // The object's own kind masks the master's kind change, but its unassigned native style
        // follows the master, so only native is reported.
        master.SetKind(lfOffice11);
        master.SetNativeStyle(true);
        EXPECT_EQ(lf.GetKind(), lfStandard);
        EXPECT_TRUE(lf.GetNativeStyle());
        // Its own kind change, nothing for the master's kind, the master's native style.
        EXPECT_EQ(Log, (std::vector<std::string>{"spy [kind]", "lf OnChanged [kind]", "spy [native]",
                                                 "lf OnChanged [native]"}));
        // Setting an unchanged effective value tells nobody.
        Log.clear();
        lf.SetKind(lfStandard);
        EXPECT_TRUE(Log.empty());
        lf.SetMasterLookAndFeel(nullptr);
        // Reset drops the own kind and the master is already cleared, so the kind is read from the
        // root again.
        lf.Reset();
        EXPECT_EQ(lf.GetKind(), lfOffice11); // the root's again
    }
    // The last controller gone resets the root, and those that follow it are told.
    EXPECT_EQ(LookAndFeelControllerCount(), 0);
    EXPECT_EQ(root->GetKind(), lfUltraFlat);
    EXPECT_EQ(lf.GetKind(), lfUltraFlat);
    EXPECT_EQ(Log.back(), "lf OnChanged [kind]");
    // The spy is declared after lf and so is destroyed first; it leaves lf's listeners before that
    // happens.
    lf.RemoveChangeListener(&spy);
}

// Only listeners on the root count as controllers; adding one elsewhere is refused, and adding it
// to the root a second time does not count it twice.
TEST_F(LookAndFeelsTest, ControllersCountOnlyAtTheRoot) {
    TlkLookAndFeel* root = CurrentRootLookAndFeel();
    auto* a = new TlkLookAndFeelController(nullptr);
    auto* b = new TlkLookAndFeelController(nullptr);
    TlkLookAndFeel lf(nullptr);
    lf.AddChangeListener(a); // refused: not the root
    EXPECT_FALSE(lf.HasChangeListener(a));
    root->AddChangeListener(a); // already there
    EXPECT_EQ(LookAndFeelControllerCount(), 2);
    a->SetNativeStyle(true);
    a->Free();
    // The root keeps the freed controller's native style while another controller is still alive;
    // the last one to go clears every assigned value.
    EXPECT_TRUE(root->GetNativeStyle()); // one controller is left
    b->Free();
    EXPECT_FALSE(root->GetNativeStyle());
    EXPECT_EQ(root->GetAssignedValues(), Values{});
}

TEST_F(LookAndFeelsTest, AFreedMasterHandsItsListenersToTheRoot) {
    TlkLookAndFeel* root = CurrentRootLookAndFeel();
    TlkLookAndFeelController controller(nullptr);
    controller.SetKind(lfOffice11);
    auto master = std::make_unique<TlkLookAndFeel>(nullptr);
    master->SetKind(lfStandard);
    TlkLookAndFeel a(nullptr), b(nullptr);
    a.SetMasterLookAndFeel(master.get());
    b.SetMasterLookAndFeel(master.get());
    Watch(a, "a");
    Watch(b, "b");
    EXPECT_EQ(a.GetKind(), lfStandard);
    // Each follower of the freed master is moved to the root, and each gets one kind change
    // (Standard to Office11), in the order they were attached.
    master.reset();
    EXPECT_EQ(Log, (std::vector<std::string>{"a OnChanged [kind]", "b OnChanged [kind]"}));
    EXPECT_EQ(a.GetMasterLookAndFeel(), nullptr);
    EXPECT_EQ(a.GetKind(), lfOffice11);
    EXPECT_TRUE(root->HasChangeListener(&a));
    EXPECT_TRUE(root->HasChangeListener(&b));
}

TEST_F(LookAndFeelsTest, AMasterCycleIsRefused) {
    TlkLookAndFeel a(nullptr), b(nullptr), c(nullptr);
    b.SetMasterLookAndFeel(&a);
    c.SetMasterLookAndFeel(&b);
    // b follows a and c follows b, so making a follow c would close a loop; the set is ignored.
    a.SetMasterLookAndFeel(&c); // c follows b, which follows a
    EXPECT_EQ(a.GetMasterLookAndFeel(), nullptr);
    a.SetMasterLookAndFeel(&b);
    EXPECT_EQ(a.GetMasterLookAndFeel(), nullptr);
    a.SetMasterLookAndFeel(&a);
    EXPECT_EQ(a.GetMasterLookAndFeel(), nullptr);
    // The root takes no master.
    CurrentRootLookAndFeel()->SetMasterLookAndFeel(&a);
    EXPECT_EQ(CurrentRootLookAndFeel()->GetMasterLookAndFeel(), nullptr);
    // Assigning a look-and-feel whose master is this one keeps the master out too.
    a.SetKind(lfFlat);
    // Assign would copy b's master, which is a itself, so the master stays empty; the own kind is
    // copied without a loop.
    a.Assign(&b);
    EXPECT_EQ(a.GetMasterLookAndFeel(), nullptr);
    // A change still travels down the chain, once, and ends.
    a.SetKind(lfStandard);
    EXPECT_EQ(c.GetKind(), lfStandard);
}

TEST_F(LookAndFeelsTest, ListenersMayLeaveOrFreeOthersDuringAChange) {
    TlkLookAndFeel lf(nullptr);
    Spy first("first", &Log), third("third", &Log);
    auto second = std::make_unique<Spy>("second", &Log);
    lf.AddChangeListener(&first);
    lf.AddChangeListener(second.get());
    lf.AddChangeListener(&third);
    // During the first notification the handler frees second and unsubscribes itself; third must
    // still hear the change and second must be skipped.
    first.OnChange = [&] {
        lf.RemoveChangeListener(second.get());
        second.reset();
        lf.RemoveChangeListener(&first);
    };
    lf.SetKind(lfFlat);
    EXPECT_EQ(Log, (std::vector<std::string>{"first [kind]", "third [kind]"}));
    Log.clear();
    lf.SetKind(lfStandard);
    EXPECT_EQ(Log, (std::vector<std::string>{"third [kind]"}));
    lf.RemoveChangeListener(&third);
}

TEST_F(LookAndFeelsTest, AssignCopiesOwnValuesAndMasterWithOneNotification) {
    TlkLookAndFeel master(nullptr), source(nullptr), target(nullptr);
    master.SetNativeStyle(true);
    source.SetMasterLookAndFeel(&master);
    source.SetKind(lfFlat);
    Watch(target, "target");
    // Only the kind is assigned on the source, so only the kind is copied as assigned. The master
    // comes along too, and through it native style turns true. Both changes arrive in one
    // notification.
    target.Assign(&source);
    EXPECT_EQ(target.GetKind(), lfFlat);
    EXPECT_TRUE(target.GetNativeStyle());
    EXPECT_EQ(target.GetMasterLookAndFeel(), &master);
    EXPECT_EQ(target.GetAssignedValues(), Values{lfvKind});
    EXPECT_EQ(Log, (std::vector<std::string>{"target OnChanged [kind,native]"}));
}

TEST_F(LookAndFeelsTest, PainterChoice) {
    // The painter kinds are replaced by addresses of distinct bytes; only their identities are
    // compared.
    static char stubs[5];
    auto stub = [](int i) { return reinterpret_cast<TlkLookAndFeelPainterClass>(&stubs[i]); };
    TlkLookAndFeelPainterClass replaced[5];
    for (int i = 0; i < 5; ++i) {
        replaced[i] = GetLookAndFeelPainter(TlkLookAndFeelPainterKind(i));
        RegisterLookAndFeelPainter(TlkLookAndFeelPainterKind(i), stub(i));
    }
    TlkLookAndFeel lf(nullptr);
    struct Case {
        TlkLookAndFeelKind Kind;
        TlkLookAndFeelPainterKind Painter;
    };
    for (Case c : {Case{lfFlat, lpkFlat}, Case{lfStandard, lpkStandard}, Case{lfUltraFlat, lpkUltraFlat},
                   Case{lfOffice11, lpkOffice11}}) {
        lf.SetKind(c.Kind);
        EXPECT_EQ(lf.Painter(), stub(c.Painter));
    }
    // Native style with an engine that knows every class picks the themed painter, for the whole
    // control and for scroll bars.
    lf.SetNativeStyle(true);
    EXPECT_EQ(lf.Painter(), stub(lpkWinXP));
    EXPECT_EQ(lf.PainterForElement(teScrollBar), stub(lpkWinXP));
    // A theme without scroll bars: the scroll bar's painter is the kind's.
    win::SetThemeEngine(MakeEngine({"ScrollBar"}));
    EXPECT_EQ(lf.Painter(), stub(lpkWinXP));
    EXPECT_EQ(lf.PainterForElement(teScrollBar), stub(lpkOffice11));
    // Visual styles off: native style still chooses by kind.
    win::SetThemeEngine(nullptr);
    EXPECT_TRUE(lf.GetNativeStyle());
    EXPECT_EQ(lf.Painter(), stub(lpkOffice11));
    // The real painters are restored here; EXPECT failures do not return early, so this always
    // runs.
    for (int i = 0; i < 5; ++i)
        RegisterLookAndFeelPainter(TlkLookAndFeelPainterKind(i), replaced[i]);
}

TEST_F(LookAndFeelsTest, SystemColourChangesRecomputeTheColoursThenTellPrimaryThenOrdinaryNotifiers) {
    ASSERT_NE(SystemPaletteListenerWindow(), nullptr); // the root's notifier made it
    TlkLookAndFeel lf(nullptr);
    Watch(lf, "lf");
    // Each handler compares DockLight with this value, which shows whether the colours were
    // recomputed before the notifiers ran.
    const TColor newFace = 0x405060;
    std::vector<std::string> order;
    auto make = [&](const std::string& name, bool primary) {
        auto n = std::make_unique<TlkSystemPaletteChangedNotifier>(primary);
        n->OnSystemPaletteChanged = [&, name] {
            order.push_back(name + (DockLight == newFace ? "" : " (colours not updated)"));
        };
        return n;
    };
    auto n1 = make("n1", false);
    auto p1 = make("p1", true);
    auto n2 = make("n2", false);
    auto p2 = make("p2", true);
    const int elements[] = {win::COLOR_BTNFACE};
    const win::COLORREF values[] = {win::COLORREF(newFace)};
    win::SetSysColors(1, elements, values);
    win::BroadcastSystemMessage(win::WM_SYSCOLORCHANGE, 0, 0);
    // Primary notifiers run before ordinary ones, and within each group the most recently made
    // runs first.
    EXPECT_EQ(order, (std::vector<std::string>{"p2", "p1", "n2", "n1"}));
    // The look-and-feel objects were told too: by their own notifier, and through the root's.
    EXPECT_EQ(Log, (std::vector<std::string>{"lf OnChanged [native]", "lf OnChanged [native]"}));

    // A notifier that frees another: the freed one is skipped.
    order.clear();
    // p2 frees n2 while the broadcast is still walking the notifiers; n2 must not be called
    // afterwards.
    p2->OnSystemPaletteChanged = [&] {
        order.push_back("p2");
        n2.reset();
    };
    win::BroadcastSystemMessage(win::WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_EQ(order, (std::vector<std::string>{"p2", "p1", "n1"}));
}

TEST_F(LookAndFeelsTest, TheListenerWindowLivesWithTheNotifiers) {
    // The root's notifier holds the colour set; with the modules down, nothing is left.
    EXPECT_EQ(Office11ColorsUseCount(), 1);
    FinalizeLookAndFeel();
    EXPECT_EQ(SystemPaletteListenerWindow(), nullptr);
    EXPECT_EQ(Office11ColorsUseCount(), 0);
    EXPECT_EQ(CurrentRootLookAndFeel(), nullptr);
    {
        TlkSystemPaletteChangedNotifier n;
        EXPECT_NE(SystemPaletteListenerWindow(), nullptr);
        EXPECT_EQ(Office11ColorsUseCount(), 1);
        // Without a root a look-and-feel answers the defaults.
        TlkLookAndFeel lf(nullptr);
        EXPECT_EQ(lf.GetKind(), lfUltraFlat);
        TlkLookAndFeelController controller(nullptr);
        EXPECT_EQ(controller.GetKind(), lfUltraFlat);
        // With no root to write to, the controller's SetKind has no effect and it keeps answering
        // the default.
        controller.SetKind(lfFlat);
        EXPECT_EQ(controller.GetKind(), lfUltraFlat);
    }
    EXPECT_EQ(SystemPaletteListenerWindow(), nullptr);
    EXPECT_EQ(Office11ColorsUseCount(), 0);
}

TEST_F(LookAndFeelsTest, FreeingTheRootDetachesEveryone) {
    auto lf = std::make_unique<TlkLookAndFeel>(nullptr);
    TlkLookAndFeelController controller(nullptr);
    controller.SetKind(lfFlat);
    EXPECT_EQ(lf->GetKind(), lfFlat);
    // The object and the controller are still alive when the root goes; afterwards the object
    // works from its own values only.
    FinalizeLookAndFeel();
    EXPECT_EQ(CurrentRootLookAndFeel(), nullptr);
    // They outlive the root without touching it.
    lf->SetKind(lfStandard);
    EXPECT_EQ(lf->GetKind(), lfStandard);
    lf.reset();
}

} // namespace

namespace {

// Kind is stored only once it is assigned, native style only when assigned, and AssignedValues is
// never stored in this case.
TEST_F(LookAndFeelsTest, FormResourcesSetAndStoreOnlyAssignedValues) {
    TlkLookAndFeel lf(nullptr);
    const vcl::TPropInfo* kind = vcl::GetPropInfo(&lf, "Kind");
    const vcl::TPropInfo* native = vcl::GetPropInfo(&lf, "NativeStyle");
    const vcl::TPropInfo* assigned = vcl::GetPropInfo(&lf, "AssignedValues");
    ASSERT_TRUE(kind && native && assigned);
    EXPECT_FALSE(kind->IsStored(&lf));
    EXPECT_FALSE(native->IsStored(&lf));
    kind->SetOrd(&lf, lfOffice11);
    EXPECT_EQ(lf.GetKind(), lfOffice11);
    EXPECT_TRUE(kind->IsStored(&lf));
    EXPECT_FALSE(native->IsStored(&lf));
    EXPECT_FALSE(assigned->IsStored(&lf));
    ASSERT_NE(vcl::GetClass("TlkLookAndFeelController"), nullptr);
    // The controller is made through the class registry, the way a form resource would make it;
    // setting its NativeStyle property must still write to the root.
    std::unique_ptr<vcl::TPersistent> controller(vcl::GetClass("TlkLookAndFeelController")->Create(nullptr));
    vcl::GetPropInfo(controller.get(), "NativeStyle")->SetOrd(controller.get(), 1);
    EXPECT_TRUE(CurrentRootLookAndFeel()->GetNativeStyle());
}

} // namespace
