// Reading a GIF stream into the document: header, block sequence, extensions, frames and LZW rasters.
#include "gif/GifDocument.h"
#include "gif/GifLzw.h"
#include "gif/GifStreamUtils.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/Streams.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string_view>

namespace gif {

namespace {

// The first three bytes spell "GIF" in any letter case (a zero byte ends the text early).
bool ReaderIsSignature(const uint8_t* bytes) {
    static const char expected[3] = {'G', 'I', 'F'};
    for (int i = 0; i < 3; ++i) {
        if (bytes[i] == 0 || std::toupper(bytes[i]) != expected[i])
            return false;
    }
    return true;
}

void ReaderPutBack(vcl::TStream* stream) {
    stream->Seek(-1, vcl::soCurrent);
}

// The data sub-blocks of a raster, joined. Gathering them all also skips whatever follows the last pixel,
// up to and including the zero-length block, so the frames after it are found.
struct TReaderRasterData {
    std::vector<uint8_t> Bytes;
    bool EndedByZeroBlock = false;
    bool Truncated = false;
};

void ReaderGatherSubBlocks(vcl::TStream* stream, TReaderRasterData& data) {
    data.Bytes.clear();
    uint8_t block[255];
    for (;;) {
        int32_t length = ReadStreamByte(stream);
        if (length < 0)
            break;
        if (length == 0) {
            data.EndedByZeroBlock = true;
            break;
        }
        int32_t got = 0;
        while (got < length) {
            int32_t n = stream->Read(block + got, length - got);
            if (n <= 0)
                break;
            got += n;
        }
        data.Bytes.insert(data.Bytes.end(), block, block + got);
        if (got < length) {
            data.Truncated = true;
            break;
        }
    }
}

// What decoding a raster needs beside its frame, kept for the next frame this thread reads: making and
// clearing the decoder's table, and growing the buffers, cost more than decoding a small frame. A frame
// takes it for its decoding and gives it back (a load started meanwhile, from an issue handler, makes its
// own); buffers grown past a few megabytes are not kept.
struct TReaderScratch {
    std::unique_ptr<TGifLzwDecoder> Decoder;
    TReaderRasterData Data;
};

thread_local TReaderScratch ReaderThreadScratch;

class TReaderScratchLease {
public:
    TReaderScratchLease() : FScratch(std::move(ReaderThreadScratch)) {
        FScratch.Data.Bytes.clear();
        FScratch.Data.EndedByZeroBlock = false;
        FScratch.Data.Truncated = false;
    }
    ~TReaderScratchLease() {
        constexpr size_t keep = 4 << 20;
        if (FScratch.Data.Bytes.capacity() > keep)
            FScratch.Data.Bytes = {};
        ReaderThreadScratch = std::move(FScratch);
    }
    TReaderScratchLease(const TReaderScratchLease&) = delete;
    TReaderScratchLease& operator=(const TReaderScratchLease&) = delete;

    TReaderRasterData& Data() { return FScratch.Data; }
    TGifLzwDecoder& Decoder(int32_t minCodeSize) {
        const TReaderRasterData& data = FScratch.Data;
        if (FScratch.Decoder)
            FScratch.Decoder->Restart(minCodeSize, data.Bytes.data(), data.Bytes.size(),
                                      data.EndedByZeroBlock);
        else
            FScratch.Decoder = std::make_unique<TGifLzwDecoder>(minCodeSize, data.Bytes.data(),
                                                                data.Bytes.size(), data.EndedByZeroBlock);
        return *FScratch.Decoder;
    }

private:
    TReaderScratch FScratch;
};

// Puts the rows of an interlaced frame, decoded one after the other in stream order, where the four passes
// place them: each cycle of the permutation is followed with one row held aside, so every row moves once.
void ReaderPlaceInterlacedRows(uint8_t* pixels, int64_t width, int32_t height) {
    std::vector<int32_t> source(static_cast<size_t>(height)); // the stream row that belongs at each row
    int32_t k = 0;
    for (const TGifInterlacePass& pass : GifInterlacePasses)
        for (int32_t y = pass.Start; y < height; y += pass.Step)
            source[size_t(y)] = k++;
    std::vector<bool> placed(static_cast<size_t>(height));
    std::vector<uint8_t> held(static_cast<size_t>(width));
    auto row = [pixels, width](int32_t y) { return pixels + int64_t(y) * width; };
    for (int32_t start = 0; start < height; ++start) {
        if (placed[size_t(start)] || source[size_t(start)] == start)
            continue;
        std::memcpy(held.data(), row(start), size_t(width));
        int32_t at = start;
        for (;;) {
            placed[size_t(at)] = true;
            const int32_t from = source[size_t(at)];
            if (from == start) {
                std::memcpy(row(at), held.data(), size_t(width));
                break;
            }
            std::memcpy(row(at), row(from), size_t(width));
            at = from;
        }
    }
}

// Skips data sub-blocks up to the zero-length one without reading them; false at the end of the data.
bool ReaderSeekPastSubBlocks(vcl::TStream* stream) {
    for (;;) {
        const int32_t length = ReadStreamByte(stream);
        if (length <= 0)
            return length == 0;
        stream->Seek(length, vcl::soCurrent);
    }
}

// The pixels the stream's frames claim together, from their descriptors alone: the image data is skipped,
// not decoded, so that a file whose frames the document budget cannot hold is refused before the first of
// them is decoded. The walk takes the block sequence the reader takes and stops where the reader would (the
// trailer, the end of the data, a block it does not know), so it counts no frame the reader would not
// charge. The stream is left where it was.
int64_t ReaderClaimedPixels(vcl::TStream* stream, const TGifScreenDescriptor& screen) {
    const int64_t start = stream->GetPosition();
    int64_t total = 0;
    for (;;) {
        const int32_t b = ReadStreamByte(stream);
        if (b == 0)
            continue;
        if (b == '!') {
            if (ReadStreamByte(stream) < 0 || !ReaderSeekPastSubBlocks(stream))
                break;
            continue;
        }
        uint8_t d[9];
        if (b != ',' || stream->Read(d, 9) < 9)
            break;
        int64_t width = GetLE16(d + 4);
        int64_t height = GetLE16(d + 6);
        // A frame without area is read at the screen's size.
        if (width == 0 || height == 0) {
            width = screen.Width;
            height = screen.Height;
        }
        total += width * height;
        if (d[8] & 0x80)
            stream->Seek(3 * (2 << (d[8] & 7)), vcl::soCurrent);
        if (ReadStreamByte(stream) < 0 || !ReaderSeekPastSubBlocks(stream))
            break;
    }
    stream->SetPosition(start);
    return total;
}

} // namespace

void TGifDocument::ChargeLoadedPixels(int64_t count, int64_t dataBytes) {
    if (!GifChargeFramePixels(count, dataBytes, FBudgetedPixels) ||
        count > GifMaxDocumentPixels - FLoadedPixels)
        RaiseGifError("Image is too large");
    FLoadedPixels += count;
}

void TGifDocument::LoadFromStream(vcl::TStream* stream) {
    ReportProgress(this, vcl::psStarting, 0, false, "Loading...");
    Reset();
    int64_t position = stream->GetPosition();
    FLoadedPixels = 0;
    FBudgetedPixels = 0;
    FEndedEarly = false;
    FRasterShort = false;
    EndProgressAfter([&] { LoadDocument(stream); },
                     [&](uint8_t percent) {
                         // A failed load leaves the stream where it was.
                         if (percent == 0)
                             stream->SetPosition(position);
                         GrowEmptyScreen();
                         ReportProgress(this, vcl::psEnding, percent, true, "Loading...");
                     });
}

void TGifDocument::LoadDocument(vcl::TStream* stream) {
    FHeader->LoadFromStream(stream);
    if (ReaderClaimedPixels(stream, FHeader->ScreenDescriptor()) > GifMaxDocumentPixels)
        RaiseGifError("Image is too large");
    FFrames->ReadItems(stream, this);
    TGifTrailer trailer(this);
    trailer.LoadFromStream(stream);
}

// A screen of width or height 0 cannot show anything: grow it to hold the frames.
void TGifDocument::GrowEmptyScreen() {
    TGifScreenDescriptor& screen = FHeader->ScreenDescriptor();
    if (screen.Width != 0 && screen.Height != 0)
        return;
    int32_t right = 0;
    int32_t bottom = 0;
    for (int32_t i = 0; i < FrameCount(); ++i) {
        TGifFrame* frame = Frame(i);
        if (frame->IsEmpty())
            continue;
        const TGifImageDescriptor& d = frame->Descriptor();
        right = std::max(right, d.Left + d.Width);
        bottom = std::max(bottom, d.Top + d.Height);
    }
    if (right == 0 || bottom == 0)
        return;
    if (screen.Width == 0)
        screen.Width = uint16_t(std::min(right, 65535));
    if (screen.Height == 0)
        screen.Height = uint16_t(std::min(bottom, 65535));
    ReportIssue(this, 1, "Image exceeds Logical Screen size");
}

void TGifHeader::LoadFromStream(vcl::TStream* stream) {
    int64_t position = stream->GetPosition();
    uint8_t signature[6];
    ReadExact(stream, signature, 6);
    if (!ReaderIsSignature(signature)) {
        // Some files carry four bytes in front of the signature.
        stream->SetPosition(position + 4);
        ReadExact(stream, signature, 6);
        if (!ReaderIsSignature(signature))
            RaiseGifError("Invalid GIF signature");
    }
    uint8_t d[7];
    ReadExact(stream, d, 7);
    FScreenDescriptor = {GetLE16(d), GetLE16(d + 2), d[4], d[5], d[6]};
    if (FScreenDescriptor.PackedFields & 0x80)
        FGlobalColorMap->ReadTable(stream, 2 << (FScreenDescriptor.PackedFields & 7));
    else
        FGlobalColorMap->RemoveAll();
}

void TGifFrameList::ReadItems(vcl::TStream* stream, TGifDocument* image) {
    int64_t size = stream->GetSize();
    for (;;) {
        int32_t b;
        do
            b = ReadStreamByte(stream);
        while (b == 0);
        if (b < 0)
            return;
        if (b == ';') {
            ReaderPutBack(stream);
            return;
        }
        if (b != '!' && b != ',') {
            ReportIssue(1, "Unknown GIF block type");
            ReaderPutBack(stream);
            return;
        }
        ReaderPutBack(stream);
        auto frame = std::make_unique<TGifFrame>(image);
        try {
            frame->LoadFromStream(stream);
        } catch (const EGifError& e) {
            // A file cut inside a frame's descriptor or colour table: the frames before it are kept.
            if (std::string_view(e.what()) != GifEndOfDataIssue)
                throw;
            ReportIssue(1, GifEndOfDataIssue);
            return;
        }
        // A file cut after a frame's extensions, before its image: no frame of its own (it would be listed
        // as a frame of no size), only the issue (once: a block cut short has said it already).
        if (frame->IsEmpty() && size > 0 && stream->GetPosition() >= size) {
            if (!image || !image->GetEndedEarly())
                ReportIssue(1, GifEndOfDataIssue);
            return;
        }
        AppendItem(frame.release());
        if (image && size > 0) {
            int64_t percent = std::clamp<int64_t>(stream->GetPosition() * 100 / size, 0, 100);
            image->ReportProgress(this, vcl::psRunning, uint8_t(percent), false, "Loading...");
        }
    }
}

void TGifExtensionList::ReadItems(vcl::TStream* stream, TGifFrame* frame) {
    int32_t b = ReadStreamByte(stream);
    if (b < 0)
        return;
    while (b != ',' && b != ';') {
        if (b == 0) {
            // Filler between blocks.
        } else if (b != '!') {
            ReportIssue(1, "Invalid extension introducer");
            break;
        } else if (const TGifExtensionClass* cls = TGifExtension::ClassAtStream(stream)) {
            ReaderPutBack(stream);
            std::unique_ptr<TGifExtension> extension(cls->Create(frame));
            if (!extension)
                RaiseGifError("Unknown extension type");
            extension->LoadFromStream(stream);
            AppendItem(extension.release());
        } else {
            // A label nobody knows: the format asks decoders to skip what they do not understand.
            if (ReadStreamByte(stream) < 0)
                return;
            ReportIssue(1, "Unknown extension type");
            SkipSubBlocks(stream);
        }
        b = ReadStreamByte(stream);
        if (b < 0)
            return;
    }
    ReaderPutBack(stream);
}

void TGifFrame::LoadFromStream(vcl::TStream* stream) {
    ClearFrame();
    FExtensionList->ReadItems(stream, this);
    int32_t b = ReadStreamByte(stream);
    if (b < 0)
        return;
    ReaderPutBack(stream);
    if (b == ';' || b == 0)
        return;
    uint8_t d[10];
    ReadExact(stream, d, 10);
    // The separator is written back as the separator, whatever stood there.
    FDescriptor = {0x2C, GetLE16(d + 1), GetLE16(d + 3), GetLE16(d + 5), GetLE16(d + 7), d[9]};
    if (FDescriptor.Width == 0 || FDescriptor.Height == 0) {
        if (FOwnerImage) {
            FDescriptor.Width = uint16_t(FOwnerImage->GetWidth());
            FDescriptor.Height = uint16_t(FOwnerImage->GetHeight());
        }
        ReportIssue(1, GifEmptyImageIssue);
    }
    if (FDescriptor.PackedFields & 0x80)
        FLocalColorMap->ReadTable(stream, 2 << (FDescriptor.PackedFields & 7));
    DecodeRaster(stream);
    if (FDescriptor.Width == 0 || FDescriptor.Height == 0)
        KeepImageWithoutArea();
}

void TGifFrame::KeepImageWithoutArea() {
    // An image that has no area even at the screen's size shows nothing, yet it is a frame of the animation
    // with its delay and disposal. A frame without pixels would be left out on saving (and its control block
    // would then govern the next image), so it stays as one transparent pixel, as gifsicle reads it.
    FDescriptor.Width = 1;
    FDescriptor.Height = 1;
    if (FOwnerImage)
        FOwnerImage->ChargeLoadedPixels(1, 1);
    AllocatePixels();
    TGifGraphicControlExtension* control = FControlExtension;
    if (!control) {
        control = new TGifGraphicControlExtension(this);
        FExtensionList->AppendItem(control);
    }
    // The pixel must be one the writer accepts: a transparent index beyond the table becomes 0.
    TGifColorMap* map = EffectiveColorMap();
    if (!control->GetTransparentFlag() ||
        control->GetTransparentIndex() >= (map ? map->GetEntryCount() : 0)) {
        control->SetTransparentFlag(true);
        control->SetTransparentIndex(0);
    }
    FPixels[0] = control->GetTransparentIndex();
}

void TGifFrame::FillUnreachedPixels(int64_t reached, uint8_t fill) noexcept {
    reached = std::clamp<int64_t>(reached, 0, FPixelCount);
    if (!IsInterlaced()) {
        std::memset(FPixels.get() + reached, fill, size_t(FPixelCount - reached));
        return;
    }
    // The codes fill the rows pass by pass: the first `reached` pixels in that order are written.
    const int64_t width = FDescriptor.Width;
    const int32_t height = FDescriptor.Height;
    int64_t at = 0;
    for (const TGifInterlacePass& pass : GifInterlacePasses)
        for (int32_t y = pass.Start; y < height; y += pass.Step, at += width) {
            const int64_t written = std::clamp<int64_t>(reached - at, 0, width);
            if (written < width)
                std::memset(FPixels.get() + int64_t(y) * width + written, fill, size_t(width - written));
        }
}

void TGifFrame::DecodeRaster(vcl::TStream* stream) {
    // The data comes first: the memory rule bounds the frame by what its data can produce, and nothing is
    // allocated for a frame it refuses.
    const int64_t count = int64_t(FDescriptor.Width) * FDescriptor.Height;
    const int32_t minCodeSize = ReadStreamByte(stream);
    // The table holds 4096 codes: a clear code beyond it cannot be decoded.
    if (minCodeSize > 11)
        RaiseGifError("Invalid LZW minimum code size");
    TReaderScratchLease scratch;
    TReaderRasterData& data = scratch.Data();
    if (minCodeSize >= 0)
        ReaderGatherSubBlocks(stream, data);
    int64_t budgetUsed = 0;
    if (FOwnerImage)
        FOwnerImage->ChargeLoadedPixels(count, int64_t(data.Bytes.size()));
    else if (!GifChargeFramePixels(count, int64_t(data.Bytes.size()), budgetUsed))
        RaiseGifError("Image is too large");
    // The pixels the codes do not reach show the transparent index of a transparent frame, else index 0.
    // Only those are cleared, once decoding ends (or fails): "reached" counts the pixels written, in the
    // order the codes fill them.
    AllocatePixels(false);
    const uint8_t fill =
        FTransparentFrame && FControlExtension ? FControlExtension->GetTransparentIndex() : uint8_t(0);
    int64_t reached = 0;
    vcl::ScopeExit cleared([this, &reached, fill]() noexcept {
        if (FPixels)
            FillUnreachedPixels(reached, fill);
    });
    if (minCodeSize < 0) {
        // The file ends after the image descriptor: the frame shows its fill.
        cleared.Dismiss();
        if (FPixels)
            FillUnreachedPixels(0, fill);
        if (count > 0)
            ReportIssue(1, GifEndOfDataIssue);
        return;
    }
    if (data.Truncated)
        ReportIssue(1, GifEndOfDataIssue);
    if (!FPixels)
        return;
    TGifLzwDecoder& decoder = scratch.Decoder(minCodeSize);
    // A call that raises has written the pixels its decoder last counted.
    vcl::ScopeExit failed([&reached, &decoder]() noexcept { reached = decoder.GetWrittenInCall(); });
    // An interlaced frame is decoded in stream order, in one piece like any other (the decoder copies
    // repeated strings from its own output), and its rows are then put in their places, also when the
    // decoder raises.
    vcl::TryFinally([&] { reached = decoder.Decode(FPixels.get(), FPixelCount); },
                    [this] {
                        if (IsInterlaced())
                            ReaderPlaceInterlacedRows(FPixels.get(), FDescriptor.Width, FDescriptor.Height);
                    });
    failed.Dismiss();
    cleared.Dismiss();
    FillUnreachedPixels(reached, fill);
    const int64_t decoded = reached;
    decoder.ReadTrailingCode();
    if (decoder.GetUnderRun())
        ReportIssue(1, "Decoder bit buffer under-run");
    // Codes that end (end code or terminator) before the frame is full: the file is damaged. A file cut
    // inside the data has said so already.
    if (decoded < FPixelCount && !data.Truncated)
        ReportIssue(1, GifShortRasterIssue);
}

} // namespace gif
