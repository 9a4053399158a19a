// The parameters preview window's previews: the source image encoded with the active page's values (JPEG
// and JPEG 2000 decoded again into the result view, the other formats counted and their colours imitated),
// the colour panels' pickers, the result view following the source view, and the lock button's glyph.
#include "imaging/core/IKBitmap.h"
#include "imaging/core/IKContainers.h"
#include "imaging/core/IKPaletteDialog.h"
#include "imaging/core/ImageKitProc.h"
#include "imaging/core/ImageKitView.h"
#include "imaging/io/IOComponent.h"
#include "imaging/io/IOPreviewsForm.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/CommonDialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Streams.h"

#include <algorithm>
#include <span>
#include <vector>

namespace imaging {

// Gives 2 to the power bits × samples, with bits clamped to 0..32, samples to 0..4 and the
// exponent capped at 25. For example, 4 bits and 1 sample give 16; 8 bits and 3 samples give
// 16,777,216; 16 bits and 3 samples would need 2^48 and give 2^25. Negative inputs clamp to 0 and
// give 1.
int64_t TfIOPreviews::PaletteEntries(int32_t bits, int32_t samples) {
    // Past 24 bits a pixel the count only has to be known to exceed every palette.
    const int64_t exponent = int64_t(std::clamp(bits, 0, 32)) * std::clamp(samples, 0, 4);
    return int64_t(1) << std::min<int64_t>(exponent, 25);
}

// Maps the codec's 0..100 percent onto the bar. Encoded previews use divisor 2, so saving fills
// 0..50 and decoding fills 50..100 (40 % of the load shows as 40 / 2 + 50 = 70). Counted previews
// use divisor 1 and offset 0.
void TfIOPreviews::PreviewProgress(vcl::TObject*, int32_t percent) {
    ProgressBar1->SetPosition(percent / FProgressDivisor + FProgressOffset);
}

// Sets the mono conversion and attaches the source view's bitmap first, so that every save below
// encodes ImageKit1's image. The progress offset is reset because a previous JPEG preview left it
// at 50. The cleanup lambda runs even when rendering throws, so the bar always returns to 0 and
// the result view is realigned with the source.
void TfIOPreviews::RenderPreview() {
    FIO->SetMonoConversion(FMonoConversion);
    FIO->AttachIKBitmap(ImageKit1->GetIKBitmap());
    FProgressOffset = 0;
    const TPageKind kind = ActivePageKind();
    vcl::TryFinally(
        [&] {
            // With pkNone nothing is rendered, but the cleanup still resets the bar and aligns the
            // views.
            if (kind == pkJpeg1 || kind == pkJpeg2 || kind == pkJpeg2000)
                RenderEncoded(kind == pkJpeg2000);
            else if (kind != pkNone)
                RenderCounted(kind);
        },
        [&] {
            ProgressBar1->SetPosition(0);
            FollowSourceView();
        });
}

// Encodes the source into memory with the page's settings and shows the byte count. It then
// decodes those bytes into the result view, so the result shows the actual loss from compression.
void TfIOPreviews::RenderEncoded(bool jpeg2000) {
    FProgressDivisor = 2;
    TIOParamsVals& p = FIO->GetParams();
    const TIOPreviewsValues& v = FValues;
    vcl::TMemoryStream stream;
    if (jpeg2000) {
        p.Jpeg2000Rate = v.Jpeg2000Rate;
        p.Jpeg2000ColorSpace = v.Jpeg2000ColorSpace;
        // JPEG 2000 previews are always saved as 8 bits × 3 samples, whatever depth the params
        // held before.
        p.BitsPerSample = 8;
        p.SamplesPerPixel = 3;
        FIO->SaveToJ2kStream(&stream);
        LabelN(70)->SetCaption(std::to_string(stream.GetSize()) + " bytes");
    } else {
        p.JpegQuality = v.JpegQuality;
        p.JpegColorSpace = v.JpegColorSpace;
        p.JpegDctMethod = v.JpegDctMethod;
        p.JpegOptimalHuffman = v.JpegOptimalHuffman;
        p.JpegSmoothing = v.JpegSmoothing;
        p.JpegProgressive = v.JpegProgressive;
        FIO->SaveToJpegStream(&stream);
        for (int32_t n : {25, 76})
            LabelN(n)->SetCaption(std::to_string(stream.GetSize()) + " bytes");
    }
    // Saving leaves the stream at its end; without this rewind the load would find no data.
    stream.SetPosition(0);
    // The IO object is switched to the result bitmap only after saving, so the source bitmap is
    // never overwritten by the decoded image.
    FIO->AttachIKBitmap(ImageKit2->GetIKBitmap());
    FProgressOffset = 50;
    if (jpeg2000)
        FIO->LoadFromJ2kStream(&stream);
    else
        FIO->LoadFromJpegStream(&stream);
    ImageKit2->Update();
}

// These formats are saved only into a TNulStream, which keeps the byte count for the size labels.
// The result view then gets a copy of the source, reduced to the colours the chosen depth allows.
void TfIOPreviews::RenderCounted(TPageKind kind) {
    FProgressDivisor = 1;
    TIOParamsVals& p = FIO->GetParams();
    const TIOPreviewsValues& v = FValues;
    int32_t bits = 8, samples = 3;
    // When the page gives no depth, the defaults of 8 bits and 3 samples stay for the palette
    // size, and the params keep their earlier depth.
    const bool known = PageBitsSamples(bits, samples);
    if (known) {
        p.BitsPerSample = bits;
        p.SamplesPerPixel = samples;
    }
    TNulStream counter;
    int32_t formatId = 0;
    std::vector<int32_t> labels; // the compressed-size labels of the format
    switch (kind) {
    case pkTiff1:
    case pkTiff2:
        p.TiffLzwDecoder = v.TiffLzwDecoder;
        p.TiffLzwEncoder = v.TiffLzwEncoder;
        p.TiffCompression = v.TiffCompression;
        p.TiffPhotometric = v.TiffPhotometric;
        formatId = ikfTiff;
        labels = {18, 80};
        break;
    case pkGif1:
    case pkGif2:
        p.GifLzwDecoder = v.GifLzwDecoder;
        p.GifLzwEncoder = v.GifLzwEncoder;
        p.GifInterlaced = v.GifInterlaced;
        formatId = ikfGif;
        labels = {30, 86};
        break;
    case pkBmp:
        p.BmpCompression = v.BmpCompression;
        formatId = ikfBmp;
        labels = {42};
        break;
    case pkPcx:
        p.PcxCompression = v.PcxCompression;
        formatId = ikfPcx;
        labels = {48};
        break;
    case pkPng:
        p.PngInterlaced = v.PngInterlaced;
        p.PngFilter = v.PngFilter;
        p.PngCompression = v.PngCompression;
        formatId = ikfPng;
        labels = {53};
        break;
    case pkTga:
        p.TgaCompressed = v.TgaCompressed;
        formatId = ikfTga;
        labels = {61};
        break;
    // The JPEG kinds and pkNone save nothing here; RenderPreview routes the JPEG kinds to
    // RenderEncoded.
    default: return;
    }
    FIO->SaveToStreamOfFormat(&counter, formatId);
    for (int32_t n : labels)
        LabelN(n)->SetCaption(std::to_string(counter.GetSize()) + " bytes");
    ImageKit2->GetIKBitmap()->Assign(ImageKit1->GetIKBitmap());
    ImageKit2->Update();
    // What the saved colours look like, on the result.
    const int64_t n = PaletteEntries(bits, samples);
    if (kind == pkTiff1 || kind == pkTiff2) {
        // A TIFF photometric at or below iktpBlackIsZero with 8 bits × 1 sample is greyscale, so
        // the result is made grey and no palette is kept. Other photometrics below iktpCmyk are
        // reduced to the palette size. CMYK and higher leave the copy untouched.
        if (v.TiffPhotometric <= iktpBlackIsZero && bits == 8 && samples == 1) {
            FProc->SetAttachedImageKit(ImageKit2);
            FProc->ConvertToGray();
            p.FreeColorMap();
        } else if (v.TiffPhotometric < iktpCmyk) {
            ReduceResult(n);
        }
    } else if (kind == pkBmp || kind == pkPcx) {
        // BMP and PCX results are reduced only when the page states a depth of at most 256
        // colours.
        if (known && n <= 256) {
            FProc->SetAttachedImageKit(ImageKit2);
            FProc->ConvertTo(int32_t(n), FMonoConversion == 1);
        }
    } else if (known) {
        ReduceResult(n);
    }
}

// Above 256 entries no palette applies, so a colour map left by an earlier preview is freed.
// Otherwise a colour map of n entries is created in the params and filled by the conversion of the
// result view. That map is the one PickPanelColor offers.
void TfIOPreviews::ReduceResult(int64_t n) {
    TIOParamsVals& p = FIO->GetParams();
    if (n > 256) {
        p.FreeColorMap();
        return;
    }
    TIKColorTriple* palette = p.NewColorMap(int32_t(n));
    FProc->SetAttachedImageKit(ImageKit2);
    FProc->ConvertToPalette(int32_t(n), std::span<TIKColorTriple>(palette, size_t(n)), FMonoConversion == 1);
}

// Painting is locked so that the zoom and origin changes repaint once. It is unlocked in the
// cleanup, so the view never stays locked if a setter throws.
void TfIOPreviews::FollowSourceView() {
    ImageKit2->LockPaint();
    vcl::TryFinally(
        [&] {
            ImageKit2->SetZoom(ImageKit1->GetZoom());
            ImageKit2->SetViewOrigin(ImageKit1->GetViewX(), ImageKit1->GetViewY());
        },
        [&] { ImageKit2->UnlockPaint(); });
}

void TfIOPreviews::ImageKit1ViewChange(vcl::TObject*, int32_t) {
    // The event can arrive while ImageKit2 is still null; in that case there is nothing to follow.
    if (!ImageKit2)
        return;
    ImageKit2->SetZoom(ImageKit1->GetZoom());
    ImageKit2->SetViewOrigin(ImageKit1->GetViewX(), ImageKit1->GetViewY());
}

// With no palette from the last preview, the plain colour dialog is shown only if
// colorDialogWithoutPalette is set; otherwise nothing happens. With a palette, the palette dialog
// offers min(entries, palette size) colours. For example, 256 requested from a 16-entry map gives
// 16.
void TfIOPreviews::PickPanelColor(vcl::TPanel* panel, int64_t entries, bool colorDialogWithoutPalette) {
    TIOParamsVals& p = FIO->GetParams();
    if (p.ColorMapCount() == 0 && colorDialogWithoutPalette) {
        ColorDialog1->SetColor(panel->GetColor());
        if (ColorDialog1->Execute())
            panel->SetColor(ColorDialog1->GetColor());
        return;
    }
    if (p.ColorMapCount() == 0)
        return;
    // The colour count may have been raised since the last preview: the picker gets no more entries than
    // the palette holds.
    const int32_t count = int32_t(std::min<int64_t>(entries, p.ColorMapCount()));
    // The dialog has no owner and is local, so it is destroyed when the method returns.
    TImageKitPaletteDialog picker(nullptr);
    picker.SetPalette(p.ColorMap.data(), count);
    picker.CancelButton()->SetCaption(FCancelCaption);
    if (picker.Execute())
        panel->SetColor(picker.ChosenColor());
}

// Builds a 16 × 16, 24-bit glyph. Each FillRect excludes its right and bottom edges, so the body
// covers x 3..12 and y 7..14. The legs are x 4..5 and x 10..11 over y 2..6, meeting the body at
// row 7. The top bar covers x 5..10 over rows 1..2, and the keyhole covers x 7..8 over y 9..12.
std::unique_ptr<vcl::TBitmap> MakeLockGlyph() {
    // A padlock: a black body with a light keyhole under a shackle of two pixels' stroke, on olive (the
    // bottom-left pixel), which the button leaves transparent.
    constexpr vcl::TColor background = vcl::clOlive, ink = vcl::clBlack, hole = vcl::clYellow;
    auto glyph = std::make_unique<vcl::TBitmap>();
    glyph->SetPixelFormat(vcl::pf24bit);
    glyph->SetSize(16, 16);
    vcl::TCanvas* c = glyph->GetCanvas();
    c->GetBrush()->SetColor(background);
    // The whole square is filled with olive first, so every pixel left unpainted, including the
    // bottom-left one, is olive.
    c->FillRect({0, 0, 16, 16});
    c->GetBrush()->SetColor(ink);
    c->FillRect({3, 7, 13, 15});   // body
    c->FillRect({4, 2, 6, 7});     // shackle, left
    c->FillRect({10, 2, 12, 7});   // shackle, right
    c->FillRect({5, 1, 11, 3});    // shackle, top
    c->GetBrush()->SetColor(hole);
    c->FillRect({7, 9, 9, 13});    // keyhole
    return glyph;
}

} // namespace imaging
