// Reading components from, and writing them to, the binary form: objects created by class name,
// properties set through the property tables, references and event bindings resolved by name.
#include "platform/vcl/Collection.h"
#include "platform/vcl/Component.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/FormResources.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/Streams.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TypInfo.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace vcl {

namespace {

// Objects, collections and sub-object paths nest; a hostile form could nest them without end.
constexpr int32_t FilerCompMaxDepth = 200;

// Describes an instance for error messages: a component by its name, or by its class name when
// unnamed; any other object by its name path.
std::string FilerCompDescribe(TPersistent* instance) {
    if (auto* c = dynamic_cast<TComponent*>(instance))
        return c->GetName().empty() ? c->ClassName() : c->GetName();
    return instance->GetNamePath();
}

// Recognises a message already built by PropertyError, so that ReadProperty passes it on instead
// of wrapping it again while a nested read (a collection item, say) unwinds.
bool FilerCompIsReadError(const std::exception& e) {
    return std::string_view(e.what()).starts_with("Error reading ");
}

// Restores a reader's owner and parent when the children of one object are done.
struct FilerCompScope {
    // The reader whose owner and parent are put back, and the values they had when the scope was
    // made.
    TReader& Reader;
    TComponent* Owner;
    TComponent* Parent;
    // Runs on normal return and on a throw alike, so siblings read after a failed or finished
    // object see the outer owner and parent again.
    ~FilerCompScope() {
        Reader.SetOwner(Owner);
        Reader.SetParent(Parent);
    }
};

} // namespace

// ---- TReader ----------------------------------------------------------------------------------------

TComponent* TReader::ReadRootComponent(TComponent* root) {
    RegisterVclClasses();
    ReadSignature();
    uint8_t flags;
    int32_t childPos;
    // The root's prefix is read for the stream's sake; its flags and child position are not used
    // for the root.
    ReadPrefix(flags, childPos);
    const std::string className = ReadStr();
    const std::string name = ReadStr();

    bool madeRoot = false;
    // Without a given root, the class named in the stream is made with no owner; an object that is
    // not a component is deleted and rejected.
    if (!root) {
        TPersistent* object = FindClass(className)->Create(nullptr);
        root = dynamic_cast<TComponent*>(object);
        if (!root) {
            delete object;
            throw EReadError("Class " + className + " is not a component");
        }
        madeRoot = true;
    }
    FRoot = root;
    FOwner = root;
    FParent = root;
    // Remembered so that a failed read leaves csLoading on a root that was already loading before
    // this call.
    const bool wasLoading = root->FComponentState.Contains(csLoading);
    root->FComponentState.Include(csLoading).Include(csReading);
    // The root is in FLoaded so that it has csReading cleared and gets Loaded like the components
    // read into it.
    FLoaded.push_back(root);
    try {
        // Example: the stream names the root Form1 and its owner already has another Form1; the
        // loop tries Form1_1, then Form1_2, and stops at the first name the owner lacks or that
        // finds the root itself.
        if (!name.empty() && !SameText(root->GetName(), name)) {
            // A second instance of a form owned by the same owner gets a name of its own.
            std::string unique = name;
            TComponent* owner = root->GetOwner();
            for (int i = 1; owner && owner->FindComponent(unique) && owner->FindComponent(unique) != root;
                 ++i)
                unique = name + "_" + std::to_string(i);
            root->SetName(unique);
        }
        // References named while reading only go into FFixups; FixupReferences sets them once
        // every component of the stream exists, so forward references work.
        root->ReadState(this);
        FixupReferences();
    } catch (...) {
        // On failure, the components this read made are freed newest first; the loop below
        // compares pointers only and never touches a freed one.
        for (auto it = FCreated.rbegin(); it != FCreated.rend(); ++it)
            (*it)->Free();
        // Components read into but not made here survive; they lose csReading, and csLoading too
        // unless it is the root that was loading before.
        for (TComponent* c : FLoaded)
            if (std::find(FCreated.begin(), FCreated.end(), c) == FCreated.end()) {
                c->FComponentState.Exclude(csReading);
                if (!(c == root && wasLoading))
                    c->FComponentState.Exclude(csLoading);
            }
        FCreated.clear();
        FLoaded.clear();
        FFixups.clear();
        // A root passed in by the caller is left alive; only one made here is freed before the
        // exception goes on.
        if (madeRoot)
            root->Free();
        throw;
    }
    // Success: csReading goes from every loaded component before any Loaded call runs.
    for (TComponent* c : FLoaded)
        c->FComponentState.Exclude(csReading);
    // Moved out and cleared so the reader is empty again even if a Loaded handler reads through
    // it.
    std::vector<TComponent*> loaded = std::move(FLoaded);
    FLoaded.clear();
    FCreated.clear();
    // With a loaded list, as InitInheritedComponent uses for several layouts on one root,
    // components are gathered once each and Loaded is left to the caller; otherwise each gets
    // Loaded now, in the order first loaded.
    if (FLoadedList) {
        for (TComponent* c : loaded)
            if (std::find(FLoadedList->begin(), FLoadedList->end(), c) == FLoadedList->end())
                FLoadedList->push_back(c);
    } else {
        for (TComponent* c : loaded)
            c->Loaded();
    }
    return root;
}

// FDepth counts nesting across components and collections; the limit guards against endless
// nesting in the stream.
TComponent* TReader::ReadComponent(TComponent*) {
    if (++FDepth > FilerCompMaxDepth)
        throw EReadError("Form data nested too deeply");
    uint8_t flags;
    int32_t childPos;
    ReadPrefix(flags, childPos);
    const std::string className = ReadStr();
    const std::string name = ReadStr();
    TComponent* result = nullptr;
    // An inherited entry adds to a component an earlier layout or the constructor made; it is
    // found by name among FOwner's components and listed in FLoaded once, however many layouts
    // name it.
    if (flags & ffInherited) {
        // Made by an ancestor's resource (or the constructor): read into the existing component.
        result = FOwner ? FOwner->FindComponent(name) : nullptr;
        if (!result)
            throw EReadError("Ancestor for '" + name + "' not found");
        result->FComponentState.Include(csLoading).Include(csReading);
        if (std::find(FLoaded.begin(), FLoaded.end(), result) == FLoaded.end())
            FLoaded.push_back(result);
    } else {
        // A new component is owned by FOwner and recorded in FCreated, so a failed read frees it.
        TPersistent* object = FindClass(className)->Create(FOwner);
        result = dynamic_cast<TComponent*>(object);
        if (!result) {
            delete object;
            throw EReadError("Class " + className + " is not a component");
        }
        FCreated.push_back(result);
        result->FComponentState.Include(csLoading).Include(csReading);
        FLoaded.push_back(result);
        if (!name.empty()) {
            result->SetName(name);
            // Only components owned directly by the root fill the root's fields of the same name;
            // a false Assign means the field's class does not fit.
            if (FRoot && result->GetOwner() == FRoot)
                if (const TFormClassTable::TFieldEntry* field = FindField(FRoot, name))
                    if (!field->Assign(FRoot, result))
                        throw EReadError("Field " + name + " is not of class " + className);
        }
        // A component is never made its own parent.
        if (FParent && FParent != result)
            result->SetParentComponent(FParent);
    }
    // The child order is set only when the stream carries a position.
    if ((flags & ffChildPos) && FParent)
        FParent->SetChildOrder(result, childPos);
    // ReadState reads the component's properties and children through ReadData.
    result->ReadState(this);
    --FDepth;
    return result;
}

// Properties come first, up to their end marker; then the children, each with this instance as
// parent.
void TReader::ReadData(TComponent* instance) {
    while (!EndOfList())
        ReadProperty(instance);
    ReadListEnd();
    FilerCompScope scope{*this, FOwner, FParent};
    FParent = instance;
    // With no owner set, children go to the root.
    if (!FOwner)
        FOwner = FRoot;
    while (!EndOfList())
        ReadComponent(nullptr);
    ReadListEnd();
}

void TReader::PropertyError(TPersistent* instance, const std::string& path, const std::string& message) {
    throw EReadError("Error reading " + FilerCompDescribe(instance) + "." + path + ": " + message);
}

// A dotted path such as Font.Style walks object-valued properties for every segment but the last:
// target becomes the Font object and FPropName becomes Style. Component references cannot be
// walked through.
void TReader::ReadProperty(TPersistent* instance) {
    const std::string path = ReadStr();
    try {
        TPersistent* target = instance;
        size_t start = 0;
        for (size_t dot; (dot = path.find('.', start)) != std::string::npos; start = dot + 1) {
            const std::string segment = path.substr(start, dot - start);
            const TPropInfo* p = GetPropInfo(target, segment);
            if (!p || p->Kind != tkClass || p->IsComponentReference || !p->GetObject)
                throw EReadError("Property " + segment + " does not exist");
            target = p->GetObject(target);
            if (!target)
                throw EReadError("Property " + segment + " holds no object");
        }
        FPropName = path.substr(start);
        // A published property is read straight away; any other name is offered to the target's
        // DefineProperties.
        if (const TPropInfo* p = GetPropInfo(target, FPropName)) {
            ReadPropValue(target, *p);
            return;
        }
        // DefineProperty or DefineBinaryProperty sets FPropHandled when one of them matches
        // FPropName.
        FPropHandled = false;
        const int64_t before = FStream->GetPosition();
        target->DefineProperties(this);
        if (!FPropHandled)
            throw EReadError("Property " + FPropName + " does not exist");
        // A reader that took nothing would leave the value to be read as the next property's name.
        if (FStream->GetPosition() == before)
            SkipValue();
    } catch (const std::exception& e) {
        if (FilerCompIsReadError(e))
            throw;
        PropertyError(instance, path, e.what());
    }
}

// Each case reads one value in the form its kind uses and stores it through the property's setter;
// readOnly throws, so no case goes on without a setter.
void TReader::ReadPropValue(TPersistent* instance, const TPropInfo& prop) {
    auto readOnly = [&] { throw EReadError("Property " + prop.Name + " is read-only"); };
    switch (prop.Kind) {
    case tkInteger:
    case tkInt64: {
        if (!prop.SetOrd)
            readOnly();
        int64_t value;
        // An integer may be stored as an identifier, turned into a number through the property's
        // IdentMap.
        if (NextValue() == vaIdent) {
            const std::string ident = ReadIdent();
            int32_t v;
            if (!prop.IdentMap || !prop.IdentMap->IdentToInt(ident, v))
                throw EReadError("Invalid property value '" + ident + "'");
            value = v;
        } else {
            value = ReadInteger();
        }
        // For tkInteger, both signed and unsigned 32-bit values pass: 4294967295 is accepted,
        // 4294967296 and -2147483649 are not. tkInt64 values are not checked.
        if (prop.Kind == tkInteger && (value < INT32_MIN || value > int64_t(UINT32_MAX)))
            throw EReadError("Invalid property value: " + std::to_string(value) + " is out of range");
        prop.SetOrd(instance, value);
        break;
    }
    case tkFloat:
        if (!prop.SetFloat)
            readOnly();
        prop.SetFloat(instance, ReadFloat());
        break;
    case tkString:
        if (!prop.SetStr)
            readOnly();
        prop.SetStr(instance, ReadString());
        break;
    case tkBoolean:
        if (!prop.SetOrd)
            readOnly();
        prop.SetOrd(instance, ReadBoolean() ? 1 : 0);
        break;
    // The identifier is matched against Names without regard to case; example: Names {alNone,
    // alTop} with MinValue 0 and ALTOP gives 1.
    case tkEnumeration: {
        if (!prop.SetOrd)
            readOnly();
        if (NextValue() != vaIdent)
            throw EReadError("Invalid property value: an identifier was expected");
        const std::string ident = ReadIdent();
        const TEnumInfo* info = prop.EnumInfo;
        size_t index = 0;
        while (info && index < info->Names.size() && !SameText(info->Names[index], ident))
            ++index;
        if (!info || index == info->Names.size())
            throw EReadError("Invalid property value '" + ident + "'");
        prop.SetOrd(instance, info->MinValue + static_cast<int64_t>(index));
        break;
    }
    // A set is vaSet followed by element names and ended by an empty name; each element's ordinal
    // sets one bit, so only ordinals 0 to 63 fit. Example: elements of ordinals 0 and 2 give 5.
    case tkSet: {
        if (!prop.SetOrd)
            readOnly();
        if (ReadValue() != vaSet)
            throw EReadError("Invalid property value: a set was expected");
        uint64_t bits = 0;
        for (std::string e = ReadStr(); !e.empty(); e = ReadStr()) {
            const TEnumInfo* info = prop.EnumInfo;
            size_t index = 0;
            while (info && index < info->Names.size() && !SameText(info->Names[index], e))
                ++index;
            const int64_t ord = info ? info->MinValue + static_cast<int64_t>(index) : -1;
            if (!info || index == info->Names.size() || ord < 0 || ord > 63)
                throw EReadError("Invalid property value '" + e + "'");
            bits |= uint64_t(1) << ord;
        }
        prop.SetOrd(instance, static_cast<int64_t>(bits));
        break;
    }
    case tkClass:
        // A nil reference is cleared at once; a named one is queued for FixupReferences.
        if (prop.IsComponentReference) {
            if (!prop.SetObject)
                readOnly();
            const TValueType v = NextValue();
            if (v == vaNil) {
                ReadValue();
                prop.SetObject(instance, nullptr);
            } else if (v == vaIdent) {
                // The component may come later in the form, or live in another form: resolved at the end.
                FFixups.push_back({instance, &prop, ReadIdent()});
            } else {
                throw EReadError("Invalid property value: a component name was expected");
            }
        } else {
            // An object-valued property is read here only as a collection, or as nil when it has a
            // setter; its own properties come as dotted paths through ReadProperty.
            TPersistent* object = prop.GetObject ? prop.GetObject(instance) : nullptr;
            const TValueType v = NextValue();
            if (v == vaCollection) {
                auto* collection = dynamic_cast<TCollection*>(object);
                if (!collection)
                    throw EReadError("Invalid property value: " + prop.Name + " is not a collection");
                ReadCollection(collection);
            } else if (v == vaNil && prop.SetObject) {
                ReadValue();
                prop.SetObject(instance, nullptr);
            } else {
                throw EReadError("Invalid property value");
            }
        }
        break;
    // A nil handler clears both the event and the root's record of its binding, so the writer
    // leaves it out.
    case tkMethod: {
        if (!prop.SetMethod)
            readOnly();
        const TValueType v = NextValue();
        if (v == vaNil) {
            ReadValue();
            prop.SetMethod(instance, std::any());
            if (FRoot)
                FRoot->SetEventBinding(instance, prop.Name, {});
            break;
        }
        if (v != vaIdent)
            throw EReadError("Invalid property value: a method name was expected");
        const std::string method = ReadIdent();
        // When reading alone, the method name is consumed but nothing is bound.
        if (FReadAlone)
            break;
        // The handler must be in the root's method table and of the event's function type; it is
        // bound to the root, and its name is kept so the writer can store it again.
        const TFormClassTable::TMethodEntry* entry = FindMethod(FRoot, method);
        if (!entry)
            throw EReadError("Method " + method + " not found");
        if (entry->FunctionType != prop.ClassType)
            throw EReadError("Method " + method + " does not fit the event " + prop.Name);
        prop.SetMethod(instance, entry->Bind(FRoot));
        FRoot->SetEventBinding(instance, prop.Name, method);
        break;
    }
    }
}

// FDepth is shared with ReadComponent, so collections count toward the same nesting limit.
void TReader::ReadCollection(TCollection* collection) {
    if (ReadValue() != vaCollection)
        throw EReadError("Invalid property value: a collection was expected");
    if (++FDepth > FilerCompMaxDepth)
        throw EReadError("Form data nested too deeply");
    WithUpdate(collection, [&] {
        // Existing items are cleared only when the stream has at least one, so an empty list keeps
        // the items the collection already holds.
        if (!EndOfList()) {
            ForgetItemsOf(collection);
            collection->Clear();
        }
        while (!EndOfList()) {
            const TValueType v = NextValue();
            // An item may carry an index; it is read and dropped, and items are appended in stream
            // order.
            if (v == vaInt8 || v == vaInt16 || v == vaInt32)
                ReadInteger(); // the item's index in the ancestor: items are read in order
            TCollectionItem* item = collection->Add();
            ReadListBegin();
            while (!EndOfList())
                ReadProperty(item);
            ReadListEnd();
        }
        ReadListEnd();
    });
    --FDepth;
}

// The items of a collection read twice are freed before the second read: references still to be resolved
// for them (or for objects inside them) and their event bindings go with them.
void TReader::ForgetItemsOf(TCollection* collection) {
    // A pending reference is dropped when its instance's owner chain reaches the collection before
    // any component; the walk stops after 256 steps.
    std::erase_if(FFixups, [collection](const TFixup& f) {
        int32_t steps = 0;
        for (TPersistent* p = f.Instance; p && steps < 256; p = p->GetOwner(), ++steps) {
            if (p == collection)
                return true;
            if (dynamic_cast<TComponent*>(p))
                return false;
        }
        return false;
    });
    if (!FRoot)
        return;
    // Event bindings recorded for the items themselves are removed before Clear frees the items.
    std::vector<TPersistent*> items;
    for (int32_t i = 0; i < collection->GetCount(); ++i)
        items.push_back(collection->GetItem(i));
    std::erase_if(FRoot->FEventBindings, [&items](const TComponent::TEventBinding& b) {
        return std::find(items.begin(), items.end(), b.Instance) != items.end();
    });
}

// DefineProperties calls this for each property it defines; only the first whose name matches
// FPropName, case aside, reads its value.
void TReader::DefineProperty(const std::string& name, const TReaderProc& readData, const TWriterProc&, bool) {
    if (FPropHandled || !readData || !SameText(name, FPropName))
        return;
    FPropHandled = true;
    readData(this);
}

void TReader::DefineBinaryProperty(const std::string& name, const TStreamProc& readData, const TStreamProc&,
                                   bool) {
    if (FPropHandled || !readData || !SameText(name, FPropName))
        return;
    FPropHandled = true;
    // The whole block is read first and handed over as a read-only stream, so the callback sees
    // only its own bytes.
    const std::vector<uint8_t> data = ReadBinary();
    TReadOnlyMemoryStream stream(data.data(), static_cast<int64_t>(data.size()));
    readData(&stream);
}

// A plain name is the root or a component the root owns. A dotted name such as Form2.Panel1 starts
// at the root, a global component or a component of the root's owner, then finds each further
// segment among the previous one's components; a failed step gives null.
TComponent* TReader::ResolveReference(const std::string& name) const {
    const size_t dot = name.find('.');
    if (dot == std::string::npos)
        return SameText(name, FRoot->GetName()) ? FRoot : FRoot->FindComponent(name);
    const std::string rootName = name.substr(0, dot);
    TComponent* c = nullptr;
    if (SameText(rootName, FRoot->GetName()))
        c = FRoot;
    if (!c)
        c = FindGlobalComponent(rootName);
    if (!c && FRoot->GetOwner())
        c = FRoot->GetOwner()->FindComponent(rootName);
    for (size_t start = dot + 1; c;) {
        const size_t next = name.find('.', start);
        c = c->FindComponent(
            name.substr(start, next == std::string::npos ? std::string::npos : next - start));
        if (next == std::string::npos)
            break;
        start = next + 1;
    }
    return c;
}

void TReader::FixupReferences() {
    // Taken out first so FFixups is empty whatever happens while setting.
    std::vector<TFixup> fixups = std::move(FFixups);
    FFixups.clear();
    for (const TFixup& f : fixups) {
        TComponent* target = ResolveReference(f.Name);
        // When reading alone, a target that is neither the root nor loaded by this read counts as
        // unresolved and is recorded in FUnsetReferences instead of raising an error.
        if (FReadAlone && target && target != FRoot &&
            std::find(FLoaded.begin(), FLoaded.end(), target) == FLoaded.end())
            target = nullptr;
        if (!target && FReadAlone) {
            FUnsetReferences.push_back({f.Instance, f.Prop->Name, f.Name});
            continue;
        }
        if (!target)
            PropertyError(f.Instance, f.Prop->Name, "Unresolved reference to '" + f.Name + "'");
        try {
            f.Prop->SetObject(f.Instance, target);
        } catch (const std::exception& e) {
            PropertyError(f.Instance, f.Prop->Name, e.what());
        }
    }
}

// ---- TWriter ----------------------------------------------------------------------------------------

TWriter::~TWriter() {
    // Frees the default objects DefaultsFor cached.
    for (auto& [type, object] : FDefaults)
        if (object)
            object->Free();
}

// One fresh object per dynamic type is made and cached, a null result too, so the search is not
// repeated; properties equal to its values are left out.
TPersistent* TWriter::DefaultsFor(TPersistent* instance) {
    std::type_index type = typeid(*instance);
    // A root whose class has a layout would read it when made: its defaults come from the class it derives
    // from.
    if (instance == FRoot && !FindFormResource(instance->ClassName()).empty())
        type = GetPropTableBase(type);
    auto found = FDefaults.find(type);
    if (found != FDefaults.end())
        return found->second;
    TPersistent* fresh = nullptr;
    // An item's defaults are a new item of its collection's item class, made without a collection.
    if (auto* item = dynamic_cast<TCollectionItem*>(instance)) {
        if (item->GetCollection() && item->GetCollection()->GetItemClass())
            fresh = item->GetCollection()->GetItemClass()(nullptr);
    } else {
        // Otherwise the type and then its bases are tried until a registered class can be made.
        for (std::type_index t = type; t != typeid(void) && !fresh; t = GetPropTableBase(t))
            if (const TPersistentClass* cls = GetClassByType(t))
                fresh = cls->Create(nullptr);
    }
    FDefaults[type] = fresh;
    return fresh;
}

// An unnamed component gives an empty name, and its reference is not written. The root and the
// root's components go by their bare names; others go by owner and name, as Form2.Button1, which
// ResolveReference finds through its first segment.
std::string TWriter::ReferenceName(TComponent* component) const {
    if (component->GetName().empty())
        return {};
    if (component == FRoot || component->GetOwner() == FRoot)
        return component->GetName();
    TComponent* owner = component->GetOwner();
    if (owner && !owner->GetName().empty())
        return owner->GetName() + "." + component->GetName();
    return component->GetName();
}

// FRoot is set first, since names, references and event bindings are judged against it.
void TWriter::WriteRootComponent(TComponent* root) {
    RegisterVclClasses();
    FRoot = root;
    WriteSignature();
    WriteComponent(root);
}

// Prefix flags are 0: no inherited mark and no child position, so a reader makes every written
// component anew.
void TWriter::WriteComponent(TComponent* component) {
    if (++FDepth > FilerCompMaxDepth)
        throw EWriteError("Components nested too deeply to stream");
    if (!FRoot)
        FRoot = component;
    {
        const bool wasWriting = component->FComponentState.Contains(csWriting);
        component->FComponentState.Include(csWriting);
        // csWriting is removed only if this call added it, even when WriteState throws.
        ScopeExit written([component, wasWriting]() noexcept {
            if (!wasWriting)
                component->FComponentState.Exclude(csWriting);
        });
        WritePrefix(0, 0);
        WriteStr(component->ClassName());
        WriteStr(component->GetName());
        component->WriteState(this);
    }
    --FDepth;
}

// Mirrors ReadData: properties and their end marker, then children and theirs.
void TWriter::WriteData(TComponent* component) {
    WriteObjectProperties(component, DefaultsFor(component), "");
    WriteListEnd();
    component->GetChildren([this](TComponent* child) { WriteComponent(child); }, FRoot);
    WriteListEnd();
}

void TWriter::WriteProperties(TPersistent* instance) {
    WriteObjectProperties(instance, DefaultsFor(instance), "");
}

// The prefix, such as Font., gives sub-object properties the dotted paths ReadProperty walks.
void TWriter::WriteObjectProperties(TPersistent* instance, TPersistent* defaults, const std::string& prefix) {
    if (++FDepth > FilerCompMaxDepth)
        throw EWriteError("Objects nested too deeply to stream");
    for (const TPropInfo* p : GetPropList(instance)) {
        // The defaults may be of a base class (a root whose own class reads a layout when made): they
        // answer only for the properties their class has.
        TPersistent* d = defaults && GetPropInfo(defaults, p->Name) == p ? defaults : nullptr;
        WriteProperty(instance, d, *p, prefix);
    }
    {
        // FPropPath carries the prefix to DefineProperty for the duration of DefineProperties and
        // is restored even on a throw.
        std::string saved = std::exchange(FPropPath, prefix);
        ScopeExit restore([&]() noexcept { FPropPath.swap(saved); });
        instance->DefineProperties(this);
    }
    --FDepth;
}

void TWriter::WriteProperty(TPersistent* instance, TPersistent* defaults, const TPropInfo& prop,
                            const std::string& prefix) {
    // A component's name is stored in its object header.
    if (prefix.empty() && SameText(prop.Name, "Name") && dynamic_cast<TComponent*>(instance))
        return;
    // IsStored can leave a property out for an instance.
    if (prop.IsStored && !prop.IsStored(instance))
        return;
    const std::string name = prefix + prop.Name;
    switch (prop.Kind) {
    case tkInteger:
    case tkInt64:
    case tkBoolean:
    case tkEnumeration:
    case tkSet: {
        // Without both getter and setter a value could not be read back, so it is not written.
        if (!prop.SetOrd || !prop.GetOrd)
            return;
        const int64_t value = prop.GetOrd(instance);
        // A declared default is left out only where a fresh object has it too: a class whose constructor
        // sets another value would read the left-out default back as its own.
        if (prop.DefaultRule == TPropInfo::TDefaultRule::Declared) {
            if (value == prop.DefaultValue && (!defaults || prop.GetOrd(defaults) == value))
                return;
        } else if (prop.DefaultRule == TPropInfo::TDefaultRule::FreshObject) {
            if (defaults && prop.GetOrd(defaults) == value)
                return;
        }
        if (prop.Kind == tkEnumeration) {
            const TEnumInfo* info = prop.EnumInfo;
            const int64_t index = info ? value - info->MinValue : -1;
            // index is value minus MinValue, as the reader adds it back.
            if (!info || index < 0 || index >= static_cast<int64_t>(info->Names.size()))
                return; // a value without a name cannot be read back
            WriteStr(name);
            WriteIdent(info->Names[size_t(index)]);
        } else if (prop.Kind == tkSet) {
            WriteStr(name);
            WriteValue(vaSet);
            const TEnumInfo* info = prop.EnumInfo;
            // Bit b is written as Names[b - MinValue]; set bits with no name are dropped, and the
            // empty name ends the list as the reader expects.
            for (int bit = 0; bit < 64 && info; ++bit) {
                const int64_t index = bit - info->MinValue;
                if (((uint64_t(value) >> bit) & 1) && index >= 0 && index < int64_t(info->Names.size()))
                    WriteStr(info->Names[size_t(index)]);
            }
            WriteStr("");
        } else if (prop.Kind == tkBoolean) {
            WriteStr(name);
            WriteBoolean(value != 0);
        } else {
            WriteStr(name);
            std::string ident;
            // Only values in int32 range are offered to IdentMap; others are written as numbers.
            if (prop.IdentMap && value >= INT32_MIN && value <= INT32_MAX &&
                prop.IdentMap->IntToIdent(static_cast<int32_t>(value), ident))
                WriteIdent(ident);
            else
                WriteInteger(value);
        }
        break;
    }
    case tkFloat: {
        if (!prop.SetFloat || !prop.GetFloat)
            return;
        const double value = prop.GetFloat(instance);
        // Floats have no declared default: left out only when equal to the defaults object.
        if (defaults && prop.GetFloat(defaults) == value)
            return;
        WriteStr(name);
        WriteFloat(value);
        break;
    }
    case tkString: {
        if (!prop.SetStr || !prop.GetStr)
            return;
        const std::string value = prop.GetStr(instance);
        // Without defaults, only an empty string is left out.
        if (defaults ? prop.GetStr(defaults) == value : value.empty())
            return;
        WriteStr(name);
        WriteString(value);
        break;
    }
    case tkClass: {
        if (!prop.GetObject)
            return;
        TPersistent* value = prop.GetObject(instance);
        TPersistent* defaultValue = defaults ? prop.GetObject(defaults) : nullptr;
        if (prop.IsComponentReference) {
            // A reference equal to the default's is left out; a cleared one is written as the
            // identifier nil.
            if (!prop.SetObject || value == defaultValue)
                return;
            if (!value) {
                WriteStr(name);
                WriteIdent("nil");
                return;
            }
            const std::string ref = ReferenceName(static_cast<TComponent*>(value));
            if (ref.empty())
                return;
            WriteStr(name);
            WriteIdent(ref);
            return;
        }
        if (!value)
            return;
        if (auto* collection = dynamic_cast<TCollection*>(value)) {
            auto* defaultCollection = dynamic_cast<TCollection*>(defaultValue);
            // Written unless both the collection and the default's are empty.
            if (collection->GetCount() == 0 && (!defaultCollection || defaultCollection->GetCount() == 0))
                return;
            WriteStr(name);
            WriteCollection(collection);
            return;
        }
        // Any other object is written inline through its properties, compared with the default's
        // matching sub-object.
        WriteObjectProperties(value, defaultValue, name + ".");
        break;
    }
    case tkMethod: {
        // Written only when a handler is set and the root has a name recorded for it.
        if (!prop.HasMethod || !prop.HasMethod(instance) || !FRoot)
            return;
        const std::string method = FRoot->GetEventBinding(instance, prop.Name);
        if (method.empty())
            return; // a handler set in code has no name to store
        WriteStr(name);
        WriteIdent(method);
        break;
    }
    }
}

void TWriter::WriteCollection(TCollection* collection) {
    WriteValue(vaCollection);
    // Items are written in order without an index; the reader reads them back in that order.
    for (int32_t i = 0; i < collection->GetCount(); ++i) {
        TCollectionItem* item = collection->GetItem(i);
        WriteListBegin();
        WriteObjectProperties(item, DefaultsFor(item), "");
        WriteListEnd();
    }
    WriteListEnd();
}

void TWriter::DefineProperty(const std::string& name, const TReaderProc&, const TWriterProc& writeData,
                             bool hasData) {
    // Nothing is written when the owner reports no data, so the reader never sees this name.
    if (!hasData || !writeData)
        return;
    WriteStr(FPropPath + name);
    writeData(this);
}

void TWriter::DefineBinaryProperty(const std::string& name, const TStreamProc&, const TStreamProc& writeData,
                                   bool hasData) {
    if (!hasData || !writeData)
        return;
    // The callback writes into a memory stream; its bytes follow the prefixed name as one binary
    // value.
    TMemoryStream stream;
    writeData(&stream);
    const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
    WriteStr(FPropPath + name);
    WriteBinary(std::vector<uint8_t>(bytes, bytes + stream.GetSize()));
}

} // namespace vcl
