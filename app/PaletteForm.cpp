// The transparent-colour picker.
#include "app/PaletteForm.h"

#include "app/GifMainForm.h"
#include "controls/FcButton.h"
#include "controls/FcListView.h"
#include "controls/FcRadioCheck.h"
#include "gif/GifDocument.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/gdi/Edges.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace app {

TfrmPalette::TfrmPalette(vcl::TComponent* owner) : vcl::TForm(owner) {
    InitInheritedComponent(typeid(TfrmPalette));
    // The picture's box goes to the right of the grid; the form fits the two, the spacer for the buttons
    // below them.
    sbPreview->SetBounds(pbPalette->GetLeft() + pbPalette->GetWidth() + 8, pbPalette->GetTop(), sbPreview->GetWidth(),
                         sbPreview->GetHeight());
    bevBottom->SetVisible(true);
    // Height is the grid's bottom, an 8-pixel gap, the spacer and another 8; width is the
    // preview's right edge plus 8.
    SetClientHeight(pbPalette->GetTop() + pbPalette->GetHeight() + 8 + shpSpacer->GetHeight() + 8);
    SetClientWidth(sbPreview->GetLeft() + sbPreview->GetWidth() + 8);
    lblCaption->SetCaption("Select a color from the color swatches or click on the image.");
    SetCaption("Transparent Color");
    // FormCreate is called directly here, so its defaults of index 0 and frame 0 are in place
    // before a caller sets Document, FrameIndex or the selection; FormShow reads them only when
    // the form is shown.
    FormCreate(this);
}

TfrmPalette::~TfrmPalette() = default;

void TfrmPalette::FormCreate(vcl::TObject*) {
    pbImage->SetCursor(vcl::crHandPoint);
    SelectedIndex = 0;
    FrameIndex = 0;
}

// Zero until FormShow has set a table, so painting, the hover cursor and grid clicks all do
// nothing for a frame that failed to load.
int32_t TfrmPalette::EntryCount() const { return ColorTable ? ColorTable->GetEntryCount() : 0; }

int32_t TfrmPalette::CellAt(int32_t x, int32_t y) {
    // Only inside the cells' square: a point at 243 would otherwise count as the next row's first cell.
    if (x < HitFirst || x >= HitEnd || y < HitFirst || y >= HitEnd)
        return -1;
    // Cells are numbered row by row: the column is how many whole cells x lies past HitFirst, plus
    // CellsPerRow for each full row above y.
    return (x - HitFirst) / CellSize + ((y - HitFirst) / CellSize) * CellsPerRow;
}

void TfrmPalette::PlaceMarker(int32_t index) {
    // A negative index, as from an image click on a colour missing from the table, leaves the
    // marker wherever it was, shown or hidden.
    if (index < 0)
        return;
    const int32_t row = index / CellsPerRow, column = index % CellsPerRow;
    // The +1 matches the one-pixel border that pbPalettePaint leaves before the first cell.
    shpPicker->SetBounds(pbPalette->GetLeft() + column * CellSize + 1, pbPalette->GetTop() + row * CellSize + 1,
                         shpPicker->GetWidth(), shpPicker->GetHeight());
    shpPicker->SetVisible(true);
}

void TfrmPalette::CenterImage() {
    vcl::TControlScrollBar* horz = sbPreview->GetHorzScrollBar();
    vcl::TControlScrollBar* vert = sbPreview->GetVertScrollBar();
    // Scroll positions go back to zero first so the bounds set below are in unscrolled
    // coordinates.
    horz->SetPosition(0);
    vert->SetPosition(0);
    const int32_t width = FrameBitmap->GetWidth(), height = FrameBitmap->GetHeight();
    const int32_t clientWidth = sbPreview->GetClientWidth(), clientHeight = sbPreview->GetClientHeight();
    // A bitmap wider or taller than the view starts at the scroll bar's margin and is reached by
    // scrolling; a smaller one is centred, e.g. a 100-pixel-wide frame in a 300-pixel-wide client
    // gets left = 100.
    const int32_t left = clientWidth < width ? horz->GetMargin() : (clientWidth - width) / 2;
    const int32_t top = clientHeight < height ? vert->GetMargin() : (clientHeight - height) / 2;
    pbImage->SetBounds(left, top, width, height);
}

void TfrmPalette::FormShow(vcl::TObject*) {
    // Nothing loads without a document, for an empty one, or when FrameIndex is -1; the marker is
    // still placed from whatever SelectedIndex the caller set.
    if (Document && !Document->GetEmpty() && FrameIndex != -1) {
        try {
            gif::TGifFrame* frame = Document->Frame(FrameIndex);
            FrameBitmap = frame->FrameBitmap();
            CenterImage();
            auto table = std::make_unique<TCmdColorMap>();
            gif::TGifColorMap* local = frame->GetLocalColorMap();
            // The frame's own table when it has entries, else the document's global one;
            // ColorTable is replaced only after Assign returns, so a throw keeps the previous
            // table.
            table->Assign(local->GetEntryCount() > 0 ? static_cast<gif::TGifColorMap*>(local)
                                                      : static_cast<gif::TGifColorMap*>(Document->GlobalColorMap()));
            ColorTable = std::move(table);
            // An existing transparency overrides what the caller preset; a frame without a control
            // extension, or not transparent, keeps the caller's index and colour.
            if (gif::TGifGraphicControlExtension* gce = frame->GetControlExtension();
                gce && frame->GetTransparentFrame()) {
                SelectedIndex = gce->GetTransparentIndex();
                SelectedColor = vcl::TColor(gce->GetTransparentColorValue());
            }
        } catch (const std::exception&) {
            // A frame that cannot be shown leaves the grid empty; the dialog still answers.
        }
    }
    PlaceMarker(SelectedIndex);
}

void TfrmPalette::pbPalettePaint(vcl::TObject*) {
    const int32_t count = EntryCount();
    if (count == 0)
        return;
    vcl::TCanvas* canvas = pbPalette->GetCanvas();
    const vcl::TRect clip = canvas->GetClipRect();
    const int32_t gridWidth = pbPalette->GetWidth(), gridHeight = pbPalette->GetHeight();
    const vcl::TColor gridColor = pbPalette->GetColor();
    // Drawing starts at the first row and column the clip rectangle reaches, past the one-pixel
    // border, and runs to the grid's far edge; e.g. a clip top of 1 starts at row 0.
    for (int32_t row = std::max(0, (clip.Top - 1) / CellSize); row * CellSize + 1 < gridHeight; ++row)
        for (int32_t column = std::max(0, (clip.Left - 1) / CellSize); column * CellSize + 1 < gridWidth;
             ++column) {
            win::RECT cell{column * CellSize + 1, row * CellSize + 1, column * CellSize + 1 + CellSize,
                           row * CellSize + 1 + CellSize};
            const int32_t index = row * CellsPerRow + column;
            // Positions past the last entry, or right of CellsPerRow columns, are filled with the
            // grid's own colour so they read as empty.
            if (column < CellsPerRow && index < count) {
                // BF_ADJUST shrinks cell to the inside of the sunken edge, so the FillRect below
                // colours only the swatch face and not its edge.
                win::DrawEdge(canvas->GetHandle(), &cell, win::EDGE_SUNKEN, win::BF_RECT | win::BF_ADJUST);
                canvas->GetBrush()->SetColor(vcl::TColor(ColorTable->EntryColor(index)));
            } else {
                canvas->GetBrush()->SetColor(gridColor);
            }
            canvas->FillRect(cell);
        }
    win::RECT all{0, 0, gridWidth, gridHeight};
    // The outer edge is drawn after the cells so any cell reaching the border cannot paint over
    // it; nothing is filled after it, so no BF_ADJUST.
    win::DrawEdge(canvas->GetHandle(), &all, win::EDGE_SUNKEN, win::BF_RECT);
}

void TfrmPalette::pbPaletteMouseMove(vcl::TObject*, vcl::TShiftState, int32_t x, int32_t y) {
    const int32_t index = CellAt(x, y);
    pbPalette->SetCursor(index >= 0 && index < EntryCount() ? vcl::crHandPoint : vcl::crDefault);
}

void TfrmPalette::pbPaletteMouseDown(vcl::TObject*, vcl::TMouseButton button, vcl::TShiftState, int32_t x,
                                     int32_t y) {
    // Only a left click on a grid holding entries selects; a click on an empty cell or on the
    // border changes nothing.
    if (button != vcl::mbLeft || EntryCount() == 0)
        return;
    const int32_t index = CellAt(x, y);
    if (index < 0 || index >= EntryCount())
        return;
    SelectedIndex = index;
    PlaceMarker(index);
    SelectedColor = vcl::TColor(ColorTable->EntryColor(index));
    // The image repaints so the newly picked colour is the one shown as background.
    pbImage->Invalidate();
}

void TfrmPalette::pbImagePaint(vcl::TObject*) {
    if (!FrameBitmap)
        return;
    vcl::TCanvas* canvas = pbImage->GetCanvas();
    const vcl::TRect rect{0, 0, FrameBitmap->GetWidth(), FrameBitmap->GetHeight()};
    canvas->GetBrush()->SetColor(pbImage->GetColor());
    // The box is filled with the control's colour, and since the brush keeps that colour,
    // BrushCopy draws it in place of every pixel of SelectedColor.
    canvas->FillRect(rect);
    // The picked colour shows as the background.
    canvas->BrushCopy(rect, FrameBitmap, rect, SelectedColor);
    // The outline runs along the last pixel column and row because Right and Bottom are exclusive.
    canvas->MoveTo(rect.Left, rect.Top);
    canvas->LineTo(rect.Right - 1, rect.Top);
    canvas->LineTo(rect.Right - 1, rect.Bottom - 1);
    canvas->LineTo(rect.Left, rect.Bottom - 1);
    canvas->LineTo(rect.Left, rect.Top);
}

void TfrmPalette::pbImageMouseDown(vcl::TObject*, vcl::TMouseButton button, vcl::TShiftState, int32_t x,
                                   int32_t y) {
    // Clicks in the box outside the bitmap's own area are ignored.
    if (button != vcl::mbLeft || !FrameBitmap || x < 0 || y < 0 || x >= FrameBitmap->GetWidth() ||
        y >= FrameBitmap->GetHeight())
        return;
    const vcl::TColor color = FrameBitmap->GetCanvas()->GetPixel(x, y);
    // The pixel's colour becomes the selection even when no table entry matches; the index is then
    // -1 and the caller sets the transparency by colour instead.
    SelectedIndex = ColorTable ? ColorTable->FindColorIndex(gif::TGifColor(color)) : -1;
    SelectedColor = color;
    pbImage->Invalidate();
    // With a -1 index the marker stays where it was.
    PlaceMarker(SelectedIndex);
}

// ---- The main window's "Select Color..." ----------------------------------------------------------------

namespace {

// Makes the frame's colour the transparent one: by index when the table has it, else by colour, which the
// frame's table finds or takes in. A table without room for the colour raises, and the frame stays as it
// was. Only the transparency changes: the disposal stays, so the frames drawn after it keep what they show.
// Returns whether anything changed.
bool SetFrameTransparentColor(gif::TGifGraphicControlExtension* gce, int32_t index, vcl::TColor color) {
    // Without an index the colour is first looked up in the frame's effective table, e.g. index -1
    // with the colour at entry 5 goes on as index 5; only a colour not found is set by value.
    if (index < 0) {
        gif::TGifColorMap* map = gce->GetFrame() ? gce->GetFrame()->EffectiveColorMap() : nullptr;
        const int32_t found = map ? map->FindColorIndex(gif::TGifColor(color)) : -1;
        if (found < 0) {
            gce->SetTransparentColorValue(gif::TGifColor(color));
            gce->SetTransparentFlag(true);
            return true;
        }
        index = found;
    }
    // Already transparent at this very index: reports no change, so the caller does not mark the
    // document modified.
    if (gce->GetTransparentIndex() == index && gce->GetTransparentFlag())
        return false;
    gce->SetTransparentIndex(index);
    gce->SetTransparentFlag(true);
    return true;
}

} // namespace

void TfrmGifMain::btnSelectTransColorClick(vcl::TObject*) {
    // Only the first selected row counts.
    const std::vector<int32_t> rows = SelectedRows();
    if (rows.empty())
        return;
    const int32_t first = rows.front();
    // Row 0 stands for the whole animation; another row for its own frame.
    const bool animation = first == 0;
    // A row past the last frame does nothing; for row 0 the dialog shows frame 0.
    if (first >= GetDocument()->FrameCount())
        return;
    // Playback is stopped for the modal dialog and restarted in the cleanup below only if it was
    // running before.
    const bool wasPlaying = GetPlaying();
    if (wasPlaying)
        StopPreview(true);
    // The hourglass lasts only while the form is being built.
    auto* form = [this] {
        THourglass hourglass;
        return new TfrmPalette(this);
    }();
    vcl::TryFinally(
        [&] {
            form->Document = GetDocument();
            form->FrameIndex = first;
            // For the animation the dialog starts from the swatch's stored index and colour; for a
            // single frame it starts from index 0 unless that frame is already transparent.
            if (animation) {
                form->SelectedIndex = int32_t(shpTransColor->GetTag());
                form->SelectedColor = shpTransColor->GetBrush()->GetColor();
            }
            if (form->ShowModal() != vcl::mrOk)
                return;
            const vcl::TColor color = form->SelectedColor;
            int32_t index = form->SelectedIndex;
            if (animation) {
                GetDocument()->GetHeader()->SetBackgroundByColor(gif::TGifColor(color));
                vcl::TListItems* items = lvFiles->GetItems();
                for (int32_t i = 0; i < GetDocument()->FrameCount(); ++i) {
                    // A row with a non-zero flag had its own colour picked earlier and is skipped;
                    // frames beyond the list's rows are treated as unflagged.
                    if (i < items->Count() && RowFlag(items->GetItem(i)) != 0)
                        continue;
                    try {
                        gif::TGifGraphicControlExtension* gce = GetDocument()->Frame(i)->GetControlExtension();
                        if (!gce)
                            continue;
                        gce->SetTransparentColorValue(gif::TGifColor(color));
                        gce->SetTransparentFlag(true);
                        SetModified(true);
                        // When the pick had no table index, the swatch takes the index frame 0 now
                        // uses.
                        if (index < 0 && i == 0)
                            index = gce->GetTransparentIndex();
                    } catch (const std::exception&) {
                        // A frame whose table has no room for the colour keeps what it had.
                    }
                }
            } else {
                gif::TGifFrame* frame = GetDocument()->Frame(first);
                try {
                    gif::TGifGraphicControlExtension* gce = FrameControlExtension(frame);
                    if (SetFrameTransparentColor(gce, index, color))
                        SetModified(true);
                    index = gce->GetTransparentIndex();
                } catch (const std::exception&) {
                    // No room for the colour in the frame's table: the frame keeps what it had.
                }
                // The row is flagged even when the change threw, so later animation-wide picks
                // leave this frame alone.
                SetRowFlag(lvFiles->GetItems()->GetItem(first), 1);
            }
            // The swatch never keeps "not in the table": it holds the index the frames now use.
            shpTransColor->GetBrush()->SetColor(color);
            shpTransColor->SetTag(std::max(index, 0));
        },
        [&] {
            // Runs after OK, Cancel or a throw: the form is freed and the check box and both
            // previews are brought back in line with the document.
            form->Free();
            // SettingTransparency is true only while the check box is set from the document here.
            SettingTransparency = true;
            chkAnimationTrans->SetChecked(GetDocument()->GetTransparent());
            SettingTransparency = false;
            RefreshStillFrame();
            RefreshPreviewWindow();
            if (wasPlaying)
                PlayPreview();
        });
}

void RegisterPaletteFormClass() {
    using F = TfrmPalette;
    // Binds the layout's component and handler names to the members; RegisterClass then makes the
    // class findable under its name.
    vcl::DefineFormClass<F, vcl::TForm>()
        .Field("pbPalette", &F::pbPalette)
        .Field("shpPicker", &F::shpPicker)
        .Field("lblCaption", &F::lblCaption)
        .Field("sbPreview", &F::sbPreview)
        .Field("pbImage", &F::pbImage)
        .Field("bevTop", &F::bevTop)
        .Field("bevBottom", &F::bevBottom)
        .Field("shpSpacer", &F::shpSpacer)
        .Field("btnOK", &F::btnOK)
        .Field("btnCancel", &F::btnCancel)
        .Method("FormShow", &F::FormShow)
        .Method("pbPalettePaint", &F::pbPalettePaint)
        .Method("pbPaletteMouseMove", &F::pbPaletteMouseMove)
        .Method("pbPaletteMouseDown", &F::pbPaletteMouseDown)
        .Method("pbImagePaint", &F::pbImagePaint)
        .Method("pbImageMouseDown", &F::pbImageMouseDown);
    vcl::RegisterClass<F>("TfrmPalette");
}

} // namespace app
