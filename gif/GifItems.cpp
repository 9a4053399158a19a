#include "gif/GifItems.h"

#include "gif/GifDocument.h"
#include "platform/vcl/Streams.h"

#include <vector>

namespace gif {

void TGifItem::ReportIssue(int32_t severity, const std::string& message) {
    if (FOwnerImage)
        FOwnerImage->ReportIssue(this, severity, message);
}

void TGifItem::WriteToFile(const std::string& fileName) {
    vcl::SaveFileSafely(fileName, [this](vcl::TStream& stream) { SaveToStream(&stream); });
}

void TGifItem::ReadFromFile(const std::string& fileName) {
    vcl::TFileStream stream(fileName, vcl::fmOpenRead | vcl::fmShareDenyWrite);
    LoadFromStream(&stream);
}

TGifList::~TGifList() {
    FreeAll();
}

void TGifList::ReportIssue(int32_t severity, const std::string& message) {
    if (FImage)
        FImage->ReportIssue(this, severity, message);
}

void TGifList::WriteItems(vcl::TStream* stream) {
    for (int32_t i = 0; i < ItemCount(); ++i)
        ItemAt(i)->SaveToStream(stream);
}

void TGifList::RemoveItem(TGifItem* item) {
    // Looking for it would read the whole list: removing many frames would take the square of their number.
    if (item == FFreeing)
        return;
    int32_t index = FItems.IndexOf(item);
    if (index >= 0)
        FItems.Delete(index);
}

void TGifList::FreeItemAt(int32_t index) {
    TGifItem* item = ItemAt(index);
    FItems.Delete(index);
    FFreeing = item;
    delete item;
    FFreeing = nullptr;
}

void TGifList::FreeAll() {
    // The items leave the list first, then go in the order they were made: freed last-first, a document's
    // frames gave the allocator back its top block piece by piece, to be fetched and faulted in again by the
    // next load.
    std::vector<TGifItem*> items;
    items.reserve(size_t(ItemCount()));
    for (int32_t i = 0; i < ItemCount(); ++i)
        items.push_back(ItemAt(i));
    FItems.Clear();
    for (TGifItem* item : items)
        delete item;
}

TGifFrame* TGifFrameList::FrameAt(int32_t index) const {
    return static_cast<TGifFrame*>(ItemAt(index));
}

TGifExtension* TGifExtensionList::ExtensionAt(int32_t index) const {
    return static_cast<TGifExtension*>(ItemAt(index));
}

void TGifTrailer::SaveToStream(vcl::TStream* stream) {
    WriteStreamByte(stream, ';');
}

void TGifTrailer::LoadFromStream(vcl::TStream* stream) {
    int32_t b = ReadStreamByte(stream);
    if (b >= 0 && b != ';')
        ReportIssue(1, "Invalid Image trailer");
}

} // namespace gif
