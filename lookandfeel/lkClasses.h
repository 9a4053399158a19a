// The guarded call of the look-and-feel library and the bars, the component bases of the look-and-feel
// library, and the lookup of user-interface texts.
#pragma once

#include "platform/vcl/Component.h"
#include "platform/vcl/Persistent.h"
#include "platform/vcl/Scope.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lookandfeel {

// An object that a handler it runs may free (a click that frees its item, its bar or the whole form): it holds
// a vcl::TAliveToken, which its destructor clears first (ClearObjectLinks), so that code its destruction runs
// already takes it for dead.
class TlkLinkedObject {
public:
    vcl::TAliveWatch AliveWatch() const noexcept { return FAliveToken.Watch(); }

protected:
    void ClearObjectLinks() noexcept { FAliveToken.Clear(); }

private:
    vcl::TAliveToken FAliveToken;
};

// The guarded call: a vcl::TAliveWatch of the object taken for one scope (none for a null object). Alive()
// tells whether the object survived what ran.
class TlkObjectLinkScope {
public:
    explicit TlkObjectLinkScope(const TlkLinkedObject* object)
        : FWatch(object ? object->AliveWatch() : vcl::TAliveWatch()) {}
    bool Alive() const noexcept { return FWatch.Alive(); }

private:
    vcl::TAliveWatch FWatch;
};

// A persistent that knows its owner (the owner is not owned).
class TlkInterfacedPersistent : public vcl::TPersistent {
public:
    explicit TlkInterfacedPersistent(vcl::TPersistent* owner) : FOwner(owner) {}
    vcl::TPersistent* GetOwner() override { return FOwner; }

private:
    vcl::TPersistent* FOwner;
};

// A component that guarded calls watch, with three design-time component links.
class TlkComponent : public vcl::TComponent, public TlkLinkedObject {
public:
    explicit TlkComponent(vcl::TComponent* owner) : vcl::TComponent(owner) {}
    ~TlkComponent() override;
    void BeforeDestruction() override;
    void Loaded() override;

    vcl::TComponent* FakeComponentLink1 = nullptr;
    vcl::TComponent* FakeComponentLink2 = nullptr;
    vcl::TComponent* FakeComponentLink3 = nullptr;

protected:
    // The components a designer should see beside this one; nothing in the base.
    virtual void CollectFakeComponentLinks(std::vector<vcl::TComponent*>& list) {}
    void RefreshFakeComponentLinks();
};

// The text itself, or its replacement from the override table when one is installed and holds the text.
std::string GetLocalizedString(const std::string& text);
// Installs the override table: sources[i] is shown as replacements[i]. Empty lists remove it.
void SetLocalizedStrings(const std::vector<std::string>& sources, const std::vector<std::string>& replacements);

void InitClassesModule();
void DoneClassesModule();

} // namespace lookandfeel
