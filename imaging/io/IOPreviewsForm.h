// The "Parameters preview" window of the I/O component: one page of save options per format (JPEG, TIFF,
// GIF, BMP, PCX, PNG, TGA, JPEG 2000) in a full or a simplified variant, the image's uncompressed size, the
// size the chosen options give, and a second view that shows what the saved image will look like. OK (and
// Apply) write the options of the page shown into the parameter record the window edits; nothing else does.
// TImageKitIO::DoPreviews fills the window, sets up its pages and shows it.
#pragma once

#include "imaging/core/IKCaptions.h"
#include "imaging/core/IKHelpers.h"
#include "imaging/io/IOParams.h"
#include "platform/vcl/Forms.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vcl {
class TBitmap;
class TButton;
class TCheckBox;
class TColorDialog;
class TComboBox;
class TEdit;
class TGroupBox;
class TLabel;
class TPageControl;
class TPanel;
class TProgressBar;
class TSpeedButton;
class TTabSheet;
class TTrackBar;
class TUpDown;
} // namespace vcl

namespace imaging {

class TImageKitIO;
class TImageKitProc;
class TImageKitView;

// Bits of the page set: bit 0 every page, bit 1 the page of the record's format, bits 2 to 9 the pages of
// JPEG, TIFF, GIF, BMP, PCX, PNG, TGA and JPEG 2000.
enum : uint16_t {
    ioppAll = 1 << 0,
    ioppCurrent = 1 << 1,
    ioppJpeg = 1 << 2,
    ioppTiff = 1 << 3,
    ioppGif = 1 << 4,
    ioppBmp = 1 << 5,
    ioppPcx = 1 << 6,
    ioppPng = 1 << 7,
    ioppTga = 1 << 8,
    ioppJpeg2000 = 1 << 9
};

// The values the pages edit, filled from the parameter record and changed by the controls.
struct TIOPreviewsValues {
    // JPEG
    int32_t JpegQuality = 80;
    uint8_t JpegColorSpace = 0, JpegDctMethod = 0, JpegOptimalHuffman = 0, JpegProgressive = 0;
    int32_t JpegSmoothing = 0;
    // JPEG 2000
    double Jpeg2000Rate = 1;
    uint8_t Jpeg2000ColorSpace = 0;
    // TIFF
    uint8_t TiffCompression = 0, TiffPhotometric = 0;
    int32_t TiffImageIndex = 0, TiffXPosition = 0, TiffYPosition = 0, TiffPageNumber = 0, TiffPageCount = 0;
    std::string TiffDocumentName, TiffImageDescription, TiffPageName;
    int32_t TiffSamples = 3, TiffBits = 8;
    TTiffLzwDecoderFunc TiffLzwDecoder = nullptr;
    TTiffLzwEncoderProc TiffLzwEncoder = nullptr;
    // GIF
    TGifLzwDecoderProc GifLzwDecoder = nullptr;
    TGifLzwEncoderProc GifLzwEncoder = nullptr;
    int32_t GifImageIndex = 0, GifXPosition = 0, GifYPosition = 0, GifDelay = 0, GifBits = 8;
    uint8_t GifTransparent = 0, GifInterlaced = 0;
    TIKColorTriple GifTransparentColor{}, GifBackground{};
    // BMP, PCX: a colour choice of -1 leaves bits and samples as the record has them.
    uint8_t BmpCompression = 0, PcxCompression = 0;
    int32_t BmpColors = -1, PcxColors = -1;
    // PNG
    int32_t PngColors = 2, PngCompression = 5;
    uint8_t PngInterlaced = 0, PngFilter = 0;
    TIKColorTriple PngBackground{};
    // TGA
    int32_t TgaColors = 2;
    uint8_t TgaCompressed = 1;
    TIKColorTriple TgaBackground{};
    std::string TgaName, TgaDescription;
};

class TfIOPreviews : public vcl::TForm {
public:
    explicit TfIOPreviews(vcl::TComponent* owner);
    ~TfIOPreviews() override;

    // Stores the page set; with ioppCurrent the page of the record's FileType joins it (other formats add
    // nothing). False when the set is ioppCurrent alone, so that there is nothing to show.
    bool SetupPages(uint16_t pages);
    // The captions of the language's words.
    void ApplyLanguage(TMsgLanguage language);
    // The record the window edits (the caller keeps it alive while the window lives).
    void SetParams(TIOParamsVals* params) { FParams = params; }
    TIOParamsVals* GetParams() const { return FParams; }
    void SetSimplified(bool value) { FSimplified = value; }
    bool GetSimplified() const { return FSimplified; }
    void SetLockPreview(bool value) { FLockPreview = value; }
    void SetApplyVisible(bool value);
    // How the previews bring colours down to one bit: 0 ordered dither, 1 threshold.
    void SetMonoConversion(uint8_t method) { FMonoConversion = method; }
    uint16_t GetPages() const { return FPages; }
    const TIOPreviewsValues& GetValues() const { return FValues; }
    TImageKitIO* GetPreviewIO() const { return FIO; }
    const std::string& GetCancelCaption() const { return FCancelCaption; }

    // The working values from the record.
    void LoadParams();
    // The uncompressed size and the working values on the active page's controls.
    void ShowPageValues();
    // Encodes the source view's image with the active page's values, shows the size it takes and what it
    // looks like in the result view.
    void RenderPreview();
    // The working values of the active page into the record.
    void WriteParams();
    // height x row length of the source bitmap (rows padded to 32 bits, 1 or 24 bits a pixel).
    int64_t UncompressedSize();
    // The same for any size, in 64 bits: the product passes 32 bits for large images.
    static int64_t UncompressedSize(int32_t width, int32_t height, bool oneBit);

    vcl::TLabel *Label1 = nullptr, *Label2 = nullptr;
    TImageKitView *ImageKit1 = nullptr, *ImageKit2 = nullptr;
    vcl::TProgressBar* ProgressBar1 = nullptr;
    vcl::TButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr;
    vcl::TSpeedButton* SpeedButton1 = nullptr;
    vcl::TColorDialog* ColorDialog1 = nullptr;
    vcl::TPageControl* PageControl1 = nullptr;
    vcl::TTabSheet *TabSheetJPEG1 = nullptr, *TabSheetJPEG2 = nullptr, *TabSheetTIFF1 = nullptr,
                   *TabSheetTIFF2 = nullptr, *TabSheetGIF1 = nullptr, *TabSheetGIF2 = nullptr,
                   *TabSheetBMP1 = nullptr, *TabSheetPCX1 = nullptr, *TabSheetPNG1 = nullptr,
                   *TabSheetTGA1 = nullptr, *TabSheetJ20001 = nullptr;
    // JPEG
    vcl::TEdit *Edit22 = nullptr, *Edit23 = nullptr, *Edit16 = nullptr;
    vcl::TTrackBar *TrackBar13 = nullptr, *TrackBar2 = nullptr, *TrackBar1 = nullptr;
    vcl::TGroupBox *GroupBox5 = nullptr, *GroupBox1 = nullptr, *GroupBox2 = nullptr, *GroupBox3 = nullptr;
    vcl::TComboBox *ComboBox1 = nullptr, *ComboBox13 = nullptr;
    vcl::TUpDown *UpDown11 = nullptr, *UpDown1 = nullptr, *UpDown2 = nullptr;
    vcl::TCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr, *CheckBox3 = nullptr, *CheckBox4 = nullptr,
                   *CheckBox5 = nullptr, *CheckBox6 = nullptr;
    // TIFF
    vcl::TComboBox *ComboBox2 = nullptr, *ComboBox3 = nullptr, *ComboBox4 = nullptr, *ComboBox16 = nullptr,
                   *ComboBox17 = nullptr;
    vcl::TEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr, *Edit5 = nullptr,
               *Edit6 = nullptr, *Edit7 = nullptr, *Edit8 = nullptr;
    // GIF
    vcl::TEdit *Edit9 = nullptr, *Edit10 = nullptr, *Edit11 = nullptr, *Edit12 = nullptr;
    vcl::TComboBox *ComboBox5 = nullptr, *ComboBox18 = nullptr;
    vcl::TPanel *Panel1 = nullptr, *Panel3 = nullptr, *Panel4 = nullptr, *Panel5 = nullptr;
    // BMP, PCX, PNG, TGA, JPEG 2000
    vcl::TComboBox *ComboBox6 = nullptr, *ComboBox7 = nullptr, *ComboBox8 = nullptr, *ComboBox9 = nullptr,
                   *ComboBox10 = nullptr, *ComboBox11 = nullptr, *ComboBox12 = nullptr, *ComboBox14 = nullptr,
                   *ComboBox15 = nullptr;
    vcl::TEdit *Edit13 = nullptr, *Edit14 = nullptr, *Edit15 = nullptr;

    // Handlers bound in the layout.
    void FormCreate(vcl::TObject* sender);
    void FormDestroy(vcl::TObject* sender);
    void FormActivate(vcl::TObject* sender);
    void PageControl1Change(vcl::TObject* sender);
    void PageControl1Changing(vcl::TObject* sender, bool& allowChange);
    void ImageKit1ViewChange(vcl::TObject* sender, int32_t change);
    void SpeedButton1Click(vcl::TObject* sender);
    void Button1Click(vcl::TObject* sender);
    void Button3Click(vcl::TObject* sender);
    void Button4Click(vcl::TObject* sender);
    void Panel1Click(vcl::TObject* sender);
    void Panel3Click(vcl::TObject* sender);
    void Panel4Click(vcl::TObject* sender);
    void Panel5Click(vcl::TObject* sender);
    void TrackBar13Change(vcl::TObject* sender);
    void Edit22Change(vcl::TObject* sender);
    void TrackBar2Change(vcl::TObject* sender);
    void Edit16Change(vcl::TObject* sender);
    void ComboBox2Click(vcl::TObject* sender);
    void ComboBox16Change(vcl::TObject* sender);
    void ComboBox5Click(vcl::TObject* sender);
    void ComboBox18Change(vcl::TObject* sender);
    void ComboBox6Change(vcl::TObject* sender);
    void ComboBox8Change(vcl::TObject* sender);
    void ComboBox10Change(vcl::TObject* sender);
    void ComboBox14Click(vcl::TObject* sender);
    void TrackBar1Change(vcl::TObject* sender);
    void Edit15Change(vcl::TObject* sender);
    void PreviewProgress(vcl::TObject* sender, int32_t percent);

    // The layout's label "Label<n>" (captions and sizes), null when there is none.
    vcl::TLabel* LabelN(int32_t n) const;

    // The pages, as the handlers tell them apart.
    enum TPageKind {
        pkNone,
        pkJpeg1,
        pkJpeg2,
        pkTiff1,
        pkTiff2,
        pkGif1,
        pkGif2,
        pkBmp,
        pkPcx,
        pkPng,
        pkTga,
        pkJpeg2000
    };
    TPageKind ActivePageKind() const;

private:
    bool Locked() const;
    // After a change handler compared the controls with the working values: the preview follows a change
    // when locked; Apply becomes possible.
    void ValuesChanged(bool changed);
    void ShowPages();
    // ShowPageValues for the pages with many controls.
    void ShowTiffValues();
    void ShowSimplifiedTiffValues();
    void ShowGifValues();
    void Simplify();
    // The number in the edit beside a slider (def when it holds none) moves the slider; false while the
    // window is not ready, when nothing happens.
    bool EditMovesSlider(vcl::TEdit* edit, vcl::TTrackBar* bar, int32_t def);
    // Shows text in an edit without its change handler acting on it.
    void ShowQuietly(vcl::TEdit* edit, const std::string& text);
    // The bits and samples the active page's colour choice gives; false for a page without one.
    bool PageBitsSamples(int32_t& bits, int32_t& samples) const;
    // (2^bits)^samples, or a number above 2^24 when that is larger.
    static int64_t PaletteEntries(int32_t bits, int32_t samples);
    // The JPEG pages encode and decode again, JPEG 2000 likewise.
    void RenderEncoded(bool jpeg2000);
    // The other pages count the bytes and imitate the colours saved.
    void RenderCounted(TPageKind kind);
    // Brings the result to at most n colours, its palette kept in the private parameters.
    void ReduceResult(int64_t n);
    // The palette picker on the private palette (at most entries of it) for a colour panel; without a
    // palette, the colour dialog when colorDialogWithoutPalette. The panel takes the colour chosen.
    void PickPanelColor(vcl::TPanel* panel, int64_t entries, bool colorDialogWithoutPalette);
    void FollowSourceView();

    TIOParamsVals* FParams = nullptr;
    bool FSimplified = false;
    bool FLockPreview = false;
    uint8_t FMonoConversion = 1;
    uint16_t FPages = 0;
    TImageKitIO* FIO = nullptr;     // owned by the window
    TImageKitProc* FProc = nullptr; // owned by the window
    bool FReady = false;
    bool FActivated = false;
    int32_t FProgressDivisor = 1;
    int32_t FProgressOffset = 0;
    std::string FCancelCaption = "&Cancel";
    TIOPreviewsValues FValues;
};

// The lock button's glyph: a padlock, 16 x 16, on the colour of its bottom-left pixel.
std::unique_ptr<vcl::TBitmap> MakeLockGlyph();

// Registers the window's class, the imaging classes its layout uses and the layout itself; once.
void RegisterPreviewsForm();
// The layouts of the imaging library (generated from imaging/io/forms); registers once.
void RegisterImagingForms();

} // namespace imaging
