// The parameters preview window: its pages, the working values they edit, the change handlers, OK and Apply,
// and the captions of the languages. The previews themselves are in IOPreviewsRender.cpp.
#include "imaging/io/IOPreviewsForm.h"

#include "imaging/core/ImageKitProc.h"
#include "imaging/core/ImageKitView.h"
#include "imaging/io/IOComponent.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/CommonDialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TypInfo.h"

#include <mutex>

namespace imaging {

namespace {

// A colour choice's bits and samples, by item.
struct TBitsSamples {
    // Bits per sample and samples per pixel, in the sense of the record's BitsPerSample and
    // SamplesPerPixel fields.
    int32_t Bits, Samples;
};
// The items of the full TIFF page's colour list (ComboBox4), in order: 1-bit, 4-bit and 8-bit
// single sample, 16-bit single sample, then 8 bits in three samples. PreviewsTiffChoice maps bits
// and samples back to an item of this table.
constexpr TBitsSamples TiffFullColors[] = {{1, 1}, {4, 1}, {8, 1}, {16, 1}, {8, 3}};
// The simplified TIFF page's colour list (ComboBox17) has no 16-bit item, so its item 3 is the
// full list's item 4. ShowSimplifiedTiffValues converts between the two lists.
constexpr TBitsSamples TiffSimplifiedColors[] = {{1, 1}, {4, 1}, {8, 1}, {8, 3}};
// Items 4 and 5 give the same bits and samples. PreviewsBmpChoice maps 8 bits in three samples
// back to item 4 only.
constexpr TBitsSamples BmpColors[] = {{1, 1}, {4, 1}, {8, 1}, {5, 3}, {8, 3}, {8, 3}};
constexpr TBitsSamples PcxColors[] = {{1, 1}, {4, 1}, {8, 1}, {8, 3}};
constexpr TBitsSamples PngTgaColors[] = {{1, 1}, {8, 1}, {8, 3}};

// Copies the table entry for item into out. When item is outside the table, for example -1 from a
// combo box with no selection, it returns false and leaves out untouched. Callers rely on that:
// Panel1Click keeps its {8, 3} default, and WriteParams keeps the record's bits and samples.
template <size_t N> bool PreviewsChoice(const TBitsSamples (&table)[N], int32_t item, TBitsSamples& out) {
    if (item < 0 || item >= int32_t(N))
        return false;
    out = table[item];
    return true;
}

// The simplified TIFF page's compression items and the record's compression codes.
constexpr uint8_t TiffSimplifiedCodes[] = {iktcNone, iktcCcitt1D, iktcG3Fax1D, iktcG3Fax2D,
                                           iktcG4Fax, iktcLzw,     iktcPackBits, iktcJpeg};

// The BMP colour item for bits and samples. It returns -1 for any pair with no item, such as 16
// bits in one sample. PreviewsSetItem then shows an empty selection, and WriteParams leaves the
// record's bits alone for it.
int32_t PreviewsBmpChoice(int32_t b, int32_t s) {
    if (s == 1)
        return b == 1 ? 0 : b == 4 ? 1 : b == 8 ? 2 : -1;
    if (s == 3)
        return b == 5 ? 3 : b == 8 ? 4 : -1;
    return -1;
}

// Unlike BMP, any depth in three samples maps to item 3 (8 bits x 3). A single sample of a depth
// other than 1, 4 or 8 gives -1.
int32_t PreviewsPcxChoice(int32_t b, int32_t s) {
    if (s == 1)
        return b == 1 ? 0 : b == 4 ? 1 : b == 8 ? 2 : -1;
    return s == 3 ? 3 : -1;
}

// Never returns -1. One sample is item 0 at 1 bit and item 1 (8-bit grey) at any other depth, so a
// 4-bit image shows as item 1. Any sample count other than 1 is item 2.
int32_t PreviewsPngTgaChoice(int32_t b, int32_t s) { return s == 1 ? (b == 1 ? 0 : 1) : 2; }

// The full TIFF page's colour item for bits and samples (-1 when none fits).
int32_t PreviewsTiffChoice(int32_t b, int32_t s) {
    // Depths are rounded up to the next item: 2 or 3 bits show as the 4-bit item, and 5 to 7 bits
    // as the 8-bit item. For example, 6 bits in one sample gives item 2. Three samples fit only at
    // exactly 8 bits; anything else is -1.
    if (s == 1)
        return b == 1 ? 0 : b >= 2 && b <= 4 ? 1 : b >= 5 && b <= 8 ? 2 : b == 16 ? 3 : -1;
    return s == 3 && b == 8 ? 4 : -1;
}

// Red goes to the low byte, green to the next and blue to the third, which is the byte order of a
// TColor.
vcl::TColor PreviewsColor(const TIKColorTriple& c) { return c.R | (c.G << 8) | (c.B << 16); }
// The triple is filled in the order it declares its fields. The first field takes bits 16 to 23,
// the second bits 8 to 15 and the last the low byte.
TIKColorTriple PreviewsTriple(vcl::TColor c) {
    return {uint8_t((c >> 16) & 0xFF), uint8_t((c >> 8) & 0xFF), uint8_t(c & 0xFF)};
}

// The handlers OR these results together into one flag. ValuesChanged uses that flag to decide
// whether the locked preview must be rendered again.
template <class T> bool PreviewsStore(T& field, const T& value) { return vcl::SetIfChanged(field, value); }

// Text that is not a whole number, including an empty edit, gives def.
int32_t PreviewsNumber(vcl::TEdit* edit, int32_t def) { return vcl::StrToIntDef(edit->GetText(), def); }

// An item beyond the list, such as a record value no item stands for, clears the selection instead
// of selecting something wrong.
void PreviewsSetItem(vcl::TComboBox* combo, int32_t item) {
    combo->SetItemIndex(item >= 0 && item < combo->GetItems()->GetCount() ? item : -1);
}

} // namespace

TfIOPreviews::TfIOPreviews(vcl::TComponent* owner) : vcl::TForm(owner) {
    // The class, its fields and its handlers must be registered before the inherited layout is
    // read, because the layout is bound to the form through those registrations.
    RegisterPreviewsForm();
    InitInheritedComponent(typeid(TfIOPreviews));
    // Made with new rather than by the application: the layout's OnCreate runs here, once it is read.
    DoCreate();
}

TfIOPreviews::~TfIOPreviews() = default;

// Finds a label by its layout name, for example 34 gives "Label34". The result is nullptr when
// there is no such component or it is not a label. Every caller uses the result without a check,
// so each number passed must exist in the layout.
vcl::TLabel* TfIOPreviews::LabelN(int32_t n) const {
    return dynamic_cast<vcl::TLabel*>(FindComponent("Label" + std::to_string(n)));
}

// Button4 is the Apply button: it writes the active page's values to the record without closing.
void TfIOPreviews::SetApplyVisible(bool value) { Button4->SetVisible(value); }

// While the lock button is down, every change of a value renders the preview again.
bool TfIOPreviews::Locked() const { return SpeedButton1->GetDown(); }

// ioppCurrent adds the page of the record's own file type, and both JPEG 2000 forms share one
// page. The result is false only when nothing but ioppCurrent is left, meaning there is no record
// or its type has no page, so there is nothing to show. For example, ioppCurrent with a GIF record
// gives ioppCurrent | ioppGif and true.
bool TfIOPreviews::SetupPages(uint16_t pages) {
    FPages = pages;
    if ((pages & ioppCurrent) && FParams) {
        switch (FParams->FileType) {
        case ikfTiff: FPages |= ioppTiff; break;
        case ikfGif: FPages |= ioppGif; break;
        case ikfJpeg: FPages |= ioppJpeg; break;
        case ikfPcx: FPages |= ioppPcx; break;
        case ikfBmp: FPages |= ioppBmp; break;
        case ikfPng: FPages |= ioppPng; break;
        case ikfTga: FPages |= ioppTga; break;
        case ikfJp2:
        case ikfJ2k: FPages |= ioppJpeg2000; break;
        default: break;
        }
    }
    return FPages != ioppCurrent;
}

// ---- Creation and the pages shown -------------------------------------------------------------------------

void TfIOPreviews::FormCreate(vcl::TObject*) {
    if (FIO)
        return; // created already
    // One font for the previews of both views.
    vcl::TFont font;
    font.SetCharset(vcl::DEFAULT_CHARSET);
    font.SetColor(vcl::clWindowText);
    font.SetHeight(-11);
    font.SetName("MS Sans Serif");
    font.SetStyle({});
    ImageKit1->GetIO()->SetPreviewFont(&font);
    ImageKit2->GetIO()->SetPreviewFont(&font);
    // A private I/O component for the previews. It writes no stream headers, and its progress goes
    // to this form's PreviewProgress.
    FIO = new TImageKitIO(this);
    FIO->SetStreamHeaders(false);
    FIO->OnProgress = [this](vcl::TObject* sender, int32_t percent) { PreviewProgress(sender, percent); };
    // A private processing component with automatic undo turned off.
    FProc = new TImageKitProc(this);
    FProc->SetAutoUndo(false);
    for (vcl::TTrackBar* bar : {TrackBar13, TrackBar2, TrackBar1})
        bar->SetThumbLength(10);
    // Apply stays disabled until a handler reports a change through ValuesChanged.
    Button4->SetEnabled(false);
    SpeedButton1->SetGlyph(MakeLockGlyph().get());
}

void TfIOPreviews::FormDestroy(vcl::TObject*) {
    // The private components let go of the views' images before the views go.
    if (!FIO)
        return;
    // Detaching here lets both private components release the views' images while the views still
    // exist.
    FIO->AttachIKBitmap(nullptr);
    FProc->SetAttachedImageKit(nullptr);
}

void TfIOPreviews::FormActivate(vcl::TObject*) {
    // The window is activated again whenever a picker it opened closes: the pages are set up only once, so
    // that what was edited stays.
    if (FActivated)
        return;
    FActivated = true;
    // On Windows XP the tabs are placed on top.
    if (IKIsWindowsXP())
        PageControl1->SetTabPosition(vcl::tpTop);
    // Handlers may act from here on. ShowPageValues turns them off only while it fills the
    // controls.
    FReady = true;
    SpeedButton1->SetDown(FLockPreview);
    Button3->SetEnabled(!FLockPreview);
    ShowPages();
    // The working values must be loaded before ShowPageValues puts them into the controls.
    LoadParams();
    ShowPageValues();
    ImageKit1->ZoomToFit();
    // Lets queued messages, such as those from the zoom, run before the page change below can
    // render a preview.
    vcl::Application->ProcessMessages();
    // Does what a change of tab does: it loads again, shows the page, renders when locked and
    // disables Apply.
    PageControl1Change(this);
}

// All tabs are hidden first. Then one sheet is shown for each format bit in FPages, or for every
// format when ioppAll is set. The simplified sheet is used when FSimplified is set. BMP, PCX, PNG,
// TGA and JPEG 2000 have a single sheet for both modes. The page control stays hidden while its
// tabs change.
void TfIOPreviews::ShowPages() {
    PageControl1->SetVisible(false);
    for (int32_t i = 0; i < PageControl1->GetPageCount(); ++i)
        PageControl1->GetPage(i)->SetTabVisible(false);
    const struct {
        uint16_t Bit;
        vcl::TTabSheet *Full, *Simplified;
    } pages[] = {{ioppJpeg, TabSheetJPEG1, TabSheetJPEG2}, {ioppTiff, TabSheetTIFF1, TabSheetTIFF2},
                 {ioppGif, TabSheetGIF1, TabSheetGIF2},    {ioppBmp, TabSheetBMP1, TabSheetBMP1},
                 {ioppPcx, TabSheetPCX1, TabSheetPCX1},    {ioppPng, TabSheetPNG1, TabSheetPNG1},
                 {ioppTga, TabSheetTGA1, TabSheetTGA1},    {ioppJpeg2000, TabSheetJ20001, TabSheetJ20001}};
    for (const auto& p : pages)
        if (FPages & (p.Bit | ioppAll))
            (FSimplified ? p.Simplified : p.Full)->SetTabVisible(true);
    if (FSimplified)
        Simplify();
    // Selects the first visible tab, searching forward from the start.
    PageControl1->SetActivePage(PageControl1->FindNextPage(nullptr, true, true));
    PageControl1->SetVisible(true);
}

// Sets fixed sizes for the simplified window and hides the controls it leaves out. It then moves
// the uncompressed-size labels of the shared sheets up into two rows.
void TfIOPreviews::Simplify() {
    PageControl1->SetHeight(122);
    SetHeight(330);
    for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{
             LabelN(54), Panel1, GroupBox3, LabelN(63), Panel5, LabelN(64), Edit13, LabelN(65), Edit14, LabelN(71),
             ComboBox15})
        c->SetVisible(false);
    // The size labels of the shared pages: captions, then values.
    for (int32_t first : {39, 45, 50, 58, 67}) {
        // For each group, the label first takes ApplyLanguage's word 43 and first + 2 takes word
        // 44. Label first + 1 is one of the labels ShowPageValues fills with the uncompressed
        // size.
        LabelN(first)->SetTop(61);
        LabelN(first + 2)->SetTop(61);
        LabelN(first + 1)->SetTop(77);
        LabelN(first + 3)->SetTop(77);
    }
}

// Maps the active sheet to its kind. The result is pkNone when no sheet is active or the sheet is
// not in the table. The sheets shared by both modes map to the same kind either way.
TfIOPreviews::TPageKind TfIOPreviews::ActivePageKind() const {
    const vcl::TTabSheet* page = PageControl1->GetActivePage();
    const struct {
        vcl::TTabSheet* Sheet;
        TPageKind Kind;
    } kinds[] = {{TabSheetJPEG1, pkJpeg1}, {TabSheetJPEG2, pkJpeg2}, {TabSheetTIFF1, pkTiff1},
                 {TabSheetTIFF2, pkTiff2}, {TabSheetGIF1, pkGif1},   {TabSheetGIF2, pkGif2},
                 {TabSheetBMP1, pkBmp},    {TabSheetPCX1, pkPcx},    {TabSheetPNG1, pkPng},
                 {TabSheetTGA1, pkTga},    {TabSheetJ20001, pkJpeg2000}};
    for (const auto& k : kinds)
        if (k.Sheet == page)
            return k.Kind;
    return pkNone;
}

// ---- Working values ---------------------------------------------------------------------------------------

void TfIOPreviews::LoadParams() {
    // Copies the record into the working values FValues, which the controls edit; the record
    // changes only in WriteParams. The colour items are derived from BitsPerSample and
    // SamplesPerPixel, and GifBits takes BitsPerSample directly. PageControl1Change runs this on
    // every tab change, so edits that were not applied are replaced by the record's values.
    if (!FParams)
        return;
    const TIOParamsVals& p = *FParams;
    TIOPreviewsValues& v = FValues;
    const int32_t b = p.BitsPerSample, s = p.SamplesPerPixel;
    v.JpegQuality = p.JpegQuality;
    v.JpegColorSpace = p.JpegColorSpace;
    v.JpegDctMethod = p.JpegDctMethod;
    v.JpegOptimalHuffman = p.JpegOptimalHuffman;
    v.JpegSmoothing = p.JpegSmoothing;
    v.JpegProgressive = p.JpegProgressive;
    v.Jpeg2000Rate = p.Jpeg2000Rate;
    v.Jpeg2000ColorSpace = p.Jpeg2000ColorSpace;
    v.TiffCompression = p.TiffCompression;
    v.TiffImageIndex = p.TiffImageIndex;
    v.TiffPhotometric = p.TiffPhotometric;
    v.TiffXPosition = p.TiffXPosition;
    v.TiffYPosition = p.TiffYPosition;
    v.TiffDocumentName = p.TiffDocumentName;
    v.TiffImageDescription = p.TiffImageDescription;
    v.TiffPageName = p.TiffPageName;
    v.TiffPageNumber = p.TiffPageNumber;
    v.TiffPageCount = p.TiffPageCount;
    v.TiffSamples = s;
    v.TiffBits = b;
    v.TiffLzwDecoder = p.TiffLzwDecoder;
    v.TiffLzwEncoder = p.TiffLzwEncoder;
    v.GifLzwDecoder = p.GifLzwDecoder;
    v.GifLzwEncoder = p.GifLzwEncoder;
    v.GifImageIndex = p.GifImageIndex;
    v.GifXPosition = p.GifXPosition;
    v.GifYPosition = p.GifYPosition;
    v.GifDelay = p.GifDelay;
    v.GifTransparent = p.GifTransparent;
    v.GifTransparentColor = p.GifTransparentColor;
    v.GifInterlaced = p.GifInterlaced;
    v.GifBackground = p.GifBackground;
    v.GifBits = b;
    v.BmpCompression = p.BmpCompression;
    v.BmpColors = PreviewsBmpChoice(b, s);
    v.PcxCompression = p.PcxCompression;
    v.PcxColors = PreviewsPcxChoice(b, s);
    v.PngColors = PreviewsPngTgaChoice(b, s);
    v.PngInterlaced = p.PngInterlaced;
    v.PngBackground = p.PngBackground;
    v.PngFilter = p.PngFilter;
    v.PngCompression = p.PngCompression;
    v.TgaColors = PreviewsPngTgaChoice(b, s);
    v.TgaBackground = p.TgaBackground;
    v.TgaCompressed = p.TgaCompressed;
    v.TgaName = p.TgaName;
    v.TgaDescription = p.TgaDescription;
}

int64_t TfIOPreviews::UncompressedSize() {
    // With no image in the source view the size is 0.
    const TIKBitmap* source = ImageKit1->GetIKBitmap();
    if (!source)
        return 0;
    return UncompressedSize(source->Width(), source->Height(), source->PixelFormat() == ikbf1Bit);
}

int64_t TfIOPreviews::UncompressedSize(int32_t width, int32_t height, bool oneBit) {
    const int64_t p = oneBit ? 1 : 24;
    // Each row is rounded up to whole 32-bit words. For example, 24 bits x 10 pixels is 240 bits,
    // and (240 + 31) / 32 = 8 words, which is 32 bytes; 5 rows make 160 bytes. A 1-bit row of 10
    // pixels takes one word, 4 bytes.
    return int64_t(height) * ((p * width + 31) / 32 * 4);
}

void TfIOPreviews::ShowPageValues() {
    // Setting the controls fires their change handlers. With FReady false for this scope those
    // handlers return at once, so showing values neither writes them back nor renders.
    vcl::TSetForScope<bool> busy(FReady, false);
    const TPageKind kind = ActivePageKind();
    // The label on each page that shows the uncompressed size, indexed by the page kind's value.
    // The pkNone entry is never looked up.
    const int32_t first[] = {0, 4, 74, 11, 78, 28, 84, 40, 46, 51, 59, 68};
    if (kind != pkNone)
        LabelN(first[kind])->SetCaption(std::to_string(UncompressedSize()) + " bytes");
    const TIOPreviewsValues& v = FValues;
    switch (kind) {
    case pkJpeg1:
        TrackBar13->SetPosition(v.JpegQuality);
        Edit22->SetText(std::to_string(v.JpegQuality));
        // In these combo boxes the item index is the stored code. A code with no item leaves the
        // box empty.
        PreviewsSetItem(ComboBox1, v.JpegDctMethod);
        Edit23->SetText(std::to_string(v.JpegSmoothing));
        CheckBox2->SetChecked(v.JpegOptimalHuffman != 0);
        CheckBox3->SetChecked(v.JpegProgressive != 0);
        PreviewsSetItem(ComboBox13, v.JpegColorSpace);
        break;
    case pkJpeg2:
        TrackBar2->SetPosition(v.JpegQuality);
        Edit16->SetText(std::to_string(v.JpegQuality));
        break;
    case pkTiff1: ShowTiffValues(); break;
    case pkTiff2: ShowSimplifiedTiffValues(); break;
    case pkGif1: ShowGifValues(); break;
    // Item 0 is 1 bit, so the item is the bit count less one; ComboBox18Change and ComboBox5Click
    // add the one back.
    case pkGif2: PreviewsSetItem(ComboBox18, v.GifBits - 1); break;
    case pkBmp:
        PreviewsSetItem(ComboBox6, v.BmpCompression);
        PreviewsSetItem(ComboBox7, v.BmpColors);
        break;
    case pkPcx:
        PreviewsSetItem(ComboBox8, v.PcxCompression);
        PreviewsSetItem(ComboBox9, v.PcxColors);
        break;
    case pkPng:
        PreviewsSetItem(ComboBox10, v.PngColors);
        Panel1->SetColor(PreviewsColor(v.PngBackground));
        PreviewsSetItem(ComboBox11, v.PngFilter);
        CheckBox6->SetChecked(v.PngInterlaced != 0);
        PreviewsSetItem(ComboBox12, v.PngCompression);
        break;
    case pkTga:
        PreviewsSetItem(ComboBox14, v.TgaColors);
        Panel5->SetColor(PreviewsColor(v.TgaBackground));
        CheckBox1->SetChecked(v.TgaCompressed != 0);
        Edit13->SetText(v.TgaName);
        Edit14->SetText(v.TgaDescription);
        break;
    case pkJpeg2000: {
        // The rate is shown in thousandths: a rate of 1.0 is position and text 1000, and 0.25 is
        // 250.
        const int32_t rate = int32_t(vcl::Round(v.Jpeg2000Rate * 1000));
        TrackBar1->SetPosition(rate);
        Edit15->SetText(std::to_string(rate));
        PreviewsSetItem(ComboBox15, v.Jpeg2000ColorSpace);
        break;
    }
    case pkNone: break;
    }
}

void TfIOPreviews::ShowTiffValues() {
    const TIOPreviewsValues& v = FValues;
    PreviewsSetItem(ComboBox2, v.TiffCompression);
    Edit1->SetText(std::to_string(v.TiffImageIndex));
    PreviewsSetItem(ComboBox3, v.TiffPhotometric);
    // Traced by photometric. CMYK, YCbCr and CIE Lab always show item 4. RGB, palette and
    // transparency mask keep the derived item, except that 1 bit becomes item 4. White-is-zero and
    // black-is-zero show item 0 at 1 bit and item 2 otherwise, so a 16-bit grey image shows as
    // item 2, not 3.
    int32_t colors = PreviewsTiffChoice(v.TiffBits, v.TiffSamples);
    // The photometric corrects the colours shown.
    if (v.TiffPhotometric >= iktpCmyk)
        colors = 4;
    else if (v.TiffPhotometric >= iktpRgb)
        colors = colors == 0 ? 4 : colors;
    else
        colors = v.TiffBits == 1 ? 0 : 2;
    PreviewsSetItem(ComboBox4, colors);
    Edit2->SetText(std::to_string(v.TiffXPosition));
    Edit3->SetText(std::to_string(v.TiffYPosition));
    Edit4->SetText(v.TiffDocumentName);
    Edit5->SetText(v.TiffImageDescription);
    Edit6->SetText(v.TiffPageName);
    Edit7->SetText(std::to_string(v.TiffPageNumber));
    Edit8->SetText(std::to_string(v.TiffPageCount));
}

// The simplified TIFF page offers fewer compressions: the values take the one it shows, and the bits the
// compression allows.
void TfIOPreviews::ShowSimplifiedTiffValues() {
    // This writes to FValues rather than only showing it. Showing the page sets the compression to
    // one that the simplified list offers. It also sets the bits the fax schemes (1 x 1) and JPEG
    // (8 x 3) require, and WriteParams later stores those.
    TIOPreviewsValues& v = FValues;
    int32_t item = 0;
    switch (v.TiffCompression) {
    case iktcCcitt1D:
    case iktcG3Fax1D:
    case iktcG3Fax2D:
    case iktcG4Fax:
        // The fax codes 1 to 4 are also their items in TiffSimplifiedCodes.
        item = v.TiffCompression;
        v.TiffBits = 1;
        v.TiffSamples = 1;
        break;
    case iktcLzw: item = 5; break;
    case iktcJpeg:
        item = 7;
        v.TiffBits = 8;
        v.TiffSamples = 3;
        break;
    case iktcPackBits: item = 6; break;
    default: item = 0; break; // none, old-style JPEG and unknown schemes show (and save) uncompressed
    }
    // Makes the code match the item shown. For example, old-style JPEG (6) becomes item 0 and so
    // iktcNone.
    v.TiffCompression = TiffSimplifiedCodes[item];
    PreviewsSetItem(ComboBox16, item);
    const int32_t colors = PreviewsTiffChoice(v.TiffBits, v.TiffSamples);
    // Converts a full-list item to a simplified one: 8 x 3 moves from item 4 to item 3, and 16-bit
    // grey (3) has no simplified item, so it shows empty. Items 0 to 2 and -1 stay as they are.
    PreviewsSetItem(ComboBox17, colors == 4 ? 3 : colors == 3 ? -1 : colors);
}

void TfIOPreviews::ShowGifValues() {
    const TIOPreviewsValues& v = FValues;
    Edit9->SetText(std::to_string(v.GifImageIndex));
    PreviewsSetItem(ComboBox5, v.GifBits - 1);
    CheckBox4->SetChecked(v.GifTransparent != 0);
    // The transparent colour, its label and its panel can be used only while transparency is
    // checked.
    LabelN(34)->SetEnabled(v.GifTransparent != 0);
    Panel3->SetEnabled(v.GifTransparent != 0);
    Panel3->SetColor(PreviewsColor(v.GifTransparentColor));
    CheckBox5->SetChecked(v.GifInterlaced != 0);
    Panel4->SetColor(PreviewsColor(v.GifBackground));
    Edit12->SetText(std::to_string(v.GifDelay));
    Edit10->SetText(std::to_string(v.GifXPosition));
    Edit11->SetText(std::to_string(v.GifYPosition));
}

namespace {

// The TIFF pages' values into the parameter record.
void WriteTiffParams(TIOParamsVals& p, const TIOPreviewsValues& v) {
    // Both TIFF pages write the same fields. The bits and samples go straight into the common
    // group that every format reads.
    p.TiffCompression = v.TiffCompression;
    p.TiffImageIndex = v.TiffImageIndex;
    p.TiffPhotometric = v.TiffPhotometric;
    p.TiffXPosition = v.TiffXPosition;
    p.TiffYPosition = v.TiffYPosition;
    p.TiffDocumentName = v.TiffDocumentName;
    p.TiffImageDescription = v.TiffImageDescription;
    p.TiffPageName = v.TiffPageName;
    p.TiffPageNumber = v.TiffPageNumber;
    p.TiffPageCount = v.TiffPageCount;
    p.SamplesPerPixel = v.TiffSamples;
    p.BitsPerSample = v.TiffBits;
}

// The GIF pages' values into the parameter record.
void WriteGifParams(TIOParamsVals& p, const TIOPreviewsValues& v) {
    // Only BitsPerSample is written for GIF; SamplesPerPixel keeps the record's value.
    p.GifImageIndex = v.GifImageIndex;
    p.GifXPosition = v.GifXPosition;
    p.GifYPosition = v.GifYPosition;
    p.GifDelay = v.GifDelay;
    p.GifTransparent = v.GifTransparent;
    p.GifTransparentColor = v.GifTransparentColor;
    p.GifInterlaced = v.GifInterlaced;
    p.GifBackground = v.GifBackground;
    p.BitsPerSample = v.GifBits;
}

} // namespace

// Only the active page's group is written; other formats' fields keep their record values. The
// simplified JPEG page edits only quality. Its other JPEG values come from LoadParams and are
// written back unchanged.
void TfIOPreviews::WriteParams() {
    if (!FParams)
        return;
    TIOParamsVals& p = *FParams;
    const TIOPreviewsValues& v = FValues;
    TBitsSamples c{};
    // Used only when the page's colour item maps to a table entry. With no selection (-1) the
    // record's bits and samples stay as they are.
    const auto bitsSamples = [&p](const TBitsSamples& bs) {
        p.BitsPerSample = bs.Bits;
        p.SamplesPerPixel = bs.Samples;
    };
    switch (ActivePageKind()) {
    case pkJpeg1:
    case pkJpeg2:
        p.JpegQuality = v.JpegQuality;
        p.JpegColorSpace = v.JpegColorSpace;
        // A DCT method code beyond ikjdFloat leaves the record's method as it was.
        if (v.JpegDctMethod <= ikjdFloat)
            p.JpegDctMethod = v.JpegDctMethod;
        p.JpegOptimalHuffman = v.JpegOptimalHuffman;
        p.JpegSmoothing = v.JpegSmoothing;
        p.JpegProgressive = v.JpegProgressive;
        break;
    case pkTiff1:
    case pkTiff2: WriteTiffParams(p, v); break;
    case pkGif1:
    case pkGif2: WriteGifParams(p, v); break;
    case pkBmp:
        p.BmpCompression = v.BmpCompression;
        if (PreviewsChoice(BmpColors, v.BmpColors, c))
            bitsSamples(c);
        break;
    case pkPcx:
        p.PcxCompression = v.PcxCompression;
        if (PreviewsChoice(PcxColors, v.PcxColors, c))
            bitsSamples(c);
        break;
    case pkPng:
        if (PreviewsChoice(PngTgaColors, v.PngColors, c))
            bitsSamples(c);
        p.PngBackground = v.PngBackground;
        p.PngInterlaced = v.PngInterlaced;
        p.PngFilter = v.PngFilter;
        p.PngCompression = v.PngCompression;
        break;
    case pkTga:
        if (PreviewsChoice(PngTgaColors, v.TgaColors, c))
            bitsSamples(c);
        p.TgaBackground = v.TgaBackground;
        p.TgaCompressed = v.TgaCompressed;
        p.TgaName = v.TgaName;
        p.TgaDescription = v.TgaDescription;
        break;
    case pkJpeg2000:
        // JPEG 2000 is always written at 8 bits: one sample for grey and three for the other
        // colour spaces.
        p.BitsPerSample = 8;
        p.SamplesPerPixel = v.Jpeg2000ColorSpace == ikj2Gray ? 1 : 3;
        p.Jpeg2000ColorSpace = v.Jpeg2000ColorSpace;
        p.Jpeg2000Rate = v.Jpeg2000Rate;
        break;
    case pkNone: break;
    }
}

// The pixels a colour choice of the active page gives, for the previews: bits and samples.
bool TfIOPreviews::PageBitsSamples(int32_t& bits, int32_t& samples) const {
    // Gives the pixels the previews should use. TIFF and GIF take the working bits directly, and
    // the other formats go through their colour tables. It returns false, leaving bits and samples
    // untouched, for the JPEG and JPEG 2000 pages, for no page, and for a colour item with no
    // table entry.
    const TIOPreviewsValues& v = FValues;
    TBitsSamples c{};
    bool known = true;
    switch (ActivePageKind()) {
    case pkTiff1:
    case pkTiff2: c = {v.TiffBits, v.TiffSamples}; break;
    case pkGif1:
    case pkGif2: c = {v.GifBits, 1}; break;
    case pkBmp: known = PreviewsChoice(BmpColors, v.BmpColors, c); break;
    case pkPcx: known = PreviewsChoice(PcxColors, v.PcxColors, c); break;
    case pkPng: known = PreviewsChoice(PngTgaColors, v.PngColors, c); break;
    case pkTga: known = PreviewsChoice(PngTgaColors, v.TgaColors, c); break;
    default: known = false; break;
    }
    if (known) {
        bits = c.Bits;
        samples = c.Samples;
    }
    return known;
}

// ---- Page changes, buttons --------------------------------------------------------------------------------

void TfIOPreviews::PageControl1Changing(vcl::TObject*, bool&) { FReady = false; }

void TfIOPreviews::PageControl1Change(vcl::TObject*) {
    // FReady is restored here after PageControl1Changing cleared it, so the new page's controls
    // can report changes again.
    FReady = true;
    LoadParams();
    ShowPageValues();
    if (Locked())
        RenderPreview();
    // The values were just loaded from the record, so there is nothing to apply yet.
    Button4->SetEnabled(false);
}

void TfIOPreviews::SpeedButton1Click(vcl::TObject*) {
    // While locked, previews follow each change, so the explicit preview button is disabled.
    Button3->SetEnabled(!Locked());
    if (Locked())
        RenderPreview();
}

void TfIOPreviews::Button1Click(vcl::TObject*) {
    // Only the page shown when OK is pressed is written.
    WriteParams();
    SetModalResult(vcl::mrOk);
}

void TfIOPreviews::Button3Click(vcl::TObject*) { RenderPreview(); }

void TfIOPreviews::Button4Click(vcl::TObject*) {
    WriteParams();
    Button4->SetEnabled(false);
}

void TfIOPreviews::ValuesChanged(bool changed) {
    // A render happens only when a value really changed and the preview is locked.
    if (changed && Locked()) {
        RenderPreview();
        ImageKit2->Invalidate();
    }
    // Apply is enabled even when nothing counted as a change. Text fields such as the TIFF names
    // are stored without PreviewsStore and never set the flag.
    Button4->SetEnabled(true);
}

// ---- Change handlers --------------------------------------------------------------------------------------

bool TfIOPreviews::EditMovesSlider(vcl::TEdit* edit, vcl::TTrackBar* bar, int32_t def) {
    // Returns false while values are being shown, so the caller does not run the slider's handler
    // then.
    if (!FReady)
        return false;
    // The track bar moves by code without telling: the caller runs its handler.
    bar->SetPosition(PreviewsNumber(edit, def));
    return true;
}

void TfIOPreviews::ShowQuietly(vcl::TEdit* edit, const std::string& text) {
    // Writing the edit fires its change handler, which would move the slider and call this page's
    // slider handler again. With FReady false that handler returns at once.
    vcl::TSetForScope<bool> busy(FReady, false);
    edit->SetText(text);
}

void TfIOPreviews::TrackBar13Change(vcl::TObject*) {
    if (!FReady)
        return;
    TIOPreviewsValues& v = FValues;
    // Reads every control on the full JPEG page at each change, not only the slider. A combo box
    // with no selection stores 0.
    bool changed = PreviewsStore(v.JpegQuality, TrackBar13->GetPosition());
    changed |= PreviewsStore(v.JpegColorSpace, uint8_t(std::max(0, ComboBox13->GetItemIndex())));
    changed |= PreviewsStore(v.JpegDctMethod, uint8_t(std::max(0, ComboBox1->GetItemIndex())));
    changed |= PreviewsStore(v.JpegOptimalHuffman, uint8_t(CheckBox2->GetChecked()));
    changed |= PreviewsStore(v.JpegSmoothing, PreviewsNumber(Edit23, 0));
    changed |= PreviewsStore(v.JpegProgressive, uint8_t(CheckBox3->GetChecked()));
    ShowQuietly(Edit22, std::to_string(v.JpegQuality));
    ValuesChanged(changed);
}

void TfIOPreviews::Edit22Change(vcl::TObject* sender) {
    if (EditMovesSlider(Edit22, TrackBar13, 50))
        TrackBar13Change(sender);
}

void TfIOPreviews::TrackBar2Change(vcl::TObject*) {
    if (!FReady)
        return;
    // The simplified JPEG page edits only quality.
    const bool changed = PreviewsStore(FValues.JpegQuality, TrackBar2->GetPosition());
    ShowQuietly(Edit16, std::to_string(FValues.JpegQuality));
    ValuesChanged(changed);
}

void TfIOPreviews::Edit16Change(vcl::TObject* sender) {
    if (EditMovesSlider(Edit16, TrackBar2, 50))
        TrackBar2Change(sender);
}

void TfIOPreviews::TrackBar1Change(vcl::TObject*) {
    if (!FReady)
        return;
    TIOPreviewsValues& v = FValues;
    // Position 1500 gives a rate of 1.5.
    bool changed = PreviewsStore(v.Jpeg2000Rate, TrackBar1->GetPosition() / 1000.0);
    changed |= PreviewsStore(v.Jpeg2000ColorSpace, uint8_t(std::max(0, ComboBox15->GetItemIndex())));
    ShowQuietly(Edit15, std::to_string(vcl::Round(v.Jpeg2000Rate * 1000)));
    ValuesChanged(changed);
}

void TfIOPreviews::Edit15Change(vcl::TObject* sender) {
    if (EditMovesSlider(Edit15, TrackBar1, 1000))
        TrackBar1Change(sender);
}

void TfIOPreviews::ComboBox2Click(vcl::TObject* sender) {
    if (!FReady)
        return;
    // This handler is shared by the full TIFF page's controls, and sender tells which one changed.
    // Only the two combo boxes adjust each other before everything is read back.
    if (sender == ComboBox3) {
        // A photometric brings the colours that go with it.
        const int32_t photometric = ComboBox3->GetItemIndex(), colors = ComboBox4->GetItemIndex();
        // Traced by photometric. White- or black-is-zero with anything but 1 bit becomes 8-bit
        // grey (item 2). RGB, CMYK and later photometrics become 8 x 3 (item 4). Palette becomes 8
        // bits (item 2). Transparency mask leaves the colours as they are.
        if (photometric <= iktpBlackIsZero && colors != 0)
            ComboBox4->SetItemIndex(2);
        else if (photometric == iktpRgb || photometric >= iktpCmyk)
            ComboBox4->SetItemIndex(4);
        else if (photometric == iktpPalette)
            ComboBox4->SetItemIndex(2);
    } else if (sender == ComboBox4) {
        // Colours bring a photometric that can hold them.
        const int32_t colors = ComboBox4->GetItemIndex(), photometric = ComboBox3->GetItemIndex();
        // Traced by colour item. One bit with any photometric above black-is-zero becomes
        // black-is-zero. Four bits always becomes palette. Eight-bit grey with RGB or later
        // becomes palette.
        if (colors == 0 && photometric > iktpBlackIsZero)
            ComboBox3->SetItemIndex(iktpBlackIsZero);
        else if (colors == 1)
            ComboBox3->SetItemIndex(iktpPalette);
        else if (colors == 2 && photometric >= iktpRgb)
            ComboBox3->SetItemIndex(iktpPalette);
    }
    TIOPreviewsValues& v = FValues;
    // No selection counts as item 0.
    const uint8_t photometric = uint8_t(std::max(0, ComboBox3->GetItemIndex()));
    bool changed = PreviewsStore(v.TiffCompression, uint8_t(std::max(0, ComboBox2->GetItemIndex())));
    changed |= PreviewsStore(v.TiffPhotometric, photometric);
    TBitsSamples c{};
    if (PreviewsChoice(TiffFullColors, ComboBox4->GetItemIndex(), c)) {
        // CMYK always takes 8 bits in four samples, whatever colour item is chosen, since no item
        // of the list has four samples.
        if (photometric == iktpCmyk)
            c = {8, 4};
        changed |= PreviewsStore(v.TiffBits, c.Bits);
        changed |= PreviewsStore(v.TiffSamples, c.Samples);
    }
    // These fields are copied each time and are not counted as changes.
    v.TiffImageIndex = PreviewsNumber(Edit1, 0);
    v.TiffXPosition = PreviewsNumber(Edit2, 0);
    v.TiffYPosition = PreviewsNumber(Edit3, 0);
    v.TiffDocumentName = Edit4->GetText();
    v.TiffImageDescription = Edit5->GetText();
    v.TiffPageName = Edit6->GetText();
    v.TiffPageNumber = PreviewsNumber(Edit7, 0);
    v.TiffPageCount = PreviewsNumber(Edit8, 0);
    ValuesChanged(changed);
}

void TfIOPreviews::ComboBox16Change(vcl::TObject* sender) {
    if (!FReady)
        return;
    // This handler is shared by the simplified TIFF page's compression list (ComboBox16) and
    // colour list (ComboBox17). It works on a copy so that each field can be stored through
    // PreviewsStore and counted as a change.
    TIOPreviewsValues next = FValues;
    const int32_t item = ComboBox16->GetItemIndex();
    if (item >= 0 && item < int32_t(std::size(TiffSimplifiedCodes)))
        next.TiffCompression = TiffSimplifiedCodes[item];
    if (sender == ComboBox16) {
        // A fax scheme forces 1-bit black-is-zero, and JPEG forces 8 x 3 YCbCr. Both also set the
        // colour list to match; any other compression leaves the colours as they are.
        if (next.TiffCompression >= iktcCcitt1D && next.TiffCompression <= iktcG4Fax) {
            ComboBox17->SetItemIndex(0);
            next.TiffBits = 1;
            next.TiffSamples = 1;
            next.TiffPhotometric = iktpBlackIsZero;
        } else if (next.TiffCompression == iktcJpeg) {
            ComboBox17->SetItemIndex(3);
            next.TiffBits = 8;
            next.TiffSamples = 3;
            next.TiffPhotometric = iktpYCbCr;
        }
    } else {
        TBitsSamples c{};
        if (PreviewsChoice(TiffSimplifiedColors, ComboBox17->GetItemIndex(), c)) {
            next.TiffBits = c.Bits;
            next.TiffSamples = c.Samples;
            // More than two colours: the fax schemes cannot hold them, nor JPEG anything but 8 bits or
            // three samples.
            const bool fax = next.TiffCompression <= iktcG4Fax;
            // For example, 4-bit grey (4 x 1) with JPEG drops the compression to none, while 8-bit
            // grey (8 x 1) keeps JPEG. The fax test also covers iktcNone, which it sets to none
            // again. The photometric is left as it is in this branch.
            const bool jpegMismatch = next.TiffCompression == iktcJpeg && c.Bits != 8 && c.Samples != 3;
            if (c.Bits * c.Samples > 1 && (fax || jpegMismatch)) {
                next.TiffCompression = iktcNone;
                ComboBox16->SetItemIndex(0);
            }
        }
    }
    TIOPreviewsValues& v = FValues;
    bool changed = PreviewsStore(v.TiffCompression, next.TiffCompression);
    changed |= PreviewsStore(v.TiffBits, next.TiffBits);
    changed |= PreviewsStore(v.TiffSamples, next.TiffSamples);
    changed |= PreviewsStore(v.TiffPhotometric, next.TiffPhotometric);
    ValuesChanged(changed);
}

void TfIOPreviews::ComboBox5Click(vcl::TObject*) {
    if (!FReady)
        return;
    TIOPreviewsValues& v = FValues;
    // With no item selected, GifBits is left as it is and no change is counted.
    bool changed = ComboBox5->GetItemIndex() >= 0 && PreviewsStore(v.GifBits, ComboBox5->GetItemIndex() + 1);
    changed |= PreviewsStore(v.GifInterlaced, uint8_t(CheckBox5->GetChecked()));
    v.GifImageIndex = PreviewsNumber(Edit9, 0);
    v.GifXPosition = PreviewsNumber(Edit10, 0);
    v.GifYPosition = PreviewsNumber(Edit11, 0);
    v.GifDelay = PreviewsNumber(Edit12, 0);
    // The transparency flag and the numbers are stored without being counted as changes, but the
    // enabled state of the colour controls follows the flag at once.
    v.GifTransparent = uint8_t(CheckBox4->GetChecked());
    LabelN(34)->SetEnabled(v.GifTransparent != 0);
    Panel3->SetEnabled(v.GifTransparent != 0);
    ValuesChanged(changed);
}

void TfIOPreviews::ComboBox18Change(vcl::TObject*) {
    if (!FReady)
        return;
    // The simplified GIF page edits only the bit depth, with the same item-plus-one rule as the
    // full page.
    ValuesChanged(ComboBox18->GetItemIndex() >= 0 && PreviewsStore(FValues.GifBits, ComboBox18->GetItemIndex() + 1));
}

void TfIOPreviews::ComboBox6Change(vcl::TObject*) {
    if (!FReady)
        return;
    // The colour item is stored as it is, -1 included. WriteParams and PageBitsSamples then keep
    // their bits for it.
    bool changed = PreviewsStore(FValues.BmpColors, ComboBox7->GetItemIndex());
    // Every item past the first means run-length coding.
    changed |= PreviewsStore(FValues.BmpCompression, uint8_t(ComboBox6->GetItemIndex() > 0 ? ikbcRle : ikbcNone));
    ValuesChanged(changed);
}

void TfIOPreviews::ComboBox8Change(vcl::TObject*) {
    if (!FReady)
        return;
    // Same rules as BMP: the colour item is kept raw, and any item past the first means runs.
    bool changed = PreviewsStore(FValues.PcxColors, ComboBox9->GetItemIndex());
    changed |= PreviewsStore(FValues.PcxCompression, uint8_t(ComboBox8->GetItemIndex() > 0 ? ikpcRle : ikpcNone));
    ValuesChanged(changed);
}

void TfIOPreviews::ComboBox10Change(vcl::TObject*) {
    if (!FReady)
        return;
    TIOPreviewsValues& v = FValues;
    bool changed = PreviewsStore(v.PngColors, ComboBox10->GetItemIndex());
    changed |= PreviewsStore(v.PngInterlaced, uint8_t(CheckBox6->GetChecked()));
    changed |= PreviewsStore(v.PngFilter, uint8_t(std::max(0, ComboBox11->GetItemIndex())));
    // The item index is the compression level itself, and no selection stores 0.
    changed |= PreviewsStore(v.PngCompression, std::max(0, ComboBox12->GetItemIndex()));
    ValuesChanged(changed);
}

void TfIOPreviews::ComboBox14Click(vcl::TObject*) {
    if (!FReady)
        return;
    TIOPreviewsValues& v = FValues;
    bool changed = PreviewsStore(v.TgaColors, ComboBox14->GetItemIndex());
    changed |= PreviewsStore(v.TgaCompressed, uint8_t(CheckBox1->GetChecked()));
    // The name and description are copied each time and are not counted as changes.
    v.TgaName = Edit13->GetText();
    v.TgaDescription = Edit14->GetText();
    ValuesChanged(changed);
}

// ---- Colour panels ----------------------------------------------------------------------------------------

void TfIOPreviews::Panel3Click(vcl::TObject*) {
    // When the private I/O component's record holds no palette yet, a preview is rendered first,
    // before the colour is picked.
    if (FIO->GetParams().ColorMapCount() == 0)
        RenderPreview();
    PickPanelColor(Panel3, PaletteEntries(FValues.GifBits, 1), false);
    // The panel's colour after the picker becomes the working value. Apply is enabled whether or
    // not it differs, and the preview is not rendered again.
    FValues.GifTransparentColor = PreviewsTriple(Panel3->GetColor());
    Button4->SetEnabled(true);
}

void TfIOPreviews::Panel4Click(vcl::TObject*) {
    if (FIO->GetParams().ColorMapCount() == 0)
        RenderPreview();
    PickPanelColor(Panel4, PaletteEntries(FValues.GifBits, 1), false);
    FValues.GifBackground = PreviewsTriple(Panel4->GetColor());
    Button4->SetEnabled(true);
}

void TfIOPreviews::Panel1Click(vcl::TObject*) {
    // The default 8 x 3 stays when the PNG colour item has no table entry, because PreviewsChoice
    // then leaves c untouched.
    TBitsSamples c{8, 3};
    PreviewsChoice(PngTgaColors, FValues.PngColors, c);
    PickPanelColor(Panel1, PaletteEntries(c.Bits, c.Samples), true);
    FValues.PngBackground = PreviewsTriple(Panel1->GetColor());
    Button4->SetEnabled(true);
}

void TfIOPreviews::Panel5Click(vcl::TObject*) {
    // Same as Panel1Click for the TGA page, with the same 8 x 3 default.
    TBitsSamples c{8, 3};
    PreviewsChoice(PngTgaColors, FValues.TgaColors, c);
    PickPanelColor(Panel5, PaletteEntries(c.Bits, c.Samples), true);
    FValues.TgaBackground = PreviewsTriple(Panel5->GetColor());
    Button4->SetEnabled(true);
}

// ---- Languages --------------------------------------------------------------------------------------------

void TfIOPreviews::ApplyLanguage(TMsgLanguage language) {
    // The words come by number in the chosen language. Labels get a trailing colon, and group box
    // captions a space on each side.
    const auto word = [language](uint8_t id) { return IKGetWordText(id, language); };
    const auto colon = [&word](uint8_t id) { return word(id) + ":"; };
    const auto framed = [&word](uint8_t id) { return " " + word(id) + " "; };
    SetCaption(word(37));
    // Each row lists the labels, across all sheets, that share one word. For example, the
    // uncompressed-size captions of every page take word 43.
    const struct {
        std::initializer_list<int32_t> Labels;
        uint8_t Word;
    } labels[] = {{{1}, 1},
                  {{2}, 2},
                  {{23, 72}, 38},
                  {{26}, 39},
                  {{27}, 40},
                  {{57, 71, 7}, 49},
                  {{3, 73, 67, 9, 77, 22, 83, 39, 45, 50, 58}, 43},
                  {{24, 75, 69, 17, 79, 29, 85, 41, 47, 52, 60}, 44},
                  {{66}, 123},
                  {{5, 81, 37, 43, 56}, 47},
                  {{6, 20}, 48},
                  {{12, 64}, 51},
                  {{13, 65}, 52},
                  {{14}, 53},
                  {{15}, 54},
                  {{8}, 56},
                  {{10}, 57},
                  {{19, 82, 21, 87, 38, 44, 49, 62}, 58},
                  {{34}, 60},
                  {{35, 54, 63}, 62},
                  {{31}, 63},
                  {{32}, 64},
                  {{33}, 65},
                  {{55}, 66}};
    for (const auto& l : labels)
        for (int32_t n : l.Labels)
            LabelN(n)->SetCaption(colon(l.Word));
    // This label has no colon, unlike the ones in the table.
    LabelN(16)->SetCaption(word(55));
    Button3->SetCaption(word(0));
    Button1->SetCaption(word(3));
    Button2->SetCaption(word(4));
    Button4->SetCaption(word(120));
    SpeedButton1->SetHint(word(5));
    CheckBox2->SetCaption(word(42));
    CheckBox3->SetCaption(word(46));
    GroupBox5->SetCaption(framed(45));
    GroupBox2->SetCaption(framed(45));
    GroupBox3->SetCaption(framed(45));
    GroupBox1->SetCaption(framed(50));
    CheckBox1->SetCaption(colon(47));
    CheckBox4->SetCaption(colon(59));
    CheckBox5->SetCaption(colon(61));
    CheckBox6->SetCaption(word(61));
    // The leading ampersand marks the accelerator letter of the caption.
    FCancelCaption = "&" + word(4);
}

// ---- Registration -----------------------------------------------------------------------------------------

// check-conventions: allow(function-length) a class registration: one row a field or handler of the form
void RegisterPreviewsForm() {
    // Registration runs once per process however many forms are made, and call_once also covers
    // forms made on several threads.
    static std::once_flag once;
    std::call_once(once, [] {
        // The library's classes and forms are registered before this form, whose layout contains
        // them.
        RegisterImagingClasses();
        RegisterImagingForms();
        using F = TfIOPreviews;
        auto c = vcl::DefineFormClass<F, vcl::TForm>();
        // Each name binds a layout component to the member of the same name. A name that is
        // missing here leaves that member unset when the layout is read.
        c.Field("Label1", &F::Label1)
            .Field("Label2", &F::Label2)
            .Field("ImageKit1", &F::ImageKit1)
            .Field("ImageKit2", &F::ImageKit2)
            .Field("ProgressBar1", &F::ProgressBar1)
            .Field("Button1", &F::Button1)
            .Field("Button2", &F::Button2)
            .Field("Button3", &F::Button3)
            .Field("Button4", &F::Button4)
            .Field("SpeedButton1", &F::SpeedButton1)
            .Field("ColorDialog1", &F::ColorDialog1)
            .Field("PageControl1", &F::PageControl1)
            .Field("TabSheetJPEG1", &F::TabSheetJPEG1)
            .Field("TabSheetJPEG2", &F::TabSheetJPEG2)
            .Field("TabSheetTIFF1", &F::TabSheetTIFF1)
            .Field("TabSheetTIFF2", &F::TabSheetTIFF2)
            .Field("TabSheetGIF1", &F::TabSheetGIF1)
            .Field("TabSheetGIF2", &F::TabSheetGIF2)
            .Field("TabSheetBMP1", &F::TabSheetBMP1)
            .Field("TabSheetPCX1", &F::TabSheetPCX1)
            .Field("TabSheetPNG1", &F::TabSheetPNG1)
            .Field("TabSheetTGA1", &F::TabSheetTGA1)
            .Field("TabSheetJ20001", &F::TabSheetJ20001)
            .Field("TrackBar13", &F::TrackBar13)
            .Field("TrackBar2", &F::TrackBar2)
            .Field("TrackBar1", &F::TrackBar1)
            .Field("GroupBox1", &F::GroupBox1)
            .Field("GroupBox2", &F::GroupBox2)
            .Field("GroupBox3", &F::GroupBox3)
            .Field("GroupBox5", &F::GroupBox5)
            .Field("UpDown1", &F::UpDown1)
            .Field("UpDown2", &F::UpDown2)
            .Field("UpDown11", &F::UpDown11)
            .Field("Panel1", &F::Panel1)
            .Field("Panel3", &F::Panel3)
            .Field("Panel4", &F::Panel4)
            .Field("Panel5", &F::Panel5);
        // The edits, combo boxes and check boxes are registered from tables, one row each, under
        // the same rule as the fields above.
        const struct {
            const char* Name;
            vcl::TEdit* F::*Member;
        } edits[] = {{"Edit1", &F::Edit1},   {"Edit2", &F::Edit2},   {"Edit3", &F::Edit3},   {"Edit4", &F::Edit4},
                     {"Edit5", &F::Edit5},   {"Edit6", &F::Edit6},   {"Edit7", &F::Edit7},   {"Edit8", &F::Edit8},
                     {"Edit9", &F::Edit9},   {"Edit10", &F::Edit10}, {"Edit11", &F::Edit11}, {"Edit12", &F::Edit12},
                     {"Edit13", &F::Edit13}, {"Edit14", &F::Edit14}, {"Edit15", &F::Edit15}, {"Edit16", &F::Edit16},
                     {"Edit22", &F::Edit22}, {"Edit23", &F::Edit23}};
        for (const auto& e : edits)
            c.Field(e.Name, e.Member);
        const struct {
            const char* Name;
            vcl::TComboBox* F::*Member;
        } combos[] = {{"ComboBox1", &F::ComboBox1},   {"ComboBox2", &F::ComboBox2},   {"ComboBox3", &F::ComboBox3},
                      {"ComboBox4", &F::ComboBox4},   {"ComboBox5", &F::ComboBox5},   {"ComboBox6", &F::ComboBox6},
                      {"ComboBox7", &F::ComboBox7},   {"ComboBox8", &F::ComboBox8},   {"ComboBox9", &F::ComboBox9},
                      {"ComboBox10", &F::ComboBox10}, {"ComboBox11", &F::ComboBox11}, {"ComboBox12", &F::ComboBox12},
                      {"ComboBox13", &F::ComboBox13}, {"ComboBox14", &F::ComboBox14}, {"ComboBox15", &F::ComboBox15},
                      {"ComboBox16", &F::ComboBox16}, {"ComboBox17", &F::ComboBox17}, {"ComboBox18", &F::ComboBox18}};
        for (const auto& e : combos)
            c.Field(e.Name, e.Member);
        const struct {
            const char* Name;
            vcl::TCheckBox* F::*Member;
        } checks[] = {{"CheckBox1", &F::CheckBox1}, {"CheckBox2", &F::CheckBox2}, {"CheckBox3", &F::CheckBox3},
                      {"CheckBox4", &F::CheckBox4}, {"CheckBox5", &F::CheckBox5}, {"CheckBox6", &F::CheckBox6}};
        for (const auto& e : checks)
            c.Field(e.Name, e.Member);
        // The layout's events refer to handlers by these names.
        c.Method("FormCreate", &F::FormCreate)
            .Method("FormDestroy", &F::FormDestroy)
            .Method("FormActivate", &F::FormActivate)
            .Method("PageControl1Change", &F::PageControl1Change)
            .Method("PageControl1Changing", &F::PageControl1Changing)
            .Method("ImageKit1ViewChange", &F::ImageKit1ViewChange)
            .Method("SpeedButton1Click", &F::SpeedButton1Click)
            .Method("Button1Click", &F::Button1Click)
            .Method("Button3Click", &F::Button3Click)
            .Method("Button4Click", &F::Button4Click)
            .Method("Panel1Click", &F::Panel1Click)
            .Method("Panel3Click", &F::Panel3Click)
            .Method("Panel4Click", &F::Panel4Click)
            .Method("Panel5Click", &F::Panel5Click)
            .Method("TrackBar13Change", &F::TrackBar13Change)
            .Method("Edit22Change", &F::Edit22Change)
            .Method("TrackBar2Change", &F::TrackBar2Change)
            .Method("Edit16Change", &F::Edit16Change)
            .Method("ComboBox2Click", &F::ComboBox2Click)
            .Method("ComboBox16Change", &F::ComboBox16Change)
            .Method("ComboBox5Click", &F::ComboBox5Click)
            .Method("ComboBox18Change", &F::ComboBox18Change)
            .Method("ComboBox6Change", &F::ComboBox6Change)
            .Method("ComboBox8Change", &F::ComboBox8Change)
            .Method("ComboBox10Change", &F::ComboBox10Change)
            .Method("ComboBox14Click", &F::ComboBox14Click)
            .Method("TrackBar1Change", &F::TrackBar1Change)
            .Method("Edit15Change", &F::Edit15Change);
        // Registered under the class name so that the form class can be found by name.
        vcl::RegisterClass<F>("TfIOPreviews");
    });
}

} // namespace imaging
