// The parameters preview window on the headless screen: which pages show, the colour choices read from a
// record, the simplified variant, the sizes, the couplings of the TIFF pages, what OK and Apply write, the
// locked preview, the result view, the captions, and DoPreviews around it.
#include "imaging/io/IOPreviewsForm.h"

#include "imaging/core/IKBitmap.h"
#include "imaging/core/IKPaletteDialog.h"
#include "imaging/core/ImageKitView.h"
#include "imaging/io/IOComponent.h"
#include "platform/backend/headless/HeadlessScreen.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/kernel/Kernel.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using imaging::TfIOPreviews;
using imaging::TIKBitmap;
using imaging::TImageKitIO;
using imaging::TIOParamsVals;

// Fixture for the preview window on the headless screen: a manual clock that advances by itself is
// installed for each test's lifetime, the screen's stall grace is set to 0, and the application is
// reset before and after. Forms made by Open have no owner, so TearDown frees whatever a test
// leaves on the screen.
class PreviewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        FClock.SetAutoAdvance(true);
        FScreen.SetStallGraceMs(0);
        vcl::Application->ResetForTesting();
    }
    void TearDown() override {
        // The loop relies on Free taking the form off the screen's list; messages are then pumped
        // so anything posted during the frees is handled before the reset.
        while (vcl::Screen->GetFormCount() > 0)
            vcl::Screen->GetForm(0)->Free();
        Pump();
        vcl::Application->ResetForTesting();
    }
    // Handles the messages waiting in the application queue, such as the activation that sets the
    // window up after Show.
    static void Pump() { vcl::Application->ProcessMessages(); }

    // A width x height image whose pixel (x, y) is (B, G, R) = (3x, 5y, 7(x + y)), or a one-bit one.
    static void Fill(TIKBitmap* b, int32_t width, int32_t height, bool oneBit = false) {
        // For a one-bit image the loop condition is false from the start, so its pixels stay as
        // Allocate leaves them.
        b->Allocate(width, height, oneBit ? imaging::ikbf1Bit : imaging::ikbf24Bit);
        for (int32_t y = 0; y < height && !oneBit; ++y) {
            uint8_t* row = b->ScanLine(y);
            for (int32_t x = 0; x < width; ++x) {
                // Values wrap at 256: at x = 99, 3x = 297 is stored as 41, and 7(x + y) wraps once
                // x + y passes 36.
                row[3 * x] = uint8_t(3 * x);
                row[3 * x + 1] = uint8_t(5 * y);
                row[3 * x + 2] = uint8_t(7 * (x + y));
            }
        }
    }

    // The window as DoPreviews fills it, shown without a modal loop (activation sets it up).
    TfIOPreviews* Open(uint16_t pages, bool simplified = false, bool oneBit = false, int32_t w = 100,
                       int32_t h = 50) {
        auto* f = new TfIOPreviews(nullptr);
        // The record comes first: the pages take their starting choices from Params.
        f->SetParams(&Params);
        f->SetSimplified(simplified);
        // The source view ImageKit1 gets the filled image and is updated before the pages are set
        // up and the window is shown.
        Fill(f->ImageKit1->GetIKBitmap(), w, h, oneBit);
        f->ImageKit1->Update();
        f->SetupPages(pages);
        // Shown without a modal loop, then pumped so the activation runs.
        f->Show();
        Pump();
        return f;
    }
    // A choice of the user's in a combo box: the selection, then the notification the list sends.
    static void Choose(vcl::TComboBox* combo, int32_t item) {
        combo->SetItemIndex(item);
        // The selection alone sends no notification, so the CBN_SELCHANGE command is delivered to
        // the combo as its list would deliver it, which runs the window's change handler.
        combo->Perform(vcl::CN_COMMAND, win::MAKEWPARAM(0, win::CBN_SELCHANGE), 0);
    }
    // Captions of the pages whose tabs are visible, in page order.
    static std::vector<std::string> VisibleTabs(TfIOPreviews* f) {
        std::vector<std::string> tabs;
        for (int32_t i = 0; i < f->PageControl1->GetPageCount(); ++i)
            if (f->PageControl1->GetPage(i)->GetTabVisible())
                tabs.push_back(f->PageControl1->GetPage(i)->GetCaption());
        return tabs;
    }
    // The page must be reachable by SelectNextPage, or the loop never ends.
    static void ShowPage(TfIOPreviews* f, vcl::TTabSheet* page) {
        // As a click on its tab: OnChanging, then OnChange.
        while (f->PageControl1->GetActivePage() != page)
            f->PageControl1->SelectNextPage(true);
    }

    // Declared before FClockScope, so the clock is built first and outlives the scope that
    // installs it.
    win::ManualClock FClock{100000};
    win::ScopedClock FClockScope{FClock};
    headless::HeadlessScreen FScreen;
    // The record each Open window reads, and that OK and Apply write unless a test points the
    // window elsewhere.
    TIOParamsVals Params;
};

TEST_F(PreviewsTest, TheCurrentFormatAddsItsPageAndAloneWithoutOneShowsNothing) {
    // A window kept on the stack and never shown, only to ask SetupPages; with an ICO record there
    // is no format page, so ioppCurrent alone gives false.
    TfIOPreviews f(nullptr);
    f.SetParams(&Params);
    Params.FileType = imaging::ikfIco;
    EXPECT_FALSE(f.SetupPages(imaging::ioppCurrent));
    struct Case {
        int32_t FileType;
        uint16_t Page;
    };
    for (const Case& c : {Case{imaging::ikfTiff, imaging::ioppTiff}, Case{imaging::ikfGif, imaging::ioppGif},
                          Case{imaging::ikfJpeg, imaging::ioppJpeg}, Case{imaging::ikfPcx, imaging::ioppPcx},
                          Case{imaging::ikfBmp, imaging::ioppBmp}, Case{imaging::ikfPng, imaging::ioppPng},
                          Case{imaging::ikfTga, imaging::ioppTga}, Case{imaging::ikfJp2, imaging::ioppJpeg2000},
                          Case{imaging::ikfJ2k, imaging::ioppJpeg2000}}) {
        // Each format's page is added to ioppCurrent; JP2 and J2K both get the JPEG2000 page.
        Params.FileType = c.FileType;
        EXPECT_TRUE(f.SetupPages(imaging::ioppCurrent));
        EXPECT_EQ(f.GetPages(), imaging::ioppCurrent | c.Page) << c.FileType;
    }
    Params.FileType = imaging::ikfTiff;
    // Shown with a TIFF record, only the TIFF tab is visible and it is active.
    TfIOPreviews* shown = Open(imaging::ioppCurrent);
    EXPECT_EQ(VisibleTabs(shown), std::vector<std::string>{"TIFF"});
    EXPECT_EQ(shown->PageControl1->GetActivePage(), shown->TabSheetTIFF1);
}

TEST_F(PreviewsTest, ColourChoicesFollowBitsAndSamples) {
    struct Case {
        // Bits and samples of the record, then the colour items expected in BMP, PCX, PNG and TGA
        // (one column for both) and the full TIFF combo; -1 is no selection. For 16 bits and 1
        // sample: no BMP or PCX item, PNG and TGA item 1, TIFF item 3.
        int32_t Bits, Samples, Bmp, Pcx, PngTga, Tiff;
    };
    // The TIFF column is what the full page shows under an RGB photometric, which turns B/W into 16M.
    for (const Case& c : {Case{1, 1, 0, 0, 0, 4}, Case{4, 1, 1, 1, 1, 1}, Case{8, 1, 2, 2, 1, 2},
                          Case{16, 1, -1, -1, 1, 3}, Case{5, 3, 3, 3, 2, -1}, Case{8, 3, 4, 3, 2, 4},
                          Case{2, 1, -1, -1, 1, 1}, Case{8, 4, -1, -1, 2, -1}}) {
        Params.BitsPerSample = c.Bits;
        Params.SamplesPerPixel = c.Samples;
        Params.TiffPhotometric = imaging::iktpRgb;
        TfIOPreviews* f = Open(imaging::ioppTiff);
        const auto& v = f->GetValues();
        EXPECT_EQ(v.BmpColors, c.Bmp) << c.Bits << "x" << c.Samples;
        EXPECT_EQ(v.PcxColors, c.Pcx) << c.Bits << "x" << c.Samples;
        EXPECT_EQ(v.PngColors, c.PngTga) << c.Bits << "x" << c.Samples;
        EXPECT_EQ(v.TgaColors, c.PngTga) << c.Bits << "x" << c.Samples;
        // GifBits must equal BitsPerSample in every row.
        EXPECT_EQ(v.GifBits - 1, c.Bits - 1) << "GIF item";
        // ComboBox4 is the full page's TIFF colour combo.
        EXPECT_EQ(f->ComboBox4->GetItemIndex(), c.Tiff) << c.Bits << "x" << c.Samples;
        f->Free();
    }
}

TEST_F(PreviewsTest, SimplifiedShowsEightTabsWithReducedControlsIn330Pixels) {
    TfIOPreviews* f = Open(imaging::ioppAll, true);
    EXPECT_EQ(VisibleTabs(f),
              (std::vector<std::string>{"JPEG", "TIFF", "GIF", "BMP", "PCX", "PNG", "TGA", "JPEG2000"}));
    // The simplified window is 330 high and its page control 122.
    EXPECT_EQ(f->GetHeight(), 330);
    EXPECT_EQ(f->PageControl1->GetHeight(), 122);
    EXPECT_TRUE(f->TabSheetJPEG2->GetTabVisible());
    EXPECT_FALSE(f->TabSheetJPEG1->GetTabVisible());
    for (vcl::TControl* hidden : std::initializer_list<vcl::TControl*>{
             f->Panel1, f->GroupBox3, f->LabelN(54), f->Panel5, f->LabelN(63), f->LabelN(64), f->Edit13,
             f->LabelN(65), f->Edit14, f->LabelN(71), f->ComboBox15})
        EXPECT_FALSE(hidden->GetVisible()) << hidden->GetName();
    // On each simplified page, labels first and first + 2 sit at top 61 and labels first + 1 and
    // first + 3 at top 77, two rows of pairs.
    for (int32_t first : {39, 45, 50, 58, 67}) {
        EXPECT_EQ(f->LabelN(first)->GetTop(), 61);
        EXPECT_EQ(f->LabelN(first + 2)->GetTop(), 61);
        EXPECT_EQ(f->LabelN(first + 1)->GetTop(), 77);
        EXPECT_EQ(f->LabelN(first + 3)->GetTop(), 77);
    }
    // Every page of the full variant, the first one active.
    TfIOPreviews* full = Open(imaging::ioppAll);
    EXPECT_EQ(VisibleTabs(full),
              (std::vector<std::string>{"JPEG", "TIFF", "GIF", "BMP", "PCX", "PNG", "TGA", "JPEG2000"}));
    EXPECT_EQ(full->PageControl1->GetActivePage(), full->TabSheetJPEG1);
    EXPECT_TRUE(full->GroupBox3->GetVisible());
}

TEST_F(PreviewsTest, UncompressedSizeCountsPaddedRows) {
    // 100 x 50 at 24 bits: rows of 300 bytes, already a multiple of 4, times 50 give 15000. The
    // compressed size shows --- until a preview runs.
    TfIOPreviews* colour = Open(imaging::ioppJpeg);
    EXPECT_EQ(colour->LabelN(4)->GetCaption(), "15000 bytes");
    EXPECT_EQ(colour->LabelN(25)->GetCaption(), "---");
    TfIOPreviews* mono = Open(imaging::ioppJpeg, false, true);
    // One bit a pixel: 100 bits need 13 bytes, padded to 16, times 50 rows give 800.
    EXPECT_EQ(mono->LabelN(4)->GetCaption(), "800 bytes");
    // Past 32 bits: 50000 rows of 300000 bytes, and of 12500 bytes.
    EXPECT_EQ(TfIOPreviews::UncompressedSize(100000, 50000, false), int64_t(15000000000));
    // Rows of 12500 bytes are a multiple of 4, so 12500 x 50000 = 625000000.
    EXPECT_EQ(TfIOPreviews::UncompressedSize(100000, 50000, true), int64_t(625000000));
    // One row of 2000000000 pixels is already 6000000000 bytes, past 32 bits before the row count
    // multiplies it.
    EXPECT_EQ(TfIOPreviews::UncompressedSize(2000000000, 2, false), int64_t(12000000000));
}

TEST_F(PreviewsTest, SimplifiedTiffFaxForcesTwoColoursAndMoreColoursUndoTheFax) {
    // On the simplified TIFF page ComboBox16 is the compression and ComboBox17 the colour count.
    TfIOPreviews* f = Open(imaging::ioppTiff, true);
    Choose(f->ComboBox16, 4); // G4Fax
    // G4 fax forces two colours, 1 bit and BlackIsZero.
    EXPECT_EQ(f->ComboBox17->GetText(), "2");
    EXPECT_EQ(f->GetValues().TiffCompression, imaging::iktcG4Fax);
    EXPECT_EQ(f->GetValues().TiffBits, 1);
    EXPECT_EQ(f->GetValues().TiffPhotometric, imaging::iktpBlackIsZero);
    Choose(f->ComboBox17, 2); // 256
    // A colour count other than two undoes the fax: compression returns to none and the bits
    // become 8.
    EXPECT_EQ(f->ComboBox16->GetText(), "Uncompressed");
    EXPECT_EQ(f->GetValues().TiffCompression, imaging::iktcNone);
    EXPECT_EQ(f->GetValues().TiffBits, 8);
    Choose(f->ComboBox16, 7); // Jpeg
    // JPEG compression sets 16777216 colours and YCbCr.
    EXPECT_EQ(f->ComboBox17->GetText(), "16777216");
    EXPECT_EQ(f->GetValues().TiffPhotometric, imaging::iktpYCbCr);
    Choose(f->ComboBox17, 1); // 16 colours: neither 8 bits nor 3 samples
    // Compression drops to none from JPEG as it did from the fax.
    EXPECT_EQ(f->GetValues().TiffCompression, imaging::iktcNone);
}

TEST_F(PreviewsTest, FullTiffPhotometricAndColoursFollowEachOther) {
    // Whether the photometric combo ComboBox3 or the colour combo ComboBox4 is chosen, the
    // record's photometric, the colour item set beforehand, the item chosen, and the photometric,
    // colour item, bits and samples that must follow.
    struct Case {
        bool ChoosePhotometric;
        int32_t Photometric, Colors, Item;
        int32_t WantPhotometric, WantColors, WantBits, WantSamples;
    };
    for (const Case& c : {
             // For ComboBox3 the item chosen is the photometric constant itself, so its items are
             // taken to follow the constants' order. From RGB with colour item 4, choosing
             // BlackIsZero gives colour item 2, 8 bits and 1 sample; choosing CMYK gives 4
             // samples.
             Case{true, imaging::iktpRgb, 4, imaging::iktpBlackIsZero, imaging::iktpBlackIsZero, 2, 8, 1},
             Case{true, imaging::iktpRgb, 0, imaging::iktpWhiteIsZero, imaging::iktpWhiteIsZero, 0, 1, 1},
             Case{true, imaging::iktpPalette, 1, imaging::iktpRgb, imaging::iktpRgb, 4, 8, 3},
             Case{true, imaging::iktpRgb, 4, imaging::iktpPalette, imaging::iktpPalette, 2, 8, 1},
             Case{true, imaging::iktpRgb, 2, imaging::iktpCmyk, imaging::iktpCmyk, 4, 8, 4},
             Case{false, imaging::iktpRgb, 4, 0, imaging::iktpBlackIsZero, 0, 1, 1},
             Case{false, imaging::iktpRgb, 4, 1, imaging::iktpPalette, 1, 4, 1},
             Case{false, imaging::iktpRgb, 4, 2, imaging::iktpPalette, 2, 8, 1},
             Case{false, imaging::iktpCmyk, 4, 2, imaging::iktpPalette, 2, 8, 1},
             Case{false, imaging::iktpWhiteIsZero, 2, 2, imaging::iktpWhiteIsZero, 2, 8, 1},
         }) {
        Params.TiffPhotometric = uint8_t(c.Photometric);
        // Every row starts from 8 bits and 3 samples.
        Params.BitsPerSample = 8;
        Params.SamplesPerPixel = 3;
        TfIOPreviews* f = Open(imaging::ioppTiff);
        // Sets the starting colour item without the notification Choose sends.
        f->ComboBox4->SetItemIndex(c.Colors);
        Choose(c.ChoosePhotometric ? f->ComboBox3 : f->ComboBox4, c.Item);
        const auto& v = f->GetValues();
        EXPECT_EQ(v.TiffPhotometric, c.WantPhotometric) << c.Photometric << " " << c.Item;
        EXPECT_EQ(f->ComboBox4->GetItemIndex(), c.WantColors) << c.Photometric << " " << c.Item;
        EXPECT_EQ(v.TiffBits, c.WantBits) << c.Photometric << " " << c.Item;
        EXPECT_EQ(v.TiffSamples, c.WantSamples) << c.Photometric << " " << c.Item;
        f->Free();
    }
}

// An edited quality shows in the values, the trackbar and an enabled Apply at once; moving to
// another page discards it and disables Apply, and coming back shows the record's 80 again, which
// was never written.
TEST_F(PreviewsTest, SwitchingPagesDiscardsEditsNotApplied) {
    Params.JpegQuality = 80;
    TfIOPreviews* f = Open(imaging::ioppJpeg | imaging::ioppTiff);
    f->Edit22->SetText("30");
    EXPECT_EQ(f->GetValues().JpegQuality, 30);
    EXPECT_EQ(f->TrackBar13->GetPosition(), 30);
    EXPECT_TRUE(f->Button4->GetEnabled());
    ShowPage(f, f->TabSheetTIFF1);
    EXPECT_FALSE(f->Button4->GetEnabled());
    ShowPage(f, f->TabSheetJPEG1);
    EXPECT_EQ(f->GetValues().JpegQuality, 80);
    EXPECT_EQ(f->Edit22->GetText(), "80");
    EXPECT_EQ(Params.JpegQuality, 80);
}

// The fields a page's OK may write, by name.
struct TField {
    // The field's name for messages, and a comparison of that one field between two records.
    const char* Name;
    std::function<bool(const TIOParamsVals&, const TIOParamsVals&)> Same;
};
// Stringizes the field name and compares the field with ==.
#define PREVIEWS_FIELD(f) TField{#f, [](const TIOParamsVals& a, const TIOParamsVals& b) { return a.f == b.f; }}
const std::vector<TField>& PreviewsFields() {
    // Built on the first call and kept for later calls.
    static const std::vector<TField> fields = {
        PREVIEWS_FIELD(BitsPerSample),      PREVIEWS_FIELD(SamplesPerPixel),     PREVIEWS_FIELD(JpegQuality),
        PREVIEWS_FIELD(JpegColorSpace),     PREVIEWS_FIELD(JpegDctMethod),       PREVIEWS_FIELD(JpegOptimalHuffman),
        PREVIEWS_FIELD(JpegSmoothing),      PREVIEWS_FIELD(JpegProgressive),     PREVIEWS_FIELD(TiffCompression),
        PREVIEWS_FIELD(TiffImageIndex),     PREVIEWS_FIELD(TiffPhotometric),     PREVIEWS_FIELD(TiffXPosition),
        PREVIEWS_FIELD(TiffYPosition),      PREVIEWS_FIELD(TiffDocumentName),    PREVIEWS_FIELD(TiffImageDescription),
        PREVIEWS_FIELD(TiffPageName),       PREVIEWS_FIELD(TiffPageNumber),      PREVIEWS_FIELD(TiffPageCount),
        PREVIEWS_FIELD(GifImageIndex),      PREVIEWS_FIELD(GifXPosition),        PREVIEWS_FIELD(GifYPosition),
        PREVIEWS_FIELD(GifDelay),           PREVIEWS_FIELD(GifTransparent),      PREVIEWS_FIELD(GifTransparentColor),
        PREVIEWS_FIELD(GifInterlaced),      PREVIEWS_FIELD(GifBackground),       PREVIEWS_FIELD(BmpCompression),
        PREVIEWS_FIELD(PcxCompression),     PREVIEWS_FIELD(PngBackground),       PREVIEWS_FIELD(PngInterlaced),
        PREVIEWS_FIELD(PngFilter),          PREVIEWS_FIELD(PngCompression),      PREVIEWS_FIELD(TgaBackground),
        PREVIEWS_FIELD(TgaCompressed),      PREVIEWS_FIELD(TgaName),             PREVIEWS_FIELD(TgaDescription),
        PREVIEWS_FIELD(Jpeg2000ColorSpace), PREVIEWS_FIELD(Jpeg2000Rate),        PREVIEWS_FIELD(FileType),
        PREVIEWS_FIELD(TiffJpegQuality),    PREVIEWS_FIELD(Jpeg2000Progression), PREVIEWS_FIELD(GifScreenWidth)};
    return fields;
}
#undef PREVIEWS_FIELD

// A record whose every field above differs from its defaults (the texts too), for a page that reads it.
void PreviewsSetA(TIOParamsVals& p) {
    p.BitsPerSample = 4;
    p.SamplesPerPixel = 1;
    p.JpegQuality = 33;
    p.JpegColorSpace = imaging::ikjcGray;
    p.JpegDctMethod = imaging::ikjdFloat;
    p.JpegOptimalHuffman = 1;
    p.JpegSmoothing = 7;
    p.JpegProgressive = 1;
    p.TiffCompression = imaging::iktcLzw;
    p.TiffImageIndex = 3;
    p.TiffPhotometric = imaging::iktpPalette;
    p.TiffXPosition = 11;
    p.TiffYPosition = 12;
    p.TiffDocumentName = "doc";
    p.TiffImageDescription = "desc";
    p.TiffPageName = "page";
    p.TiffPageNumber = 2;
    p.TiffPageCount = 9;
    p.GifImageIndex = 4;
    p.GifXPosition = 5;
    p.GifYPosition = 6;
    p.GifDelay = 70;
    p.GifTransparent = 1;
    p.GifTransparentColor = {1, 2, 3};
    p.GifInterlaced = 1;
    p.GifBackground = {4, 5, 6};
    p.BmpCompression = imaging::ikbcRle;
    p.PcxCompression = imaging::ikpcNone;
    p.PngBackground = {7, 8, 9};
    p.PngInterlaced = 1;
    p.PngFilter = imaging::ikpfPaeth;
    p.PngCompression = 8;
    p.TgaBackground = {10, 11, 12};
    p.TgaCompressed = 0;
    p.TgaName = "name";
    p.TgaDescription = "about";
    p.Jpeg2000ColorSpace = imaging::ikj2Gray;
    p.Jpeg2000Rate = 0.25;
    p.FileType = imaging::ikfBmp;
}

TEST_F(PreviewsTest, OkWritesExactlyTheFieldsOfTheActivePage) {
    struct Case {
        uint16_t Page;
        std::set<std::string> Fields;
    };
    // The fields each page bit must write: JPEG writes neither bits nor samples, GIF writes bits
    // but not samples, and TIFF and the other pages write both.
    const std::vector<Case> cases = {
        {imaging::ioppJpeg,
         {"JpegQuality", "JpegColorSpace", "JpegDctMethod", "JpegOptimalHuffman", "JpegSmoothing", "JpegProgressive"}},
        {imaging::ioppTiff,
         {"TiffCompression", "TiffImageIndex", "TiffPhotometric", "TiffXPosition", "TiffYPosition",
          "TiffDocumentName", "TiffImageDescription", "TiffPageName", "TiffPageNumber", "TiffPageCount",
          "SamplesPerPixel", "BitsPerSample"}},
        {imaging::ioppGif,
         {"GifImageIndex", "GifXPosition", "GifYPosition", "GifDelay", "GifTransparent", "GifTransparentColor",
          "GifInterlaced", "GifBackground", "BitsPerSample"}},
        {imaging::ioppBmp, {"BmpCompression", "BitsPerSample", "SamplesPerPixel"}},
        {imaging::ioppPcx, {"PcxCompression", "BitsPerSample", "SamplesPerPixel"}},
        {imaging::ioppPng,
         {"BitsPerSample", "SamplesPerPixel", "PngBackground", "PngInterlaced", "PngFilter", "PngCompression"}},
        {imaging::ioppTga,
         {"BitsPerSample", "SamplesPerPixel", "TgaBackground", "TgaCompressed", "TgaName", "TgaDescription"}},
        {imaging::ioppJpeg2000, {"BitsPerSample", "SamplesPerPixel", "Jpeg2000ColorSpace", "Jpeg2000Rate"}}};
    for (const Case& c : cases) {
        // The window reads record A; OK writes into a record of defaults, where every field written shows.
        PreviewsSetA(Params);
        TfIOPreviews* f = Open(c.Page);
        TIOParamsVals target, defaults;
        target.SamplesPerPixel = defaults.SamplesPerPixel = 2; // no page writes 2 samples
        target.BitsPerSample = defaults.BitsPerSample = 3;     // nor 3 bits
        // After opening, the window is pointed at target, so OK writes there and Params keeps A.
        f->SetParams(&target);
        f->Button1->Click();
        std::set<std::string> written;
        // A field counts as written only if it now differs from the defaults, which is why bits
        // and samples start at values no page writes.
        for (const TField& field : PreviewsFields())
            if (!field.Same(target, defaults))
                written.insert(field.Name);
        EXPECT_EQ(written, c.Fields) << "page bit " << c.Page;
        // OK also closes the window with mrOk.
        EXPECT_EQ(f->GetModalResult(), vcl::mrOk);
        f->Free();
    }
}

TEST_F(PreviewsTest, Jpeg2000YCbCrWritesEightBitsThreeSamplesColourSpaceTwo) {
    TfIOPreviews* f = Open(imaging::ioppJpeg2000);
    // Item 2 of ComboBox15 is YCbCr.
    Choose(f->ComboBox15, 2);
    // The rate is typed in thousandths: 250 becomes 0.25.
    f->Edit15->SetText("250");
    f->Button1->Click();
    EXPECT_EQ(Params.BitsPerSample, 8);
    EXPECT_EQ(Params.SamplesPerPixel, 3);
    EXPECT_EQ(Params.Jpeg2000ColorSpace, imaging::ikj2YCbCr);
    EXPECT_DOUBLE_EQ(Params.Jpeg2000Rate, 0.25);
}

TEST_F(PreviewsTest, LockedQualityReencodesAtOnceUnlockedOnlyPreviewDoes) {
    TfIOPreviews* f = Open(imaging::ioppJpeg, false, false, 64, 48);
    vcl::TLabel* size = f->LabelN(25);
    f->Edit22->SetText("20");
    // Unlocked, a typed quality leaves the compressed size at --- until Preview (Button3) encodes.
    EXPECT_EQ(size->GetCaption(), "---");
    f->Button3->Click();
    const std::string at20 = size->GetCaption();
    EXPECT_NE(at20, "---");
    f->Edit22->SetText("95");
    // A new quality is not encoded until Preview runs again; quality 95 then gives the larger
    // size.
    EXPECT_EQ(size->GetCaption(), at20);
    f->Button3->Click();
    const std::string at95 = size->GetCaption();
    EXPECT_GT(std::stoi(at95), std::stoi(at20));
    // Locked: Preview is disabled and every move of the slider encodes again.
    FScreen.InjectClick(f->SpeedButton1->ClientToScreen({12, 12}));
    Pump();
    EXPECT_TRUE(f->SpeedButton1->GetDown());
    EXPECT_FALSE(f->Button3->GetEnabled());
    f->Edit22->SetText("20");
    // Locked, each change encodes at once: quality 20 gives the same size as before, and
    // LabelN(76) shows it too.
    EXPECT_EQ(size->GetCaption(), at20);
    EXPECT_EQ(f->LabelN(76)->GetCaption(), at20);
    // The decoded preview has the source's size.
    EXPECT_EQ(f->ImageKit2->GetIKBitmap()->Width(), 64);
    EXPECT_EQ(f->ImageKit2->GetIKBitmap()->Height(), 48);
}

TEST_F(PreviewsTest, LzwTiffPreviewCountsWhatTheFileTakes) {
    Params.TiffCompression = imaging::iktcLzw;
    Params.TiffPhotometric = imaging::iktpRgb;
    TfIOPreviews* f = Open(imaging::ioppTiff);
    f->Button3->Click();
    // The same image and settings saved as a real file through TImageKitIO, in a directory named
    // with the process id; the preview's LabelN(18) must show exactly that file's length.
    TImageKitIO io;
    io.GetIKBitmap()->Assign(f->ImageKit1->GetIKBitmap());
    io.GetParams().TiffCompression = imaging::iktcLzw;
    io.GetParams().TiffPhotometric = imaging::iktpRgb;
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                      ("previews-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "lzw.tif").string();
    io.SaveToTiffFile(file);
    ASSERT_FALSE(io.GetAborting());
    const auto length = std::filesystem::file_size(file);
    std::filesystem::remove_all(dir);
    EXPECT_EQ(f->LabelN(18)->GetCaption(), std::to_string(length) + " bytes");
}

TEST_F(PreviewsTest, GrayTiffPreviewShowsTheGrayOfEachPixel) {
    Params.TiffPhotometric = imaging::iktpBlackIsZero;
    Params.BitsPerSample = 8;
    Params.SamplesPerPixel = 1;
    TfIOPreviews* f = Open(imaging::ioppTiff, false, false, 20, 10);
    f->Button3->Click();
    // The result is read as three bytes a pixel, each holding the gray.
    TIKBitmap* result = f->ImageKit2->GetIKBitmap();
    ASSERT_EQ(result->Width(), 20);
    for (int32_t y : {0, 4, 9})
        for (int32_t x : {0, 7, 19}) {
            // The gray level of (R, G, B) is (21 R + 71 G + 8 B) / 100.
            const int32_t gray = (21 * 7 * (x + y) + 71 * 5 * y + 8 * 3 * x) / 100;
            // At x = 7, y = 4: R = 77, G = 20, B = 21, and (1617 + 1420 + 168) / 100 truncates to
            // 32.
            const uint8_t* px = result->ScanLine(y) + 3 * x;
            EXPECT_EQ(px[0], gray) << x << "," << y;
            EXPECT_EQ(px[1], gray) << x << "," << y;
            EXPECT_EQ(px[2], gray) << x << "," << y;
        }
}

TEST_F(PreviewsTest, ResultViewFollowsTheSourceViewsZoomAndOrigin) {
    TfIOPreviews* f = Open(imaging::ioppBmp, false, false, 120, 90);
    // Zoom and origin set on the source view are copied to the result view ImageKit2 at once, and
    // the copy holds after a preview.
    f->ImageKit1->SetZoom(400);
    f->ImageKit1->SetViewOrigin(37, 21);
    EXPECT_EQ(f->ImageKit2->GetZoom(), 400);
    EXPECT_EQ(f->ImageKit2->GetViewX(), f->ImageKit1->GetViewX());
    EXPECT_EQ(f->ImageKit2->GetViewY(), f->ImageKit1->GetViewY());
    EXPECT_EQ(f->ImageKit1->GetViewX(), 37);
    f->Button3->Click();
    EXPECT_EQ(f->ImageKit2->GetZoom(), 400);
    EXPECT_EQ(f->ImageKit2->GetViewY(), 21);
}

TEST_F(PreviewsTest, ApplyLanguageSetsTheWordsOfEachLanguage) {
    // The word table is filled first so IKGetWordText has words to give.
    imaging::IKFillWordTable();
    TfIOPreviews* f = Open(imaging::ioppAll);
    // English uses fixed captions.
    f->ApplyLanguage(imaging::msEnglish);
    EXPECT_EQ(f->GetCaption(), "Parameters Preview");
    EXPECT_EQ(f->LabelN(3)->GetCaption(), "Original size:");
    EXPECT_EQ(f->LabelN(60)->GetCaption(), "Compressed size:");
    EXPECT_EQ(f->GroupBox5->GetCaption(), " Advanced ");
    EXPECT_EQ(f->CheckBox6->GetCaption(), "Interlaced");
    EXPECT_EQ(f->CheckBox5->GetCaption(), "Interlaced:");
    EXPECT_EQ(f->LabelN(16)->GetCaption(), "of");
    EXPECT_EQ(f->Button4->GetCaption(), "Apply");
    EXPECT_EQ(f->SpeedButton1->GetHint(), "Lock preview");
    EXPECT_EQ(f->GetCancelCaption(), "&Cancel");
    for (imaging::TMsgLanguage language : {imaging::msGerman, imaging::msItalian}) {
        // word(id) is the table's text for that language; captions add ":" to labels, a space each
        // side to group boxes and & before the cancel text.
        const auto word = [language](uint8_t id) { return imaging::IKGetWordText(id, language); };
        f->ApplyLanguage(language);
        EXPECT_EQ(f->GetCaption(), word(37));
        EXPECT_EQ(f->LabelN(1)->GetCaption(), word(1) + ":");
        EXPECT_EQ(f->LabelN(85)->GetCaption(), word(44) + ":");
        EXPECT_EQ(f->LabelN(66)->GetCaption(), word(123) + ":");
        EXPECT_EQ(f->CheckBox1->GetCaption(), word(47) + ":");
        EXPECT_EQ(f->GroupBox1->GetCaption(), " " + word(50) + " ");
        EXPECT_EQ(f->Button2->GetCaption(), word(4));
        EXPECT_EQ(f->GetCancelCaption(), "&" + word(4));
        // The word must differ from the English text, so the language really changed.
        EXPECT_NE(word(4), "Cancel");
    }
}

TEST_F(PreviewsTest, ThePalettePickerGetsNoMoreEntriesThanThePaletteHolds) {
    // 4 bits give a preview whose colour map holds 16 entries.
    Params.BitsPerSample = 4; // 16 colours
    TfIOPreviews* f = Open(imaging::ioppGif);
    f->Button3->Click();
    ASSERT_EQ(f->GetPreviewIO()->GetParams().ColorMapCount(), 16);
    // Item 7 asks for 256 colours, but no preview runs, so the palette stays at 16.
    Choose(f->ComboBox5, 7); // 256 colours, no new preview
    bool seen = false;
    // Queued before the click, which opens the picker as a dialog; the script looks for the picker
    // among the screen's forms, and Escape then cancels it.
    FScreen.Script([&] {
        for (int32_t i = 0; i < vcl::Screen->GetFormCount(); ++i)
            if (auto* picker = dynamic_cast<imaging::TImageKitPaletteDialog*>(vcl::Screen->GetForm(i))) {
                seen = true;
                // Cell 15 is the last of the 16 entries and answers 15; cell 16 lies past the
                // palette and answers -1.
                const vcl::TRect last = imaging::TImageKitPaletteDialog::CellRect(15);
                const vcl::TRect past = imaging::TImageKitPaletteDialog::CellRect(16);
                EXPECT_EQ(picker->CellAt(last.Left + 2, last.Top + 2), 15);
                EXPECT_EQ(picker->CellAt(past.Left + 2, past.Top + 2), -1);
                EXPECT_EQ(picker->CancelButton()->GetCaption(), "&Cancel");
            }
    });
    FScreen.ScriptKeyPress(win::VK_ESCAPE);
    f->Panel3Click(f->Panel3);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(f->Button4->GetEnabled());
}

TEST_F(PreviewsTest, BackgroundPanelsAskTheColourDialogWithoutAPaletteAndThePickerWithOne) {
    for (const uint16_t page : {imaging::ioppPng, imaging::ioppTga}) {
        Params.PngBackground = Params.TgaBackground = {10, 20, 30}; // B, G, R
        Params.BitsPerSample = 8;
        Params.SamplesPerPixel = 1; // 256 colours
        TfIOPreviews* f = Open(page);
        // PNG's panel is Panel1 and TGA's is Panel5.
        vcl::TPanel* panel = page == imaging::ioppPng ? f->Panel1 : f->Panel5;
        const auto click = [&] { page == imaging::ioppPng ? f->Panel1Click(panel) : f->Panel5Click(panel); };
        // The panel shows the triple as a COLORREF with red low: 30 | 20 << 8 | 10 << 16.
        EXPECT_EQ(panel->GetColor(), 30 | (20 << 8) | (10 << 16));
        // No preview yet, so no palette: the colour dialog, starting from the panel's colour.
        const size_t asked = FScreen.ColorDialogRequests().size();
        // Answered before the click; 0x336699 as a COLORREF is R 0x99, G 0x66, B 0x33, so OK
        // writes the triple {0x33, 0x66, 0x99} in B, G, R order.
        FScreen.AnswerColor(0x336699);
        click();
        ASSERT_EQ(FScreen.ColorDialogRequests().size(), asked + 1);
        EXPECT_EQ(FScreen.ColorDialogRequests().back().Color, win::COLORREF(30 | (20 << 8) | (10 << 16)));
        EXPECT_EQ(panel->GetColor(), 0x336699);
        f->Button1->Click();
        const imaging::TIKColorTriple want{0x33, 0x66, 0x99};
        EXPECT_EQ(page == imaging::ioppPng ? Params.PngBackground : Params.TgaBackground, want);
        // After a preview of 256 colours the palette picker opens instead (cancelled here).
        f->Button3->Click();
        // After the 256-colour preview the palette holds 256 entries.
        EXPECT_EQ(f->GetPreviewIO()->GetParams().ColorMapCount(), 256);
        bool picker = false;
        FScreen.Script([&] {
            for (int32_t i = 0; i < vcl::Screen->GetFormCount(); ++i)
                picker |= dynamic_cast<imaging::TImageKitPaletteDialog*>(vcl::Screen->GetForm(i)) != nullptr;
        });
        FScreen.ScriptKeyPress(win::VK_ESCAPE);
        click();
        EXPECT_TRUE(picker);
        // The colour dialog is not asked a second time.
        EXPECT_EQ(FScreen.ColorDialogRequests().size(), asked + 1);
        f->Free();
    }
}

TEST_F(PreviewsTest, JpegProgressFillsTheFirstHalfEncodingAndTheSecondDecoding) {
    TfIOPreviews* f = Open(imaging::ioppJpeg, false, false, 64, 64);
    // The wrapper still calls the window's own handler, then records where the bar stands.
    std::vector<int32_t> positions;
    TImageKitIO* io = f->GetPreviewIO();
    io->OnProgress = [&](vcl::TObject* sender, int32_t percent) {
        f->PreviewProgress(sender, percent);
        positions.push_back(f->ProgressBar1->GetPosition());
    };
    f->Button3->Click();
    ASSERT_FALSE(positions.empty());
    // Encoding fills the first half, so the first step is at most 50; decoding carries the bar
    // past 75, and it returns to 0 when done.
    EXPECT_LE(positions.front(), 50);
    EXPECT_GE(*std::max_element(positions.begin(), positions.end()), 75);
    EXPECT_LE(*std::max_element(positions.begin(), positions.end()), 100);
    EXPECT_EQ(f->ProgressBar1->GetPosition(), 0);
}

// The DoPreviews tests under their own name on the same fixture.
class DoPreviewsTest : public PreviewsTest {};

TEST_F(DoPreviewsTest, CancelLeavesTheCallersPalettedImageAndParameters) {
    TImageKitIO io;
    TIKBitmap* image = io.GetIKBitmap();
    // An 8-bit 8 x 4 image with one marked byte; row 1 is copied to compare after the cancel.
    image->Allocate(8, 4, imaging::ikbf8Bit);
    image->ScanLine(1)[2] = 5;
    const std::vector<uint8_t> before(image->ScanLine(1), image->ScanLine(1) + image->RowLength());
    io.GetParams().JpegQuality = 61;
    vcl::TForm* shown = nullptr;
    // Called before the window is visible, with the I/O component as sender.
    io.OnIOPreview = [&](vcl::TObject* sender, vcl::TForm* form) {
        EXPECT_EQ(sender, &io);
        EXPECT_FALSE(form->GetVisible());
        shown = form;
    };
    // Runs once the window is up: its source is a 24-bit copy, and a new quality is typed; Escape
    // then cancels.
    FScreen.Script([&] {
        auto* f = dynamic_cast<TfIOPreviews*>(shown);
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->GetVisible());
        EXPECT_EQ(f->ImageKit1->GetIKBitmap()->PixelFormat(), imaging::ikbf24Bit);
        f->Edit22->SetText("12");
    });
    FScreen.ScriptKeyPress(win::VK_ESCAPE);
    // Cancel makes DoPreviews return false, with the caller's 8-bit image and quality 61
    // untouched.
    EXPECT_FALSE(io.DoPreviews(imaging::ioppJpeg));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(image->PixelFormat(), imaging::ikbf8Bit);
    EXPECT_EQ(std::vector<uint8_t>(image->ScanLine(1), image->ScanLine(1) + image->RowLength()), before);
    EXPECT_EQ(io.GetParams().JpegQuality, 61);
}

TEST_F(DoPreviewsTest, ApplyWritesWithoutClosingAndOkCloses) {
    TImageKitIO io;
    Fill(io.GetIKBitmap(), 30, 20);
    // ioppApplyButton makes Apply visible; it stays disabled until something is edited.
    io.SetPreviewsParams({imaging::ioppApplyButton});
    io.GetParams().JpegQuality = 61;
    TfIOPreviews* f = nullptr;
    io.OnIOPreview = [&](vcl::TObject*, vcl::TForm* form) { f = dynamic_cast<TfIOPreviews*>(form); };
    FScreen.Script([&] {
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->Button4->GetVisible());
        EXPECT_FALSE(f->Button4->GetEnabled());
        f->Edit22->SetText("40");
        EXPECT_EQ(io.GetParams().JpegQuality, 61);
        // Apply writes 40 to the component's record, disables itself and leaves the window open.
        f->Button4->Click();
        EXPECT_EQ(io.GetParams().JpegQuality, 40);
        EXPECT_FALSE(f->Button4->GetEnabled());
        EXPECT_TRUE(f->GetVisible());
        f->Edit22->SetText("45");
    });
    // Return presses OK, which writes the last edit, 45.
    FScreen.ScriptKeyPress(win::VK_RETURN);
    EXPECT_TRUE(io.DoPreviews(imaging::ioppJpeg));
    EXPECT_EQ(io.GetParams().JpegQuality, 45);
}

TEST_F(DoPreviewsTest, EmptyImageOrHandledHandlerShowNothing) {
    TImageKitIO io;
    bool previewed = false;
    io.OnIOPreview = [&](vcl::TObject*, vcl::TForm*) { previewed = true; };
    // With an empty image nothing is shown and the result is false.
    EXPECT_FALSE(io.DoPreviews(imaging::ioppAll));
    Fill(io.GetIKBitmap(), 4, 4);
    bool asked = false;
    // A handler that sets handled makes DoPreviews return true without a window.
    io.OnDoPreviews = [&](vcl::TObject* sender, bool& handled) {
        EXPECT_EQ(sender, &io);
        asked = true;
        handled = true;
    };
    EXPECT_TRUE(io.DoPreviews(imaging::ioppAll));
    EXPECT_TRUE(asked);
    // A handler that leaves it: nothing to show for an ICO record alone.
    io.OnDoPreviews = [](vcl::TObject*, bool&) {};
    io.GetParams().FileType = imaging::ikfIco;
    EXPECT_FALSE(io.DoPreviews(imaging::ioppCurrent));
    EXPECT_FALSE(previewed);
    // No form is left on the screen, and OnIOPreview was never called.
    EXPECT_EQ(vcl::Screen->GetFormCount(), 0);
}

} // namespace
