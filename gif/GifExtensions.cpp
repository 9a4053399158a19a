/*
 * Reads and writes the GIF extension blocks (graphic control, plain text, comment and application
 * blocks, with the looping block as a known application block), and picks the class for a block
 * found in a stream. ClassAtStream reads the label, looks it up in ExtensionRegistry, then lets
 * each class narrow the choice through ResolveClass; the application class does this by reading
 * the identifier and looking it up in AppExtensionRegistry. Each concrete class has one
 * function-local static class object returned by ClassRef, and the registries keep only pointers
 * to those objects. Loading always begins with ReadIntroducer and saving with WriteIntroducer, so
 * the label check and the label byte both come from ExtensionLabel.
 */
#include "gif/GifExtensions.h"

#include "gif/GifDocument.h"
#include "gif/GifStreamUtils.h"
#include "platform/vcl/Streams.h"

#include <algorithm>
#include <cstring>

namespace gif {

namespace {

// Resolves an application block by its identifier. The loop extension and unknown blocks are concrete
// classes; the abstract base is never instantiated.
class TGifApplicationExtensionClass : public TGifExtensionClass {
public:
    const char* Name() const override { return "TGifApplicationExtension"; }
    TGifExtension* Create(TGifFrame* frame) const override { return nullptr; }
    // Called once the label has been read. It reads the size byte and then the 11 identifier
    // bytes, leaving the stream further on; ClassAtStream restores the position afterwards. Any
    // short read or unregistered identifier gives the unknown class, so resolving never fails.
    const TGifExtensionClass* ResolveClass(vcl::TStream* stream) const override {
        int32_t size = ReadStreamByte(stream);
        // A missing size or a size below 10 resolves to the unknown class, whose reader reports the fault.
        if (size < 11)
            return TGifUnknownAppExtension::ClassRef();
        TGifAppIdentifier identifier;
        if (stream->Read(identifier.data(), 11) < 11)
            return TGifUnknownAppExtension::ClassRef();
        const TGifExtensionClass* cls = AppExtensionRegistry().ClassForIdentifier(identifier);
        return cls ? cls : TGifUnknownAppExtension::ClassRef();
    }
};

} // namespace

// Copies at most 11 characters and zero-fills the rest; "ABC" gives 'A','B','C' followed by eight
// zero bytes, and a longer text is cut at 11.
TGifAppIdentifier MakeAppIdentifier(const char* text) {
    TGifAppIdentifier id{};
    std::memcpy(id.data(), text, std::min<size_t>(11, std::strlen(text)));
    return id;
}

// TGifExtension

TGifExtension::TGifExtension(TGifFrame* frame)
    : TGifItem(frame ? frame->GetOwnerImage() : nullptr), FFrame(frame) {}

// The extension unlinks itself from its frame's list, so deleting it directly leaves no dangling
// entry in the list.
TGifExtension::~TGifExtension() {
    if (FFrame && FFrame->GetExtensionList())
        FFrame->GetExtensionList()->RemoveItem(this);
}

// Returns nullptr at end of data or for an unregistered label. The stream is always put back where
// it started, so the chosen class then reads the whole block itself.
const TGifExtensionClass* TGifExtension::ClassAtStream(vcl::TStream* stream) {
    int64_t position = stream->GetPosition();
    int32_t label = ReadStreamByte(stream);
    const TGifExtensionClass* cls = nullptr;
    if (label >= 0) {
        cls = ExtensionRegistry().ClassForLabel(uint8_t(label));
        // Each step may read on; a bounded number of steps keeps a registration that answers another
        // class forever from hanging the reader.
        for (int step = 0; cls && step < 16; ++step) {
            const TGifExtensionClass* next = cls->ResolveClass(stream);
            // A class that answers itself is final, and that ends the chain.
            if (next == cls)
                break;
            cls = next;
        }
    }
    stream->SetPosition(position);
    return cls;
}

void TGifExtension::ReadIntroducer(vcl::TStream* stream) {
    uint8_t bytes[2];
    ReadExact(stream, bytes, 2);
    // Fails unless the block starts with the extension introducer, then checks that the label
    // matches the class the block was created as.
    if (bytes[0] != '!')
        RaiseGifError("Invalid extension introducer");
    if (bytes[1] != ExtensionLabel())
        RaiseGifError("Internal error: Extension Instance does not match Extension Label");
}

void TGifExtension::WriteIntroducer(vcl::TStream* stream) {
    uint8_t bytes[2] = {'!', ExtensionLabel()};
    stream->WriteBuffer(bytes, 2);
}

// Graphic control extension

const TGifExtensionClass* TGifGraphicControlExtension::ClassRef() {
    // Created on first use and shared by all callers; the registries compare and store this
    // address.
    static const TGifExtensionClassOf<TGifGraphicControlExtension> cls("TGifGraphicControlExtension");
    return &cls;
}

// Only the first control extension added to a frame becomes its control extension; later ones stay
// in the list without replacing it.
TGifGraphicControlExtension::TGifGraphicControlExtension(TGifFrame* frame) : TGifExtension(frame) {
    if (frame && !frame->GetControlExtension())
        frame->SetControlExtension(this);
}

TGifGraphicControlExtension::~TGifGraphicControlExtension() {
    if (TGifFrame* frame = GetFrame()) {
        // Clears the frame's transparency only when this extension had set the transparent flag,
        // and unlinks itself only if the frame still points at it.
        if (GetTransparentFlag())
            frame->SetTransparentFrame(false);
        if (frame->GetControlExtension() == this)
            frame->SetControlExtension(nullptr);
    }
}

void TGifGraphicControlExtension::SaveToStream(vcl::TStream* stream) {
    WriteIntroducer(stream);
    // Size 4, packed fields, delay (little-endian, filled in next), transparent index, then the
    // zero terminator: six bytes after the introducer.
    uint8_t block[6] = {4, FPackedFields, 0, 0, FTransparentIndex, 0};
    PutLE16(block + 2, FDelayTime);
    stream->WriteBuffer(block, 6);
}

void TGifGraphicControlExtension::LoadFromStream(vcl::TStream* stream) {
    ReadIntroducer(stream);
    // The block is read as a data sub-block of its stated size followed by sub-blocks up to the
    // terminator, so that a block of another size than 4 does not throw the reader off its track.
    int32_t size = ReadStreamByte(stream);
    // Zeroed and 255 bytes long, so any stated size fits, and fields past a short block read as 0.
    uint8_t block[255] = {};
    if (size < 0 || stream->Read(block, size) < size) {
        ReportIssue(1, GifEndOfDataIssue);
        return;
    }
    // Fixed offsets: packed fields at 0, delay at 1 and 2, transparent index at 3.
    FPackedFields = block[0];
    FDelayTime = GetLE16(block + 1);
    FTransparentIndex = block[3];
    // A size of 0 means that the size byte was already the terminator, so there is nothing left to
    // skip.
    if (size > 0)
        SkipSubBlocks(stream);
    if (GetTransparentFlag() && GetFrame())
        GetFrame()->SetTransparentFrame(true);
}

void TGifGraphicControlExtension::SetDisposalMethod(uint8_t value) {
    // The disposal method takes bits 2 to 4; 0xE3 clears them. For example, a value of 2 becomes
    // 0x08, and higher bits of value are dropped by the 0x1C mask.
    FPackedFields = uint8_t((FPackedFields & 0xE3) | ((value << 2) & 0x1C));
}

void TGifGraphicControlExtension::SetUserInputFlag(bool value) {
    // Bit 1 holds the user-input flag.
    FPackedFields = value ? uint8_t(FPackedFields | 2) : uint8_t(FPackedFields & ~2);
}

void TGifGraphicControlExtension::SetTransparentFlag(bool value) {
    // Compares with the current flag before the packed fields change, so the mask is freed only
    // when transparency actually flips.
    if (GetFrame()) {
        GetFrame()->SetTransparentFrame(value);
        // The mask follows the transparency: the next drawing makes it again.
        if (value != GetTransparentFlag())
            GetFrame()->FreeMaskHandle();
    }
    FPackedFields = value ? uint8_t(FPackedFields | 1) : uint8_t(FPackedFields & ~1);
}

void TGifGraphicControlExtension::SetTransparentIndex(int32_t index) {
    TGifColorMap* map = GetFrame() ? GetFrame()->EffectiveColorMap() : nullptr;
    int32_t count = map ? map->GetEntryCount() : 0;
    // The limit is the entry count of the effective table when it has entries, otherwise 255. With
    // 16 entries, index 16 is reported and replaced by 0.
    if (index < 0 || index > 255 || (count > 0 && index >= count)) {
        ReportIssue(1, "Invalid color index");
        index = 0;
    }
    // A different index changes which pixels are transparent, so the cached mask is dropped.
    if (GetFrame() && index != FTransparentIndex)
        GetFrame()->FreeMaskHandle();
    FTransparentIndex = uint8_t(index);
}

TGifColor TGifGraphicControlExtension::GetTransparentColorValue() const {
    TGifColorMap* map = GetFrame() ? GetFrame()->EffectiveColorMap() : nullptr;
    if (!map)
        RaiseGifError("Color table is empty");
    return map->EntryColor(FTransparentIndex);
}

void TGifGraphicControlExtension::SetTransparentColorValue(TGifColor color) {
    TGifColorMap* map = GetFrame() ? GetFrame()->EffectiveColorMap() : nullptr;
    // The colour map finds the colour or appends it, and the resulting position becomes the index;
    // without a frame or table nothing changes.
    if (map)
        FTransparentIndex = uint8_t(map->FindOrAppendColor(color));
}

// Plain text extension

const TGifExtensionClass* TGifTextExtension::ClassRef() {
    static const TGifExtensionClassOf<TGifTextExtension> cls("TGifTextExtension");
    return &cls;
}

void TGifTextExtension::SaveToStream(vcl::TStream* stream) {
    WriteIntroducer(stream);
    // Size 12, followed by left, top, grid width and grid height as 16-bit values, then the cell
    // sizes and the two colour indices; the text follows as sub-blocks.
    uint8_t block[13] = {12};
    PutLE16(block + 1, FBlock.Left);
    PutLE16(block + 3, FBlock.Top);
    PutLE16(block + 5, FBlock.GridWidth);
    PutLE16(block + 7, FBlock.GridHeight);
    block[9] = FBlock.CellWidth;
    block[10] = FBlock.CellHeight;
    block[11] = FBlock.ForegroundIndex;
    block[12] = FBlock.BackgroundIndex;
    stream->WriteBuffer(block, 13);
    WriteStringsAsSubBlocks(stream, FLines);
}

void TGifTextExtension::LoadFromStream(vcl::TStream* stream) {
    ReadIntroducer(stream);
    int32_t size = ReadStreamByte(stream);
    if (size < 0)
        RaiseGifError(GifEndOfDataIssue);
    uint8_t block[255] = {};
    // The fields are always taken from the same offsets whatever size was read; a shorter block
    // leaves the missing fields at 0 from the zeroed buffer.
    ReadExact(stream, block, size);
    FBlock.Left = GetLE16(block);
    FBlock.Top = GetLE16(block + 2);
    FBlock.GridWidth = GetLE16(block + 4);
    FBlock.GridHeight = GetLE16(block + 6);
    FBlock.CellWidth = block[8];
    FBlock.CellHeight = block[9];
    FBlock.ForegroundIndex = block[10];
    FBlock.BackgroundIndex = block[11];
    ReadSubBlocksAsStrings(stream, FLines);
}

// Comment extension

const TGifExtensionClass* TGifCommentExtension::ClassRef() {
    static const TGifExtensionClassOf<TGifCommentExtension> cls("TGifCommentExtension");
    return &cls;
}

void TGifCommentExtension::SaveToStream(vcl::TStream* stream) {
    WriteIntroducer(stream);
    WriteStringsAsSubBlocks(stream, FLines);
}

void TGifCommentExtension::LoadFromStream(vcl::TStream* stream) {
    ReadIntroducer(stream);
    ReadSubBlocksAsStrings(stream, FLines);
}

// Application extensions

const TGifExtensionClass* TGifApplicationExtension::ClassRef() {
    // The resolving class object: it is registered under the application label and hands each
    // block on to a class chosen by identifier.
    static const TGifApplicationExtensionClass cls;
    return &cls;
}

void TGifApplicationExtension::SaveToStream(vcl::TStream* stream) {
    WriteIntroducer(stream);
    // A 10-byte header writes only the first 10 identifier bytes; any other size writes all 11
    // plus the extra header, with a size byte of 11 plus that length.
    if (FBlockSize == 10) {
        WriteStreamByte(stream, 10);
        stream->WriteBuffer(FIdentifier.data(), 10);
    } else {
        WriteStreamByte(stream, uint8_t(11 + FExtraHeader.size()));
        stream->WriteBuffer(FIdentifier.data(), 11);
        if (!FExtraHeader.empty())
            stream->WriteBuffer(FExtraHeader.data(), int32_t(FExtraHeader.size()));
    }
    WriteAppData(stream);
}

void TGifApplicationExtension::LoadFromStream(vcl::TStream* stream) {
    ReadIntroducer(stream);
    int32_t size = ReadStreamByte(stream);
    if (size < 0)
        RaiseGifError(GifEndOfDataIssue);
    if (size < 10)
        RaiseGifError("Unsupported Application Extension block size");
    FIdentifier.fill(0);
    FExtraHeader.clear();
    FBlockSize = uint8_t(size);
    if (size == 10) {
        // The identifier takes the 10 bytes and, as its eleventh, the byte that follows them.
        ReadExact(stream, FIdentifier.data(), 10);
        // Peeks one byte and steps back, so the application data reader still sees that byte as
        // the first sub-block length.
        int32_t next = ReadStreamByte(stream);
        if (next >= 0) {
            FIdentifier[10] = uint8_t(next);
            stream->Seek(-1, vcl::soCurrent);
        }
    } else {
        ReadExact(stream, FIdentifier.data(), 11);
        // Bytes beyond the 11-byte identifier are kept as they are and written back on save.
        FExtraHeader.resize(size_t(size - 11));
        ReadExact(stream, FExtraHeader.data(), size - 11);
    }
    ReadAppData(stream);
}

const TGifExtensionClass* TGifUnknownAppExtension::ClassRef() {
    static const TGifExtensionClassOf<TGifUnknownAppExtension> cls("TGifUnknownAppExtension");
    return &cls;
}

void TGifUnknownAppExtension::WriteAppData(vcl::TStream* stream) {
    WriteStringsAsSubBlocks(stream, FBlocks);
}

void TGifUnknownAppExtension::ReadAppData(vcl::TStream* stream) {
    ReadSubBlocksAsStrings(stream, FBlocks);
}

const TGifExtensionClass* TGifLoopExtension::ClassRef() {
    static const TGifExtensionClassOf<TGifLoopExtension> cls("TGifLoopExtension");
    return &cls;
}

TGifLoopExtension::TGifLoopExtension(TGifFrame* frame) : TGifApplicationExtension(frame) {
    // A new loop block always carries this identifier, one of the two registered for this class.
    SetIdentifier(MakeAppIdentifier("NETSCAPE2.0"));
}

void TGifLoopExtension::WriteAppData(vcl::TStream* stream) {
    // Sub-block of length 3 with id 1 and the loop count in little-endian; a count of 0x0102 gives
    // the bytes 3, 1, 0x02, 0x01. A buffer-size sub-block (length 5, id 2, 32-bit little-endian)
    // follows only when the buffer size is non-zero.
    uint8_t loop[4] = {3, 1, uint8_t(FLoopCount), uint8_t(FLoopCount >> 8)};
    stream->WriteBuffer(loop, 4);
    if (FBufferSize != 0) {
        uint8_t buffer[6] = {5,
                             2,
                             uint8_t(FBufferSize),
                             uint8_t(FBufferSize >> 8),
                             uint8_t(FBufferSize >> 16),
                             uint8_t(FBufferSize >> 24)};
        stream->WriteBuffer(buffer, 6);
    }
    WriteStreamByte(stream, 0);
}

void TGifLoopExtension::ReadAppData(vcl::TStream* stream) {
    // The end of the stream ends the sub-blocks, as it does for every other sub-block reader.
    for (;;) {
        int32_t length = ReadStreamByte(stream);
        // Both a zero-length block (the terminator) and end of data stop reading.
        if (length <= 0)
            return;
        int32_t id = ReadStreamByte(stream);
        if (id < 0)
            return;
        // The length counts the id byte, so after the id and its payload, length minus 3 (or minus
        // 5) bytes remain to skip. An id of another kind skips everything but the id byte.
        if ((id & 7) == 1) {
            if (length < 3)
                RaiseGifError("Invalid GIF data");
            uint8_t bytes[2];
            ReadExact(stream, bytes, 2);
            FLoopCount = GetLE16(bytes);
            SkipBytes(stream, length - 3);
        } else if ((id & 7) == 2) {
            if (length < 5)
                RaiseGifError("Invalid GIF data");
            uint8_t bytes[4];
            ReadExact(stream, bytes, 4);
            FBufferSize = uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) |
                          (uint32_t(bytes[3]) << 24);
            SkipBytes(stream, length - 5);
        } else {
            SkipBytes(stream, length - 1);
        }
    }
}

// Registries

void TExtensionList::Register(uint8_t label, const TGifExtensionClass* cls) {
    // Duplicates are allowed; the lookups below search from the end, so the latest registration
    // for a label or identifier wins.
    FEntries.emplace_back(label, cls);
}

const TGifExtensionClass* TExtensionList::ClassForLabel(uint8_t label) const {
    for (auto it = FEntries.rbegin(); it != FEntries.rend(); ++it)
        if (it->first == label)
            return it->second;
    return nullptr;
}

void TAppExtensionList::Register(const TGifAppIdentifier& identifier, const TGifExtensionClass* cls) {
    FEntries.emplace_back(identifier, cls);
}

const TGifExtensionClass* TAppExtensionList::ClassForIdentifier(const TGifAppIdentifier& identifier) const {
    for (auto it = FEntries.rbegin(); it != FEntries.rend(); ++it)
        if (it->first == identifier)
            return it->second;
    return nullptr;
}

TExtensionList& ExtensionRegistry() {
    // Built on the first call from the lambda, after which the same list is returned and extended
    // by any later Register calls.
    static TExtensionList registry = [] {
        TExtensionList r;
        r.Register(TGifTextExtension::Label, TGifTextExtension::ClassRef());
        r.Register(TGifGraphicControlExtension::Label, TGifGraphicControlExtension::ClassRef());
        r.Register(TGifCommentExtension::Label, TGifCommentExtension::ClassRef());
        r.Register(TGifApplicationExtension::Label, TGifApplicationExtension::ClassRef());
        return r;
    }();
    return registry;
}

TAppExtensionList& AppExtensionRegistry() {
    static TAppExtensionList registry = [] {
        TAppExtensionList r;
        // Both identifiers map to the same loop class, so either kind of block loads as a loop
        // extension.
        r.Register(MakeAppIdentifier("NETSCAPE2.0"), TGifLoopExtension::ClassRef());
        r.Register(MakeAppIdentifier("ANIMEXTS1.0"), TGifLoopExtension::ClassRef());
        return r;
    }();
    return registry;
}

} // namespace gif
