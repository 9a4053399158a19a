// Forms read from their layouts: every value kind, sub-objects, collections, string lists, pseudo-properties,
// references, event bindings, inherited layouts, writing back, and malformed layouts.
#include "VclControlsSupport.h"

#include "platform/vcl/Collection.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/FormResources.h"
#include "platform/vcl/FormText.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Streams.h"
#include "platform/vcl/StringList.h"
#include "platform/vcl/TypInfo.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <sstream>

using namespace vcl;

namespace {

// FrtRegister registers the value names, so layouts write these as identifiers such as fmFast. A
// TFrtOptions value is written as a set such as [foBold, foWide].
enum TFrtMode { fmOff, fmSlow, fmFast };
enum TFrtOption { foBold, foItalic, foWide };
using TFrtOptions = TSet<TFrtOption>;
enum TFrtPenKind { pkSolid, pkDash };

// A single static map counting Loaded calls per component name, shared by every class here. SetUp
// clears it before each test.
std::map<std::string, int>& FrtLoadedLog() {
    static std::map<std::string, int> log;
    return log;
}

// A persistent sub-object with no component of its own, reached through the probe's Pen property.
// It defaults to width 1 and pkSolid.
class TFrtPen : public TPersistent {
public:
    int32_t GetWidth() const { return FWidth; }
    void SetWidth(int32_t v) { FWidth = v; }
    TFrtPenKind GetStyle() const { return FStyle; }
    void SetStyle(TFrtPenKind v) { FStyle = v; }

private:
    int32_t FWidth = 1;
    TFrtPenKind FStyle = pkSolid;
};

// A collection item whose three fields are published in FrtRegister. Target is a component
// reference.
class TFrtItem : public TCollectionItem {
public:
    explicit TFrtItem(TCollection* c) : TCollectionItem(c) {}
    std::string Caption;
    int32_t Width = 0;
    TComponent* Target = nullptr;
};

// A string list that stores two values per line beside the lines, as pseudo-properties.
class TFrtCategories : public TStringList {
public:
    // Filled from the ItemsVisibles pseudo-property, not from the lines.
    std::vector<int64_t> ItemsVisible;
    std::vector<bool> Visible;

protected:
    // The base call keeps the lines themselves. Each pseudo-property then clears its vector before
    // reading a list, so a second read replaces rather than appends. The last argument has the
    // writer store it only when the vector is non-empty.
    void DefineProperties(TFiler* filer) override {
        TStringList::DefineProperties(filer);
        filer->DefineProperty(
            "ItemsVisibles",
            [this](TReader* r) {
                ItemsVisible.clear();
                r->ReadListBegin();
                // Reads integers until EndOfList reports the end of the list, which ReadListEnd
                // then consumes.
                while (!r->EndOfList())
                    ItemsVisible.push_back(r->ReadInteger());
                r->ReadListEnd();
            },
            [this](TWriter* w) {
                w->WriteListBegin();
                for (int64_t v : ItemsVisible)
                    w->WriteInteger(v);
                w->WriteListEnd();
            },
            !ItemsVisible.empty());
        filer->DefineProperty(
            "Visibles",
            [this](TReader* r) {
                Visible.clear();
                r->ReadListBegin();
                while (!r->EndOfList())
                    Visible.push_back(r->ReadBoolean());
                r->ReadListEnd();
            },
            [this](TWriter* w) {
                w->WriteListBegin();
                for (bool v : Visible)
                    w->WriteBoolean(v);
                w->WriteListEnd();
            },
            !Visible.empty());
    }
};

// Holds one field of each value kind the reader handles, published by the table in FrtRegister. In
// Loaded it records what state it saw.
class TFrtProbe : public TComponent {
public:
    explicit TFrtProbe(TComponent* owner) : TComponent(owner) {}

    int32_t Int = 0;
    int64_t Big = 0;
    double Ratio = 0;
    std::string Label;
    bool Flag = false;
    TFrtMode Mode = fmOff;
    TFrtOptions Options;
    int32_t Code = 0;
    TFrtProbe* Peer = nullptr;
    TComponent* Buddy = nullptr;
    TFrtPen Pen;
    TStringList Lines;
    TFrtCategories Categories;
    // Owned by the probe, with TFrtItem as the item class.
    TCollection Items{CollectionItemClassOf<TFrtItem>(), this};
    // Fixed at four slots and written through the Heights pseudo-property.
    std::array<int64_t, 4> Heights{};
    std::vector<uint8_t> Data;
    TNotifyEvent OnChange;

    // Set only by Loaded. ReadingInLoaded starts true, so a false value shows that Loaded ran with
    // csReading cleared.
    int LoadedCount = 0;
    TFrtProbe* PeerAtLoaded = nullptr;
    bool LoadingInLoaded = false;
    bool ReadingInLoaded = true;

    // Counts the call both on the object and by name in the shared log. It also keeps Peer as it
    // was, which shows whether references were resolved before Loaded.
    void Loaded() override {
        ++LoadedCount;
        ++FrtLoadedLog()[GetName()];
        PeerAtLoaded = Peer;
        LoadingInLoaded = GetComponentState().Contains(csLoading);
        ReadingInLoaded = GetComponentState().Contains(csReading);
        TComponent::Loaded();
    }

protected:
    void DefineProperties(TFiler* filer) override {
        // Values past the fourth are read and dropped, so the list is consumed to its end either
        // way. Heights is stored only when some slot is non-zero, as in {0, 0, 49, 0}.
        filer->DefineProperty(
            "Heights",
            [this](TReader* r) {
                r->ReadListBegin();
                for (size_t i = 0; !r->EndOfList(); ++i) {
                    const int64_t v = r->ReadInteger();
                    if (i < Heights.size())
                        Heights[i] = v;
                }
                r->ReadListEnd();
            },
            [this](TWriter* w) {
                w->WriteListBegin();
                for (int64_t v : Heights)
                    w->WriteInteger(v);
                w->WriteListEnd();
            },
            Heights != std::array<int64_t, 4>{});
        // The binary value's length comes from the stream's size, so Data is resized to it and
        // filled in one read. It is stored only when non-empty.
        filer->DefineBinaryProperty(
            "Data",
            [this](TStream* s) {
                Data.resize(static_cast<size_t>(s->GetSize()));
                s->ReadBuffer(Data.data(), static_cast<int32_t>(Data.size()));
            },
            [this](TStream* s) { s->WriteBuffer(Data.data(), static_cast<int32_t>(Data.size())); },
            !Data.empty());
        // Properties of older versions: read and dropped, never written.
        filer->DefineProperty(
            "OldFlag", [](TReader* r) { r->ReadBoolean(); }, nullptr, false);
        // Reads the value's kind, then names until an empty one. This steps over a set such as
        // [sdLeft, sdTop] without any enum for its names.
        filer->DefineProperty(
            "OldSides",
            [](TReader* r) {
                r->ReadValue();
                while (!r->ReadStr().empty()) {
                }
            },
            nullptr, false);
    }
};

// A component whose children are components of the form (as a bar manager's items are): the form owns
// them, the layout nests them inside the manager, and the manager gives them back to the writer.
class TFrtLeaf;
class TFrtManager : public TComponent {
public:
    explicit TFrtManager(TComponent* owner) : TComponent(owner) {}
    // Filled by each leaf's SetParentComponent while the layout is read.
    std::vector<TFrtLeaf*> Leaves;
    // Counts ReadState calls; the manager is read once.
    int ReadStateCount = 0;
    void ReadState(TReader* reader) override {
        TComponent::ReadState(reader);
        ++ReadStateCount;
    }
    void GetChildren(const TGetChildProc& proc, TComponent* root) override;
    void Notification(TComponent* component, TOperation operation) override;
};

class TFrtLeaf : public TComponent {
public:
    explicit TFrtLeaf(TComponent* owner) : TComponent(owner) {}
    TFrtManager* Manager = nullptr;
    TComponent* ParentAtReadState = nullptr;
    // A leaf counts as having a parent only once a manager has been set.
    bool HasParent() const override { return Manager != nullptr; }
    TComponent* GetParentComponent() const override { return Manager; }
    // Any value that is not a TFrtManager, null included, is ignored. A manager gets the leaf
    // appended to its Leaves, which is how it learns its children while reading.
    void SetParentComponent(TComponent* value) override {
        if (auto* m = dynamic_cast<TFrtManager*>(value)) {
            Manager = m;
            m->Leaves.push_back(this);
        }
    }
    void ReadState(TReader* reader) override {
        // Captured before the base ReadState reads the properties; the first test expects the
        // manager here.
        ParentAtReadState = reader->GetParent();
        TComponent::ReadState(reader);
    }
    void Notification(TComponent* component, TOperation operation) override {
        TComponent::Notification(component, operation);
        // Clears Manager when its manager goes away, so HasParent turns false.
        if (operation == opRemove && component == Manager)
            Manager = nullptr;
    }
};

// Hands the writer only the leaves that the root being written owns, so each of them is written
// nested inside this manager.
void TFrtManager::GetChildren(const TGetChildProc& proc, TComponent* root) {
    for (TFrtLeaf* leaf : Leaves)
        if (leaf->GetOwner() == root)
            proc(leaf);
}

// Drops any removed component from Leaves, so the list holds no freed leaf. Erasing a component
// that is not a leaf changes nothing.
void TFrtManager::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == opRemove)
        std::erase(Leaves, component);
}

class TFrtPanel : public TPanel {
public:
    explicit TFrtPanel(TComponent* owner) : TPanel(owner) {}
    void Loaded() override {
        // Counts Loaded by name, so tests can see it ran once for each control.
        ++FrtLoadedLog()[GetName()];
        TPanel::Loaded();
    }
};

class TFrtButton : public TButton {
public:
    explicit TFrtButton(TComponent* owner) : TButton(owner) {}
    void Loaded() override {
        ++FrtLoadedLog()[GetName()];
        TButton::Loaded();
    }
};

class TFrtForm : public TForm {
public:
    // Reads the layout registered under TFrtForm as soon as the form is made, so the fields below
    // are set by the time the constructor returns.
    explicit TFrtForm(TComponent* owner) : TForm(owner) { InitInheritedComponent(typeid(TFrtForm)); }

    // Set by the reader by component name through DefineFormClass. Freeing the component clears
    // its field, as the first test checks.
    TFrtProbe* Probe1 = nullptr;
    TFrtProbe* Probe2 = nullptr;
    TFrtPanel* Panel1 = nullptr;
    TFrtButton* Button1 = nullptr;
    int Clicks = 0;
    std::vector<TObject*> Changes;

    // Bound by name as event handlers: Button1Click to OnClick and ProbeChange to OnChange.
    void Button1Click(TObject*) { ++Clicks; }
    void ProbeChange(TObject* sender) { Changes.push_back(sender); }
    // Takes an int32_t, so it cannot serve as a TNotifyEvent; binding OnChange to it raises "does
    // not fit".
    void Resized(int32_t) {}

protected:
    struct NoLayout {};
    // Skips reading any layout, so subclasses can read their own layout or none.
    TFrtForm(TComponent* owner, NoLayout) : TForm(owner) {}
};

// The same form class without reading a layout: malformed layouts are read into it.
class TFrtBareForm : public TFrtForm {
public:
    // Gives a form with TFrtForm's fields and methods but no components, for layouts that a test
    // reads in itself.
    explicit TFrtBareForm(TComponent* owner) : TFrtForm(owner, NoLayout{}) {}
};

class TFrtChildForm : public TFrtForm {
public:
    // Reads the layout registered under TFrtChildForm. The test expects the base layout's
    // components as well, with the child's changes applied over them.
    explicit TFrtChildForm(TComponent* owner) : TFrtForm(owner, NoLayout{}) {
        InitInheritedComponent(typeid(TFrtChildForm));
    }
    TFrtProbe* Extra = nullptr;
};

class TFrtNoLayoutForm : public TForm {
public:
    // No layout is registered under this name, so this constructor raises EResNotFound.
    explicit TFrtNoLayoutForm(TComponent* owner) : TForm(owner) {
        InitInheritedComponent(typeid(TFrtNoLayoutForm));
    }
};

std::string FrtRead(const std::string& name) {
    // Read in binary mode so line endings reach the text unchanged, which the byte-exact
    // comparison in the writing test depends on.
    std::ifstream in(std::string(LOOMWICK_TEST_DATA) + "/vcl/forms/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

const TIdentMap* FrtIdents() {
    // Lets Code be written as fiZero or fiAnswer for 0 and 42. The map is static, so the pointer
    // stays valid.
    static const TIdentMap map{{{0, "fiZero"}, {42, "fiAnswer"}}};
    return &map;
}

const std::string& FrtReaderFormText() {
    // Read once and kept, since it serves both as the registered layout and as the expected output
    // when writing.
    static const std::string text = FrtRead("ReaderForm.txt");
    return text;
}

void FrtRegister() {
    // The static initializer runs the registration only once per process, though SetUp calls this
    // before every test.
    static const bool done = [] {
        RegisterEnumNames<TFrtMode>({"fmOff", "fmSlow", "fmFast"});
        RegisterEnumNames<TFrtOption>({"foBold", "foItalic", "foWide"});
        RegisterEnumNames<TFrtPenKind>({"pkSolid", "pkDash"});
        RegisterClass<TFrtProbe>("TFrtProbe");
        RegisterClass<TFrtPanel>("TFrtPanel");
        RegisterClass<TFrtManager>("TFrtManager");
        RegisterClass<TFrtLeaf>("TFrtLeaf");
        RegisterClass<TFrtButton>("TFrtButton");
        DefineClassProperties<TFrtPen>()
            .Property("Width", &TFrtPen::GetWidth, &TFrtPen::SetWidth)
            .Property("Style", &TFrtPen::GetStyle, &TFrtPen::SetStyle);
        DefineClassProperties<TFrtItem>()
            .Property(
                "Caption", [](TFrtItem* i) { return i->Caption; },
                [](TFrtItem* i, const std::string& v) { i->Caption = v; })
            .Property(
                "Width", [](TFrtItem* i) { return i->Width; }, [](TFrtItem* i, int32_t v) { i->Width = v; })
            .Property(
                "Target", [](TFrtItem* i) { return i->Target; },
                [](TFrtItem* i, TComponent* v) { i->Target = v; });
        // Each property pairs a name with a getter and a setter. Stored leaves Label out of
        // writing while it holds "hidden". The ident map lets Code be read and written as fiAnswer
        // rather than 42. Getter-only properties give sub-objects and lists that are read into the
        // existing object.
        DefineClassProperties<TFrtProbe>()
            .Property(
                "Int", [](TFrtProbe* p) { return p->Int; }, [](TFrtProbe* p, int32_t v) { p->Int = v; })
            .Property(
                "Big", [](TFrtProbe* p) { return p->Big; }, [](TFrtProbe* p, int64_t v) { p->Big = v; })
            .Property(
                "Ratio", [](TFrtProbe* p) { return p->Ratio; }, [](TFrtProbe* p, double v) { p->Ratio = v; })
            .Property(
                "Label", [](TFrtProbe* p) { return p->Label; },
                [](TFrtProbe* p, const std::string& v) { p->Label = v; })
            .Stored([](TFrtProbe* p) { return p->Label != "hidden"; })
            .Property(
                "Flag", [](TFrtProbe* p) { return p->Flag; }, [](TFrtProbe* p, bool v) { p->Flag = v; })
            .Property(
                "Mode", [](TFrtProbe* p) { return p->Mode; }, [](TFrtProbe* p, TFrtMode v) { p->Mode = v; })
            .Property(
                "Options", [](TFrtProbe* p) { return p->Options; },
                [](TFrtProbe* p, TFrtOptions v) { p->Options = v; })
            .Property(
                "Code", [](TFrtProbe* p) { return p->Code; }, [](TFrtProbe* p, int32_t v) { p->Code = v; },
                FrtIdents())
            .Property(
                "Peer", [](TFrtProbe* p) { return p->Peer; }, [](TFrtProbe* p, TFrtProbe* v) { p->Peer = v; })
            .Property(
                "Buddy", [](TFrtProbe* p) { return p->Buddy; },
                [](TFrtProbe* p, TComponent* v) { p->Buddy = v; })
            .Property("Pen", [](TFrtProbe* p) { return &p->Pen; })
            .Property("Lines", [](TFrtProbe* p) { return static_cast<TStringList*>(&p->Lines); })
            .Property("Categories", [](TFrtProbe* p) { return &p->Categories; })
            .Property("Items", [](TFrtProbe* p) { return &p->Items; })
            .Event("OnChange", &TFrtProbe::OnChange);
        DefineClassProperties<TFrtPanel>()
            .Property("Left", &TControl::GetLeft, &TControl::SetLeft)
            .Property("Top", &TControl::GetTop, &TControl::SetTop)
            .Property("Width", &TControl::GetWidth, &TControl::SetWidth)
            .Property("Height", &TControl::GetHeight, &TControl::SetHeight);
        // OnClick is declared on TControl, so the cast gives it a member pointer of TFrtButton's
        // type.
        DefineClassProperties<TFrtButton>()
            .Property("Left", &TControl::GetLeft, &TControl::SetLeft)
            .Property("Top", &TControl::GetTop, &TControl::SetTop)
            .Property("Width", &TControl::GetWidth, &TControl::SetWidth)
            .Property("Height", &TControl::GetHeight, &TControl::SetHeight)
            .Property("Caption", &TControl::GetCaption, &TControl::SetCaption)
            .Event("OnClick", static_cast<TNotifyEvent TFrtButton::*>(&TControl::OnClick));
        DefineClassProperties<TFrtForm>()
            .Property("Caption", &TControl::GetCaption, &TControl::SetCaption)
            .Property("Width", &TControl::GetWidth, &TControl::SetWidth)
            .Property("Height", &TControl::GetHeight, &TControl::SetHeight);
        // The reader sets these fields to the components of the same name and looks up event
        // handlers by these method names.
        DefineFormClass<TFrtForm>()
            .Field("Probe1", &TFrtForm::Probe1)
            .Field("Probe2", &TFrtForm::Probe2)
            .Field("Panel1", &TFrtForm::Panel1)
            .Field("Button1", &TFrtForm::Button1)
            .Method("Button1Click", &TFrtForm::Button1Click)
            .Method("ProbeChange", &TFrtForm::ProbeChange)
            .Method("Resized", &TFrtForm::Resized);
        // The derived forms declare TFrtForm as their base, so its properties, fields and methods
        // serve them too; the child adds Extra.
        DefineClassProperties<TFrtBareForm, TFrtForm>();
        DefineClassProperties<TFrtChildForm, TFrtForm>();
        DefineFormClass<TFrtBareForm, TFrtForm>();
        DefineFormClass<TFrtChildForm, TFrtForm>().Field("Extra", &TFrtChildForm::Extra);
        // Registered last, after every class and table that the layouts name.
        RegisterFormResource("TFrtForm", FrtReaderFormText());
        // "inherited Probe1" changes a component of the base layout, while "object Extra" adds a
        // new one whose Peer names the base's Probe1.
        RegisterFormResource("TFrtChildForm", "inherited ReaderChild: TFrtChildForm\n"
                                              "  Caption = 'Child'\n"
                                              "  inherited Probe1: TFrtProbe\n"
                                              "    Int = 7\n"
                                              "  end\n"
                                              "  object Extra: TFrtProbe\n"
                                              "    Peer = Probe1\n"
                                              "  end\n"
                                              "end\n");
        return true;
    }();
    (void)done;
}

// Reads a text layout into a new bare form; the form is returned even when reading failed.
void FrtReadInto(TComponent* root, const std::string& text) {
    // The text is converted to the binary form and read into the given root; anything the reader
    // raises goes to the caller.
    const std::string binary = ObjectTextToBinary(text);
    TReadOnlyMemoryStream stream(binary.data(), static_cast<int64_t>(binary.size()));
    TReader reader(&stream);
    reader.ReadRootComponent(root);
}

std::string FrtWriteText(TComponent* root) {
    // Writes the root into memory and turns the binary back into text, so tests compare plain
    // layouts.
    TMemoryStream stream;
    TWriter writer(&stream);
    writer.WriteRootComponent(root);
    return ObjectBinaryToText(
        std::string(static_cast<const char*>(stream.Memory()), size_t(stream.GetSize())));
}

class FormReader : public vcltest::VclControlsTest {
protected:
    void SetUp() override {
        VclControlsTest::SetUp();
        // Registration happens only once, but the Loaded log is cleared for every test.
        FrtRegister();
        FrtLoadedLog().clear();
    }
};

TEST_F(FormReader, LayoutBuildsAWorkingForm) {
    // The constructor reads the whole layout.
    auto* form = new TFrtForm(nullptr);
    EXPECT_EQ(form->GetName(), "ReaderForm");
    EXPECT_EQ(form->GetCaption(), "Reader test");
    EXPECT_EQ(form->GetWidth(), 420);
    ASSERT_NE(form->Probe1, nullptr);
    ASSERT_NE(form->Probe2, nullptr);
    ASSERT_NE(form->Panel1, nullptr);
    ASSERT_NE(form->Button1, nullptr);
    EXPECT_EQ(form->FindComponent("Button1"), form->Button1);

    TFrtProbe* p = form->Probe1;
    EXPECT_EQ(p->Int, -70000);
    EXPECT_EQ(p->Big, 5000000000LL);
    EXPECT_DOUBLE_EQ(p->Ratio, 0.25);
    EXPECT_EQ(p->Label, "It's\r\ntwo lines");
    EXPECT_TRUE(p->Flag);
    EXPECT_EQ(p->Mode, fmFast);
    EXPECT_EQ(p->Options, (TFrtOptions{foBold, foWide}));
    EXPECT_EQ(p->Code, 42);
    EXPECT_EQ(p->Peer, form->Probe2); // a reference to a component further down
    EXPECT_EQ(form->Probe2->Peer, p);
    EXPECT_EQ(p->Buddy, form->Button1);
    EXPECT_EQ(p->Pen.GetWidth(), 3);
    EXPECT_EQ(p->Pen.GetStyle(), pkDash);
    EXPECT_EQ(p->Lines.GetCommaText(), "one,two");
    EXPECT_EQ(p->Categories.GetCommaText(), "Default,File,Edit");
    // These two vectors come from the pseudo-properties stored beside the lines.
    EXPECT_EQ(p->Categories.ItemsVisible, (std::vector<int64_t>{2, 1, 0}));
    EXPECT_EQ(p->Categories.Visible, (std::vector<bool>{true, false, true}));
    ASSERT_EQ(p->Items.GetCount(), 2);
    auto* first = static_cast<TFrtItem*>(p->Items.GetItem(0));
    EXPECT_EQ(first->Caption, "first");
    EXPECT_EQ(first->Width, 120);
    EXPECT_EQ(first->Target, form->Panel1);
    EXPECT_EQ(static_cast<TFrtItem*>(p->Items.GetItem(1))->Caption, "second");
    // Only the third height is set; the others keep zero.
    EXPECT_EQ(p->Heights, (std::array<int64_t, 4>{0, 0, 49, 0}));
    EXPECT_EQ(p->Data, (std::vector<uint8_t>{0x00, 0x01, 0x02, 0x7F, 0x80, 0xFE, 0xFF}));

    // Controls get the component they were read inside as their parent.
    EXPECT_EQ(form->Panel1->GetParent(), form);
    EXPECT_EQ(form->Button1->GetParent(), form->Panel1);
    EXPECT_EQ(form->Button1->GetOwner(), form);
    EXPECT_EQ(form->Button1->GetCaption(), "Go");
    EXPECT_EQ(form->Button1->GetLeft(), 16);

    // Components nested in a component that is not a control get it as their parent component.
    auto* manager = dynamic_cast<TFrtManager*>(form->FindComponent("Manager1"));
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->Leaves.size(), 2u);
    EXPECT_EQ(manager->Leaves[0]->GetName(), "Leaf1");
    EXPECT_EQ(manager->Leaves[0]->GetOwner(), form);
    // During the leaf's ReadState, the reader's parent is the manager it is nested in.
    EXPECT_EQ(manager->Leaves[1]->ParentAtReadState, manager);
    EXPECT_EQ(manager->ReadStateCount, 1);

    // Loaded ran once for every component, after the references were resolved, with csLoading still set.
    for (const char* name : {"Probe1", "Probe2", "Panel1", "Button1"})
        EXPECT_EQ(FrtLoadedLog()[name], 1) << name;
    // Peer had already been resolved when Loaded ran.
    EXPECT_EQ(p->PeerAtLoaded, form->Probe2);
    // Loaded runs while csLoading is still set but after csReading has been cleared.
    EXPECT_TRUE(p->LoadingInLoaded);
    EXPECT_FALSE(p->ReadingInLoaded);
    EXPECT_FALSE(p->GetComponentState().Contains(csLoading));
    EXPECT_FALSE(form->GetComponentState().Contains(csLoading));

    // Events are bound to the form's methods by name.
    p->OnChange(p);
    form->Probe2->OnChange(form->Probe2);
    // The handlers were bound by method name, so calling them reaches ProbeChange with each
    // sender.
    EXPECT_EQ(form->Changes, (std::vector<TObject*>{p, form->Probe2}));
    form->Show();
    Pump();
    // A click on Button1 reaches Button1Click through its bound OnClick.
    Click(form->Button1, 10, 10);
    EXPECT_EQ(form->Clicks, 1);

    // A component freed later clears its field.
    form->Probe2->Free();
    EXPECT_EQ(form->Probe2, nullptr);
    form->Free();
}

TEST_F(FormReader, WritingTheFormGivesBackItsLayout) {
    auto* form = new TFrtForm(nullptr);
    // Compared byte for byte, so the layout file must be in exactly the writer's format.
    EXPECT_EQ(FrtWriteText(form), FrtReaderFormText());
    form->Free();
}

TEST_F(FormReader, InheritedLayoutReadsIntoTheBaseLayoutsComponents) {
    auto* form = new TFrtChildForm(nullptr);
    EXPECT_EQ(form->GetName(), "ReaderChild");
    EXPECT_EQ(form->GetCaption(), "Child");
    ASSERT_NE(form->Probe1, nullptr);
    EXPECT_EQ(form->Probe1->Int, 7);                     // changed by the derived layout
    EXPECT_EQ(form->Probe1->Label.substr(0, 4), "It's"); // kept from the base layout
    ASSERT_NE(form->Extra, nullptr);
    EXPECT_EQ(form->Extra->Peer, form->Probe1);
    // Each component is loaded once, even though two layouts were read.
    EXPECT_EQ(form->Probe1->LoadedCount, 1);
    EXPECT_EQ(form->Extra->LoadedCount, 1);
    EXPECT_EQ(FrtLoadedLog()["Button1"], 1);
    form->Free();
}

TEST_F(FormReader, FormClassWithoutLayoutRaises) {
    try {
        // The constructor raises before returning, so no form is left to free.
        new TFrtNoLayoutForm(nullptr);
        FAIL() << "no exception";
    } catch (const EResNotFound& e) {
        EXPECT_STREQ(e.what(), "Resource TFrtNoLayoutForm not found");
    }
}

TEST_F(FormReader, ReferencesIntoAnotherFormAndOldProperties) {
    auto* other = new TFrtBareForm(nullptr);
    other->SetName("OtherForm");
    auto* ok = new TFrtButton(other);
    ok->SetName("OkButton");
    auto* form = new TFrtBareForm(nullptr);
    // OldFlag and OldSides are read and dropped. OtherForm.OkButton names a component of another
    // form by that form's name.
    FrtReadInto(form, "object Main: TFrtBareForm\n"
                      "  object P: TFrtProbe\n"
                      "    OldFlag = True\n"
                      "    Buddy = OtherForm.OkButton\n"
                      "    OldSides = [sdLeft, sdTop]\n"
                      "    Int = 3\n"
                      "    Label = 'hidden'\n"
                      "  end\n"
                      "end\n");
    auto* p = static_cast<TFrtProbe*>(form->FindComponent("P"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Buddy, ok);
    EXPECT_EQ(p->Int, 3);
    EXPECT_EQ(p->Label, "hidden");
    // Old properties and those whose table says so are not written back; the reference keeps its form's
    // name.
    const std::string text = FrtWriteText(form);
    // Label "hidden" is left out by its Stored rule, and the old properties are never written.
    EXPECT_EQ(text, "object Main: TFrtBareForm\n"
                    "  Width = 320\n"
                    "  Height = 240\n"
                    "  object P: TFrtProbe\n"
                    "    Int = 3\n"
                    "    Buddy = OtherForm.OkButton\n"
                    "  end\n"
                    "end\n");
    form->Free();
    other->Free();
}

TEST_F(FormReader, ATextReadAloneLeavesReferencesOutsideItUnsetAndBindsNoEvents) {
    auto* other = new TFrtBareForm(nullptr);
    other->SetName("OtherForm");
    (new TFrtButton(other))->SetName("OkButton");
    auto* form = new TFrtBareForm(nullptr);
    const std::string binary = ObjectTextToBinary("object Main: TFrtBareForm\n"
                                                  "  object P: TFrtProbe\n"
                                                  "    Peer = Q\n"
                                                  "    Buddy = OtherForm.OkButton\n"
                                                  "    OnChange = ProbeChange\n"
                                                  "  end\n"
                                                  "  object Q: TFrtProbe\n"
                                                  "    Buddy = Nobody\n"
                                                  "    OnChange = NoSuchMethod\n"
                                                  "    Int = 4\n"
                                                  "  end\n"
                                                  "end\n");
    TReadOnlyMemoryStream stream(binary.data(), static_cast<int64_t>(binary.size()));
    TReader reader(&stream);
    // Reading alone resolves names only within this text: Peer = Q is set, names outside the text
    // stay unset and no event is bound.
    reader.SetReadAlone(true);
    reader.ReadRootComponent(form);
    auto* p = static_cast<TFrtProbe*>(form->FindComponent("P"));
    auto* q = static_cast<TFrtProbe*>(form->FindComponent("Q"));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(p->Peer, q);
    // Neither a reference into another form nor an unknown name raises here; both are left null.
    EXPECT_EQ(p->Buddy, nullptr);
    EXPECT_EQ(q->Buddy, nullptr);
    EXPECT_EQ(q->Int, 4);
    EXPECT_FALSE(p->OnChange);
    EXPECT_FALSE(q->OnChange);
    // Unbound events are not written back.
    EXPECT_EQ(FrtWriteText(form).find("OnChange"), std::string::npos);
    // The reader tells which references it left unset, in the order read.
    const auto& unset = reader.GetUnsetReferences();
    ASSERT_EQ(unset.size(), 2u);
    EXPECT_EQ(unset[0].Instance, p);
    EXPECT_EQ(unset[0].Property, "Buddy");
    EXPECT_EQ(unset[0].Name, "OtherForm.OkButton");
    EXPECT_EQ(unset[1].Instance, q);
    EXPECT_EQ(unset[1].Name, "Nobody");
    form->Free();
    other->Free();
}

TEST_F(FormReader, ClassLibraryControlsReadThroughTheirTables) {
    // Library classes are read through their own property tables, including nested values such as
    // Font.Name and string lists.
    const std::string layout = "object Dlg: TForm\n"
                               "  Caption = 'Dialog'\n"
                               "  Color = clWindow\n"
                               "  Font.Name = 'Arial'\n"
                               "  Font.Style = [fsBold]\n"
                               "  object Panel1: TPanel\n"
                               "    Left = 8\n"
                               "    Top = 4\n"
                               "    object OkButton: TButton\n"
                               "      Caption = 'OK'\n"
                               "      Cursor = crHandPoint\n"
                               "    end\n"
                               "  end\n"
                               "  object Top1: TPanel\n"
                               "    Align = alTop\n"
                               "  end\n"
                               "  object Memo1: TMemo\n"
                               "    Lines.Strings = (\n"
                               "      'a'\n"
                               "      'b')\n"
                               "  end\n"
                               "end\n";
    auto* form = new TForm(nullptr);
    FrtReadInto(form, layout);
    EXPECT_EQ(form->GetName(), "Dlg");
    EXPECT_EQ(form->GetCaption(), "Dialog");
    EXPECT_EQ(form->GetColor(), clWindow);
    EXPECT_EQ(form->GetFont()->GetName(), "Arial");
    auto* panel = dynamic_cast<TPanel*>(form->FindComponent("Panel1"));
    auto* ok = dynamic_cast<TButton*>(form->FindComponent("OkButton"));
    auto* memo = dynamic_cast<TMemo*>(form->FindComponent("Memo1"));
    ASSERT_TRUE(panel && ok && memo);
    EXPECT_EQ(panel->GetParent(), form);
    EXPECT_EQ(ok->GetParent(), panel);
    EXPECT_EQ(ok->GetCursor(), crHandPoint);
    EXPECT_EQ(memo->GetLines()->GetCommaText(), "a,b");
    // Aligned children are placed once everything is read.
    auto* top = static_cast<TControl*>(form->FindComponent("Top1"));
    EXPECT_EQ(top->GetWidth(), form->GetClientWidth());
    EXPECT_EQ(top->GetTop(), 0);

    // What the writer makes reads back to the same layout, and names stay in the object headers.
    const std::string written = FrtWriteText(form);
    // The writer keeps each name in the object header rather than writing it as a property.
    EXPECT_EQ(written.find("Name = 'OkButton'"), std::string::npos) << written;
    EXPECT_NE(written.find("Lines.Strings = (\n      'a'\n      'b')"), std::string::npos) << written;
    // Reading the written text and writing it again gives the same text.
    auto* again = new TForm(nullptr);
    FrtReadInto(again, written);
    EXPECT_EQ(FrtWriteText(again), written);
    again->Free();
    form->Free();
}

// Ordinal properties whose table declares their defaults, beside one that declares nothing.
class TFrtDeclared : public TComponent {
public:
    explicit TFrtDeclared(TComponent* owner) : TComponent(owner) {}
    bool Shown = true;           // declared without a default
    bool Wide = true;            // declared default False
    int32_t Count = 3;           // declared default 3
    TFrtOptions Options{foBold}; // declared without a default
    TFrtMode Mode = fmSlow;      // undeclared: compared with a fresh object
};

TEST_F(FormReader, DeclaredDefaultsDecideWhatIsStored) {
    // Registered the first time this test runs; a later run skips the registration.
    static const bool registered = [] {
        RegisterClass<TFrtDeclared>("TFrtDeclared");
        // NoDefault marks Shown and Options as having no default. Wide and Count declare False and
        // 3, and Mode declares nothing.
        DefineClassProperties<TFrtDeclared>()
            .Property(
                "Shown", [](TFrtDeclared* p) { return p->Shown; },
                [](TFrtDeclared* p, bool v) { p->Shown = v; })
            .NoDefault()
            .Property(
                "Wide", [](TFrtDeclared* p) { return p->Wide; }, [](TFrtDeclared* p, bool v) { p->Wide = v; })
            .Default(false)
            .Property(
                "Count", [](TFrtDeclared* p) { return p->Count; },
                [](TFrtDeclared* p, int32_t v) { p->Count = v; })
            .Default(3)
            .Property(
                "Options", [](TFrtDeclared* p) { return p->Options; },
                [](TFrtDeclared* p, TFrtOptions v) { p->Options = v; })
            .NoDefault()
            .Property(
                "Mode", [](TFrtDeclared* p) { return p->Mode; },
                [](TFrtDeclared* p, TFrtMode v) { p->Mode = v; });
        return true;
    }();
    (void)registered;
    struct Case {
        const char* Body; // the component's properties as read
        const char* Written;
    } cases[] = {
        // A fresh component stores what has no default and what differs from its declared one.
        {"", "    Shown = True\n    Wide = True\n    Options = [foBold]\n"},
        // Stated values are kept, the declared default a fresh object lacks too; a declared default a fresh
        // object has and a fresh object's undeclared value are left out.
        {"    Shown = False\n    Wide = False\n    Count = 3\n    Options = []\n    Mode = fmSlow\n",
         "    Shown = False\n    Wide = False\n    Options = []\n"},
        {"    Count = 4\n    Options = [foBold, foWide]\n    Mode = fmFast\n",
         "    Shown = True\n    Wide = True\n    Count = 4\n    Options = [foBold, foWide]\n"
         "    Mode = fmFast\n"},
    };
    // Each case starts from a fresh form. In the second case, Count holds 3, which is both its
    // declared default and its fresh value, and Mode holds fmSlow, its fresh value, so neither is
    // written.
    for (const Case& c : cases) {
        auto* form = new TFrtBareForm(nullptr);
        FrtReadInto(form, std::string("object Main: TFrtBareForm\n  object D: TFrtDeclared\n") + c.Body +
                              "  end\nend\n");
        EXPECT_EQ(FrtWriteText(form), std::string("object Main: TFrtBareForm\n  Width = 320\n  Height = 240\n"
                                                  "  object D: TFrtDeclared\n") +
                                          c.Written + "  end\nend\n")
            << c.Body;
        form->Free();
    }
}

struct FrtBadCase {
    const char* Body;    // components of the form, between its header and its end
    const char* Message; // a part of the error message
};

TEST_F(FormReader, MalformedLayoutsRaiseAndFreeWhatWasMade) {
    // Some cases need a note. 5000000000 does not fit Int's 32 bits. Mode = 2 is a number rather
    // than one of the registered names. Q is a panel, not the TFrtProbe that Peer takes. A panel
    // named Probe1 cannot fill the form's Probe1 field. Resized's signature does not fit OnChange.
    // The last case fails inside a nested control.
    const FrtBadCase cases[] = {
        {"object X: TNoSuchClass\nend\n", "Class TNoSuchClass not found"},
        {"object P: TFrtProbe\n Foo = 1\nend\n", "Error reading P.Foo: Property Foo does not exist"},
        {"object P: TFrtProbe\n Pen.Colour = 1\nend\n", "Error reading P.Pen.Colour: Property Colour"},
        {"object P: TFrtProbe\n Lines.Strings = (1)\nend\n", "Error reading P.Lines.Strings"},
        {"object P: TFrtProbe\n Int = 'text'\nend\n", "Error reading P.Int"},
        {"object P: TFrtProbe\n Int = 5000000000\nend\n", "out of range"},
        {"object P: TFrtProbe\n Mode = fmNope\nend\n", "Invalid property value 'fmNope'"},
        {"object P: TFrtProbe\n Mode = 2\nend\n", "Error reading P.Mode"},
        {"object P: TFrtProbe\n Flag = 1\nend\n", "Error reading P.Flag"},
        {"object P: TFrtProbe\n Options = [foBold, foNope]\nend\n", "'foNope'"},
        {"object P: TFrtProbe\n Code = fiNope\nend\n", "'fiNope'"},
        {"object P: TFrtProbe\n Ratio = 'x'\nend\n", "Error reading P.Ratio"},
        {"object P: TFrtProbe\n Pen = 1\nend\n", "Error reading P.Pen"},
        {"object P: TFrtProbe\n Items = <item Nope = 1 end>\nend\n", "Property Nope does not exist"},
        {"object P: TFrtProbe\n Peer = Nobody\nend\n", "Unresolved reference to 'Nobody'"},
        {"object P: TFrtProbe\n Peer = Q\nend\nobject Q: TFrtPanel\nend\n", "Error reading P.Peer"},
        {"object P: TFrtProbe\n Peer = 12\nend\n", "Error reading P.Peer"},
        {"object P: TFrtProbe\n OnChange = NoSuchMethod\nend\n", "Method NoSuchMethod not found"},
        {"object P: TFrtProbe\n OnChange = Resized\nend\n", "does not fit"},
        {"object P: TFrtProbe\nend\nobject P: TFrtProbe\nend\n", "A component named P already exists"},
        {"object Probe1: TFrtPanel\nend\n", "Field Probe1"},
        {"object P: TFrtProbe\nend\ninherited Ghost: TFrtProbe\nend\n", "Ancestor for 'Ghost' not found"},
        {"object Panel1: TFrtPanel\n object B: TFrtButton\n  Caption = 5\n end\nend\n",
         "Error reading B.Caption"},
    };
    for (const FrtBadCase& c : cases) {
        auto* form = new TFrtBareForm(nullptr);
        const std::string text = std::string("object Main: TFrtBareForm\n") + c.Body + "end\n";
        try {
            FrtReadInto(form, text);
            ADD_FAILURE() << "no exception for " << c.Body;
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
        // No component or control from the failed read is left on the form.
        EXPECT_EQ(form->GetComponentCount(), 0) << c.Body;
        EXPECT_EQ(form->GetControlCount(), 0) << c.Body;
        // The Probe1 field stays null after the failed read.
        EXPECT_EQ(form->Probe1, nullptr);
        EXPECT_FALSE(form->GetComponentState().Contains(csLoading));
        form->Free();
    }
}

TEST_F(FormReader, CollectionReadTwiceDropsWhatItsFirstItemsAwaited) {
    auto* form = new TFrtBareForm(nullptr);
    // The second Items value replaces the first collection, and the first item's pending reference
    // to Q must be dropped along with it.
    FrtReadInto(form, "object Main: TFrtBareForm\n"
                      "  object P: TFrtProbe\n"
                      "    Items = <item Target = Q end>\n"
                      "    Items = <item Caption = 'b' end>\n"
                      "  end\n"
                      "  object Q: TFrtProbe\n"
                      "  end\n"
                      "end\n");
    auto* p = static_cast<TFrtProbe*>(form->FindComponent("P"));
    ASSERT_EQ(p->Items.GetCount(), 1);
    EXPECT_EQ(static_cast<TFrtItem*>(p->Items.GetItem(0))->Caption, "b");
    // Target stays null, because the reference to Q left with the item that awaited it.
    EXPECT_EQ(static_cast<TFrtItem*>(p->Items.GetItem(0))->Target, nullptr);
    form->Free();
}

TEST_F(FormReader, EveryTruncationOfALayoutRaises) {
    const std::string binary = ObjectTextToBinary(FrtReaderFormText());
    // Every prefix, from the empty stream up to one byte short, must raise EReadError and leave no
    // component behind.
    for (size_t n = 0; n < binary.size(); ++n) {
        auto* form = new TFrtBareForm(nullptr);
        TReadOnlyMemoryStream stream(binary.data(), static_cast<int64_t>(n));
        TReader reader(&stream);
        EXPECT_THROW(reader.ReadRootComponent(form), EReadError) << n;
        EXPECT_EQ(form->GetComponentCount(), 0) << n;
        form->Free();
    }
}

TEST_F(FormReader, DeepNestingIsRefused) {
    TMemoryStream stream;
    TWriter writer(&stream);
    // Built by hand in binary: the signature, the root's class and name, and the end of the root's
    // property list.
    writer.WriteSignature();
    constexpr int depth = 1000;
    writer.WriteStr("TFrtBareForm");
    writer.WriteStr("Main");
    writer.WriteListEnd();
    // Each nested probe gets a class, an empty name and an empty property list, so 1000 probes lie
    // one inside the other.
    for (int i = 0; i < depth; ++i) {
        writer.WriteStr("TFrtProbe");
        writer.WriteStr("");
        writer.WriteListEnd();
    }
    // Closes the 1000 child lists and the root's own list, depth + 1 ends in all.
    for (int i = 0; i <= depth; ++i)
        writer.WriteListEnd();
    auto* form = new TFrtBareForm(nullptr);
    // Rewinds so the reader starts at the signature.
    stream.SetPosition(0);
    TReader reader(&stream);
    // The reader refuses this depth with EReadError, and no component is left on the form.
    EXPECT_THROW(reader.ReadRootComponent(form), EReadError);
    EXPECT_EQ(form->GetComponentCount(), 0);
    form->Free();
}

TEST_F(FormReader, RootOfTheNamedClassIsMadeWhenNoneIsGiven) {
    const std::string binary = ObjectTextToBinary("object Solo: TFrtProbe\n  Int = 9\nend\n");
    TReadOnlyMemoryStream stream(binary.data(), static_cast<int64_t>(binary.size()));
    TReader reader(&stream);
    // With a null root, the reader makes one of the class the layout names, TFrtProbe here, and
    // the caller owns it.
    TComponent* root = reader.ReadRootComponent(nullptr);
    auto* probe = dynamic_cast<TFrtProbe*>(root);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->GetName(), "Solo");
    EXPECT_EQ(probe->Int, 9);
    EXPECT_EQ(probe->LoadedCount, 1);
    root->Free();
}

} // namespace
