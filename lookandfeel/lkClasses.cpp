/*
 * Gives the look-and-feel component base its destruction hooks and design-time link refresh, and
 * keeps a module-wide text override table as two parallel string lists. SetLocalizedStrings drops
 * and rebuilds both lists together, GetLocalizedString finds a text's index in the sources and
 * returns the replacement at that index, and DoneClassesModule frees the table.
 */
#include "lookandfeel/lkClasses.h"

#include "platform/vcl/StringList.h"

#include <memory>

namespace lookandfeel {

namespace {

std::unique_ptr<vcl::TStringList> LocalizedSources;
std::unique_ptr<vcl::TStringList> LocalizedReplacements;

} // namespace

TlkComponent::~TlkComponent() { ClearObjectLinks(); }

void TlkComponent::BeforeDestruction() {
    if (!GetComponentState().Contains(vcl::csDestroying))
        Destroying();
    vcl::TComponent::BeforeDestruction();
}

void TlkComponent::Loaded() {
    vcl::TComponent::Loaded();
    RefreshFakeComponentLinks();
}

void TlkComponent::RefreshFakeComponentLinks() {
    const vcl::TComponentState state = GetComponentState();
    // The links change only at design time, before destruction and when an owner is set; otherwise
    // they keep their values.
    if (!state.Contains(vcl::csDesigning) || state.Contains(vcl::csDestroying) || !GetOwner())
        return;
    std::vector<vcl::TComponent*> list;
    CollectFakeComponentLinks(list);
    vcl::TComponent** links[3] = {&FakeComponentLink1, &FakeComponentLink2, &FakeComponentLink3};
    for (size_t i = 0; i < 3; ++i)
        *links[i] = i < list.size() ? list[i] : nullptr;
}

std::string GetLocalizedString(const std::string& text) {
    if (!LocalizedSources || !LocalizedReplacements)
        return text;
    const int32_t index = LocalizedSources->IndexOf(text);
    // With sources {"a","b"} and replacements {"x"}, "b" sits at index 1, past the one
    // replacement, so "b" itself is returned.
    if (index < 0 || index >= LocalizedReplacements->GetCount())
        return text;
    return LocalizedReplacements->Get(index);
}

void SetLocalizedStrings(const std::vector<std::string>& sources, const std::vector<std::string>& replacements) {
    LocalizedSources.reset();
    LocalizedReplacements.reset();
    if (sources.empty())
        return;
    LocalizedSources = std::make_unique<vcl::TStringList>();
    LocalizedReplacements = std::make_unique<vcl::TStringList>();
    for (const std::string& s : sources)
        LocalizedSources->Add(s);
    for (const std::string& s : replacements)
        LocalizedReplacements->Add(s);
}

void InitClassesModule() {}

void DoneClassesModule() {
    LocalizedSources.reset();
    LocalizedReplacements.reset();
}

} // namespace lookandfeel
