// The frame export dialog.
#include "app/ExporterForm.h"

#include "app/GifMainForm.h"
#include "app/GifRoutines.h"
#include "gif/GifDocument.h"
#include "platform/vcl/Bitmap.h"
#include "controls/FcListView.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/CommonDialogs.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/JpegImage.h"
#include "platform/vcl/Picture.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/StringList.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/User.h"
#include "platform/win/user/WindowStyles.h"

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace app {

namespace {

// The values are the Tag values of optGIF, optJpeg and optBitmap, which optGIFClick compares
// against. They are also the indexes into ExportFormats.
enum TExportFormat { efGif = 0, efJpeg = 1, efBitmap = 2 };

// The save dialog's filter and its default extension for one output format.
struct TExportFormatInfo {
    const char* Filter;
    const char* Extension;
};
// Indexed by TExportFormat, so the order of these rows must follow that enum.
constexpr std::array<TExportFormatInfo, 3> ExportFormats = {{
    {"GIF Images|*.gif", "gif"},
    {"Jpg Images|*.jpg", "jpg"},
    {"Bitmap Images|*.bmp", "bmp"},
}};

// JPEG quality by the track bar's position, from "Excellent" at the top to "Poor".
constexpr std::array<int32_t, 5> ExportJpegQualities = {100, 75, 50, 25, 1};
// Octree colour bits by the colour count chosen: 256, 128, 64, 32, 16, 8.
constexpr std::array<int32_t, 6> ExportOctreeBits = {8, 7, 6, 5, 4, 3};

// Shown once after the loop, however many frames failed to be written.
constexpr const char* ExportErrorText = "An error occurred exporting one or more images.";

// Stops or starts a window's redrawing; started again, the frame, the children and the background are drawn
// at once.
void ExportSetRedraw(vcl::TWinControl* control, bool redraw) {
    win::HWND hwnd = control->GetHandle();
    win::SendMessage(hwnd, win::WM_SETREDRAW, redraw ? 1 : 0, 0);
    // Redrawing is forced only when it is switched back on. Switching it off just stops painting
    // until the next call.
    if (redraw)
        win::RedrawWindow(hwnd, nullptr, nullptr,
                          win::RDW_FRAME | win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_ALLCHILDREN |
                              win::RDW_UPDATENOW);
}

} // namespace

// The base path gets "LW1" and the row index inserted before its extension. For example, base
// "C:/out/pic.gif" with index 3 gives "C:/out/picLW13.gif", and "C:/out/pic" with index 3 gives
// "C:/out/picLW13".
std::string ExportFileName(const std::string& base, int32_t index) {
    const size_t folderEnd = base.find_last_of('/');
    const size_t nameStart = folderEnd == std::string::npos ? 0 : folderEnd + 1;
    // The last dot is searched over the whole path. A dot before nameStart lies in a folder name,
    // so it counts as no extension: "C:/my.dir/pic" with index 0 gives "C:/my.dir/picLW10".
    const size_t dot = base.find_last_of('.');
    // A leading dot (".profile") starts a name, not an extension.
    const size_t at = dot == std::string::npos || dot <= nameStart ? base.size() : dot;
    return base.substr(0, at) + "LW1" + std::to_string(index) + base.substr(at);
}

// FormCreate is called directly, after the components exist, so the colour count starts at item 0.
// That item maps to 8 octree bits in ExportSelected.
TfrmExporter::TfrmExporter(vcl::TComponent* owner) : vcl::TForm(owner) {
    InitInheritedComponent(typeid(TfrmExporter));
    FormCreate(this);
}

// Must be called before the dialog is shown, as ShowExporter does. lbExportClick returns early
// while no document is set.
void TfrmExporter::SetSource(gif::TGifDocument* document, vcl::TSaveDialog* saveDialog) {
    FDocument = document;
    FSaveDialog = saveDialog;
}

void TfrmExporter::FormCreate(vcl::TObject*) {
    cbGIFColors->SetItemIndex(0);
}

// Only the first activation draws the preview. The rows were already selected by ShowExporter
// before ShowModal, so there is a frame to show.
void TfrmExporter::FormActivate(vcl::TObject*) {
    if (FActivated)
        return;
    FActivated = true;
    lbExportClick(lbExport);
}

// One handler serves the three format buttons. The sender's tag (0, 1 or 2) leaves exactly one of
// the three option panels visible.
void TfrmExporter::optGIFClick(vcl::TObject* sender) {
    const intptr_t tag = static_cast<vcl::TComponent*>(sender)->GetTag();
    pnlGIF->SetVisible(tag == efGif);
    pnlJPEG->SetVisible(tag == efJpeg);
    pnlBitmap->SetVisible(tag == efBitmap);
}

// One handler serves the palette buttons. The tag kept here indexes the reductions table in
// ExportSelected, and tag 3 also applies the colour count.
void TfrmExporter::optGIFNetscapeClick(vcl::TObject* sender) {
    FPaletteTag = int32_t(static_cast<vcl::TComponent*>(sender)->GetTag());
}

// Smoothing can only be ticked while progressive display is. Turning progressive off also clears
// smoothing.
void TfrmExporter::chkJProgressClick(vcl::TObject*) {
    if (chkJProgress->GetChecked()) {
        chkJSmooth->SetEnabled(true);
    } else {
        chkJSmooth->SetChecked(false);
        chkJSmooth->SetEnabled(false);
    }
}

// Shows the frame of the focused row. A row past the document's frame count leaves the previous
// picture in place.
void TfrmExporter::lbExportClick(vcl::TObject*) {
    const int32_t index = lbExport->GetItemIndex();
    if (index < 0 || !FDocument)
        return;
    // Painting of the scroll box is held back while the picture is replaced, then resumed before
    // centring.
    ExportSetRedraw(sbPreview, false);
    try {
        if (index < FDocument->FrameCount())
            imgPreview->GetPicture()->Assign(FDocument->Frame(index)->FrameBitmap());
    } catch (const std::exception&) {
        // A frame that cannot be shown leaves the preview as it was.
    }
    ExportSetRedraw(sbPreview, true);
    CenterImageInScrollBox();
}

// The scroll positions are reset first, so the bounds are set in unscrolled client coordinates. A
// picture smaller than the client area is centred: client width 400 and picture width 100 give
// left 150. A larger picture starts at the scroll bar's margin.
void TfrmExporter::CenterImageInScrollBox() {
    vcl::TControlScrollBar* horz = sbPreview->GetHorzScrollBar();
    vcl::TControlScrollBar* vert = sbPreview->GetVertScrollBar();
    horz->SetPosition(0);
    vert->SetPosition(0);
    const int32_t width = imgPreview->GetPicture()->GetWidth(), height = imgPreview->GetPicture()->GetHeight();
    const int32_t clientWidth = sbPreview->GetClientWidth(), clientHeight = sbPreview->GetClientHeight();
    const int32_t left = clientWidth < width ? horz->GetMargin() : (clientWidth - width) / 2;
    const int32_t top = clientHeight < height ? vert->GetMargin() : (clientHeight - height) / 2;
    imgPreview->SetBounds(left, top, width, height);
}

// Only an OK close with at least one selected row exports. canClose becomes false when the user
// cancels the name or refuses replacing, which keeps the dialog open. Cancel, or OK with no
// selection, closes without writing anything.
void TfrmExporter::FormCloseQuery(vcl::TObject*, bool& canClose) {
    if (GetModalResult() != vcl::mrOk || lbExport->GetSelCount() == 0)
        return;
    canClose = ExportSelected();
}

// The base name of the files written, from the main window's save dialog with the format's filter and
// extension; empty when the user cancelled.
std::string TfrmExporter::AskBaseName(const char* filter, const char* extension) {
    // The main window's dialog gets its filter, default extension and options back: its own saves stay GIF
    // files and keep their overwrite question.
    const std::string oldFilter = FSaveDialog->GetFilter(), oldExtension = FSaveDialog->GetDefaultExt();
    // The options are kept alongside the filter and extension, so the finally part can restore all
    // three even if Execute throws.
    const vcl::TOpenOptions oldOptions = FSaveDialog->GetOptions();
    std::string base;
    vcl::TryFinally(
        [&] {
            FSaveDialog->SetFilter(filter);
            // A name typed without an extension gets the one of the format written, never "gif" for JPEG data.
            FSaveDialog->SetDefaultExt(extension);
            // The name typed is only the base of the names written: the files that would be replaced are
            // asked about by their own names once it is known which frames go out.
            FSaveDialog->SetOptions(vcl::TOpenOptions(oldOptions).Exclude(vcl::ofOverwritePrompt));
            // An empty name makes the user choose the base each time, rather than being offered
            // the last file saved.
            FSaveDialog->SetFileName("");
            if (FSaveDialog->Execute())
                base = FSaveDialog->GetFileName();
        },
        [&] {
            FSaveDialog->SetFilter(oldFilter);
            FSaveDialog->SetDefaultExt(oldExtension);
            FSaveDialog->SetOptions(oldOptions);
        });
    return base;
}

// Asks once, naming them, whether the files of the selected frames that exist already are to be replaced;
// true when none exists or the user agreed.
bool TfrmExporter::ConfirmReplacing(const std::string& base) {
    // Only selected rows are checked, each under its derived name. With base "a.gif" and row 2
    // selected, "aLW12.gif" is tested.
    std::vector<std::string> existing;
    for (int32_t i = 0; i < lbExport->GetItems()->GetCount(); ++i)
        if (lbExport->GetSelected(i) && vcl::FileExists(ExportFileName(base, i)))
            existing.push_back(vcl::ExtractFileName(ExportFileName(base, i)));
    // The existing names are collected into one list, so the user gets a single question whatever
    // the number of files.
    return existing.empty() || ConfirmReplacingFiles(GetHandle(), existing);
}

bool TfrmExporter::ExportSelected() {
    // The JPEG button is tested first, then Bitmap; any other state exports GIF.
    const TExportFormat format = optJpeg->GetChecked() ? efJpeg : optBitmap->GetChecked() ? efBitmap : efGif;
    const std::string base = AskBaseName(ExportFormats[format].Filter, ExportFormats[format].Extension);
    // Returning false here keeps the export dialog open, so the user can choose again.
    if (base.empty() || !ConfirmReplacing(base))
        return false;

    // A failing frame only sets this flag. The loop goes on with the remaining frames.
    bool failed = false;
    {
        THourglass hourglass;
        Progress->SetPosition(0);
        // The maximum is the number of selected rows, and the bar steps once per selected row,
        // before that frame is written.
        Progress->SetMax(lbExport->GetSelCount());
        Progress->SetVisible(true);

        std::unique_ptr<gif::TGifDocument> gifImage;
        std::unique_ptr<vcl::TJPEGImage> jpegImage;
        std::unique_ptr<vcl::TBitmap> bitmapImage;
        vcl::TGraphic* output = nullptr;
        if (format == efGif) {
            // Indexed by FPaletteTag, so the order must follow the palette buttons' tags 0 to 4.
            static constexpr gif::TGifReductionMethod reductions[] = {gif::rdWebSafe216, gif::rdGray256,
                                                                     gif::rdBlackWhite, gif::rdOctree, gif::rdSystem20};
            gifImage = std::make_unique<gif::TGifDocument>();
            gifImage->SetReductionMethod(reductions[FPaletteTag]);
            // Only the octree reduction takes a colour count. The combo index is clamped to 0..5,
            // so item 2 (64 colours) gives 6 bits.
            if (FPaletteTag == 3)
                gifImage->SetQuantizeBits(ExportOctreeBits[size_t(std::clamp(cbGIFColors->GetItemIndex(), 0, 5))]);
            output = gifImage.get();
        } else if (format == efJpeg) {
            jpegImage = std::make_unique<vcl::TJPEGImage>();
            jpegImage->SetProgressiveDisplay(chkJProgress->GetChecked());
            jpegImage->SetSmoothing(chkJProgress->GetChecked());
            jpegImage->SetGrayscale(chkJGrayscale->GetChecked());
            jpegImage->SetPerformance(optJBestQuality->GetChecked() ? vcl::jpBestQuality : vcl::jpBestSpeed);
            // The track bar's position is clamped to 0..4 before indexing, so position 1 gives
            // quality 75.
            jpegImage->SetCompressionQuality(
                ExportJpegQualities[size_t(std::clamp(trackbar->GetPosition(), 0, 4))]);
            output = jpegImage.get();
        } else {
            bitmapImage = std::make_unique<vcl::TBitmap>();
            output = bitmapImage.get();
        }

        // One working bitmap is reused for every frame, with each frame assigned over the previous
        // one.
        vcl::TBitmap work;
        for (int32_t i = 0; i < lbExport->GetItems()->GetCount(); ++i) {
            if (!lbExport->GetSelected(i))
                continue;
            Progress->StepBy(1);
            try {
                // Rows past the document's frame count pass nullptr in place of a frame bitmap.
                work.Assign(i < FDocument->FrameCount() ? FDocument->Frame(i)->FrameBitmap() : nullptr);
            } catch (const std::exception&) {
                // Saving what is left fails below and counts as this frame's failure.
            }
            try {
                // The palette chosen applies to every frame: a frame's own table of 256 colours or fewer
                // would otherwise pass through the reduction unchanged.
                if (gifImage && !work.GetEmpty())
                    work.SetPixelFormat(vcl::pf24bit);
                output->Assign(&work);
                // Assigning takes the working bitmap's depth; black and white is made afterwards.
                if (bitmapImage && chkBMono->GetChecked())
                    bitmapImage->SetMonochrome(true);
                if (gifImage && chkGIFOptimized->GetChecked())
                    gifImage->OptimizeToGlobalColorMap();
                // Each file is named from the base and the row's index, so frame 3 of "pic.gif"
                // goes to "picLW13.gif".
                output->SaveToFile(ExportFileName(base, i));
            } catch (const std::exception&) {
                failed = true;
            }
            // The GIF document is reset after every frame, whether or not the save succeeded,
            // before the next frame is assigned.
            if (gifImage)
                gifImage->Reset();
        }
    }
    if (failed)
        vcl::MessageDlg(ExportErrorText, vcl::mtInformation, vcl::TMsgDlgButtons{vcl::mbOK}, 0);
    // True closes the dialog even when some frames failed. The user has already been told through
    // the message above.
    return true;
}

// Rows in selected outside the caption list are ignored. The form is freed on every path,
// including when ShowModal throws.
void ShowExporter(vcl::TComponent* owner, gif::TGifDocument* document, vcl::TSaveDialog* saveDialog,
                  const std::vector<std::string>& captions, const std::vector<int32_t>& selected) {
    auto* form = new TfrmExporter(owner);
    vcl::TryFinally(
        [&] {
            form->SetSource(document, saveDialog);
            for (const std::string& caption : captions)
                form->lbExport->GetItems()->Add(caption);
            for (int32_t row : selected)
                if (row >= 0 && row < int32_t(captions.size()))
                    form->lbExport->SetSelected(row, true);
            form->ShowModal();
        },
        [&] { form->Free(); });
}

void RegisterExporterFormClass() {
    vcl::DefineFormClass<TfrmExporter, vcl::TForm>()
        .Field("lblExplain", &TfrmExporter::lblExplain)
        .Field("lbExport", &TfrmExporter::lbExport)
        .Field("sbPreview", &TfrmExporter::sbPreview)
        .Field("imgPreview", &TfrmExporter::imgPreview)
        .Field("grpFormat", &TfrmExporter::grpFormat)
        .Field("optGIF", &TfrmExporter::optGIF)
        .Field("optJpeg", &TfrmExporter::optJpeg)
        .Field("optBitmap", &TfrmExporter::optBitmap)
        .Field("pnlGIF", &TfrmExporter::pnlGIF)
        .Field("grpPalette", &TfrmExporter::grpPalette)
        .Field("optGIFNetscape", &TfrmExporter::optGIFNetscape)
        .Field("optGIFGray", &TfrmExporter::optGIFGray)
        .Field("optGIFMonochrome", &TfrmExporter::optGIFMonochrome)
        .Field("optGIFWindows", &TfrmExporter::optGIFWindows)
        .Field("optGIFWinSys20", &TfrmExporter::optGIFWinSys20)
        .Field("cbGIFColors", &TfrmExporter::cbGIFColors)
        .Field("lblColors", &TfrmExporter::lblColors)
        .Field("chkGIFOptimized", &TfrmExporter::chkGIFOptimized)
        .Field("pnlJPEG", &TfrmExporter::pnlJPEG)
        .Field("grpQuality", &TfrmExporter::grpQuality)
        .Field("trackbar", &TfrmExporter::trackbar)
        .Field("lblExcellent", &TfrmExporter::lblExcellent)
        .Field("lblPoor", &TfrmExporter::lblPoor)
        .Field("chkJProgress", &TfrmExporter::chkJProgress)
        .Field("chkJSmooth", &TfrmExporter::chkJSmooth)
        .Field("chkJGrayscale", &TfrmExporter::chkJGrayscale)
        .Field("grpPerformance", &TfrmExporter::grpPerformance)
        .Field("optJBestQuality", &TfrmExporter::optJBestQuality)
        .Field("optJSpdQuality", &TfrmExporter::optJSpdQuality)
        .Field("pnlBitmap", &TfrmExporter::pnlBitmap)
        .Field("chkBMono", &TfrmExporter::chkBMono)
        .Field("Progress", &TfrmExporter::Progress)
        .Field("btnOk", &TfrmExporter::btnOk)
        .Field("btnCancel", &TfrmExporter::btnCancel)
        .Method("FormActivate", &TfrmExporter::FormActivate)
        .Method("FormCloseQuery", &TfrmExporter::FormCloseQuery)
        .Method("optGIFClick", &TfrmExporter::optGIFClick)
        .Method("optGIFNetscapeClick", &TfrmExporter::optGIFNetscapeClick)
        .Method("chkJProgressClick", &TfrmExporter::chkJProgressClick)
        .Method("lbExportClick", &TfrmExporter::lbExportClick);
    vcl::RegisterClass<TfrmExporter>("TfrmExporter");
}

// Playback is stopped first, since exporting reads the document's frames. Row i of the main list
// becomes row i of the exporter, which is written from document frame i.
void TfrmGifMain::ShowExporter() {
    if (GetPlaying())
        StopPreview(true);
    std::vector<std::string> captions;
    vcl::TListItems* items = lvFiles->GetItems();
    for (int32_t i = 0; i < items->Count(); ++i)
        captions.push_back(items->GetItem(i)->GetCaption());
    app::ShowExporter(this, GetDocument(), dlgSave, captions, SelectedRows());
}

} // namespace app
