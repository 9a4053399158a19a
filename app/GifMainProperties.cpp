// The main window's property panel: what selecting a row shows, and the handlers that change the selected
// frames' delay and disposal, the loop count and the transparency of every frame. Each change stops a
// playing preview first and plays it again afterwards.
#include "app/GifMainForm.h"

#include "controls/FcButton.h"
#include "controls/FcComboBox.h"
#include "controls/FcListView.h"
#include "controls/FcPageControl.h"
#include "controls/FcRadioCheck.h"
#include "controls/FcSpinEdit.h"
#include "gif/GifDocument.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Picture.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/SysUtils.h"

#include <cmath>
#include <exception>
#include <memory>
#include <vector>

namespace app {

template <typename F> void TfrmGifMain::WithPreviewStopped(F change) {
    const bool wasPlaying = GetPlaying();
    if (wasPlaying)
        StopPreview(true);
    change();
    RefreshPreviewWindow();
    if (wasPlaying)
        PlayPreview();
}

std::vector<int32_t> TfrmGifMain::SelectedRows() const {
    std::vector<int32_t> rows;
    vcl::TListItems* items = lvFiles->GetItems();
    for (int32_t i = 0; i < items->Count(); ++i)
        if (items->GetItem(i)->GetSelected())
            rows.push_back(i);
    return rows;
}

void TfrmGifMain::ShowFrameControls(gif::TGifFrame* frame) {
    // What the frame's control extensions say (the last one decides); a frame without one plays with no
    // delay, no disposal and no transparent colour, and is shown so without being changed.
    double delay = 0;
    int32_t disposal = 0;
    vcl::TColor color = vcl::clNone;
    int32_t index = 0;
    if (frame) {
        gif::TGifExtensionList* list = frame->GetExtensionList();
        for (int32_t i = 0; i < list->ItemCount(); ++i) {
            auto* gce = dynamic_cast<gif::TGifGraphicControlExtension*>(list->ExtensionAt(i));
            if (!gce)
                continue;
            delay = gce->GetDelayTime() / 100.0;
            if (gce->GetDisposalMethod() <= 3)
                disposal = gce->GetDisposalMethod();
            color = vcl::TColor(gce->GetTransparentColorValue());
            index = gce->GetTransparentIndex();
        }
    }
    {
        vcl::TSetForScope setting(SettingDelay, true);
        spinDelay->SetValue(delay);
    }
    {
        vcl::TSetForScope setting(SettingDisposal, true);
        cboDisposal->SetItemIndex(disposal);
    }
    shpTransColor->GetBrush()->SetColor(color);
    shpTransColor->SetTag(index);
}

void TfrmGifMain::ShowSelectedFrameControls() {
    const std::vector<int32_t> rows = SelectedRows();
    if (!rows.empty() && rows.front() < GetDocument()->FrameCount())
        ShowFrameControls(GetDocument()->Frame(rows.front()));
}

void TfrmGifMain::ShowStillFrame(gif::TGifFrame* frame) {
    const std::unique_ptr<vcl::TBitmap> still = StillFrameBitmap(frame);
    imgPreview->GetPicture()->Assign(still.get());
}

void TfrmGifMain::RefreshStillFrame() {
    vcl::TListItems* items = lvFiles->GetItems();
    if (FPanelRow >= 0 && FPanelRow < items->Count() && FPanelRow < GetDocument()->FrameCount() &&
        items->GetItem(FPanelRow)->GetSelected())
        ShowStillFrame(GetDocument()->Frame(FPanelRow));
}

void TfrmGifMain::lvFilesSelectItem(vcl::TObject*, vcl::TListItem* item, bool selected) {
    {
        vcl::TSetForScope setting(SettingTransparency, true);
        chkAnimationTrans->SetChecked(GetDocument()->GetTransparent());
    }
    // The panel and the preview follow the selection after every change of it: the row just selected, or
    // after a row was deselected the first row still selected (a click on one of several selected rows only
    // deselects the others). A deselection that leaves the same row and caption shown changes nothing.
    vcl::TListItem* shown = selected && item ? item : lvFiles->GetSelected();
    if (shown) {
        const int32_t row = shown->GetIndex();
        const std::string caption = lvFiles->GetSelCount() < 2 ? "Preview - Frame " + std::to_string(row + 1)
                                                                 : std::string("Preview - Multi-Select");
        if (selected || row != FPanelRow || caption != tsPreview->GetCaption()) {
            StopPreview(true);
            FPanelRow = row;
            tsPreview->SetCaption(caption);
            gif::TGifFrame* frame = row < GetDocument()->FrameCount() ? GetDocument()->Frame(row) : nullptr;
            ShowStillFrame(frame);
            ShowFrameControls(frame);
        }
    }
    UpdateCommandStates();
}

void TfrmGifMain::spinDelayChange(vcl::TObject*) {
    if (SettingDelay)
        return;
    double seconds = 0;
    if (!spinDelay->TryGetValue(seconds))
        return;
    WithPreviewStopped([this, seconds] {
        SetModified(true);
        const uint16_t delay = SecondsToDelay(seconds);
        // A frame read without a control extension gets one that keeps how it is drawn.
        for (int32_t row : SelectedRows())
            if (gif::TGifGraphicControlExtension* gce = FrameControlExtension(GetDocument()->Frame(row)))
                gce->SetDelayTime(delay);
    });
}

void TfrmGifMain::spinDelayExit(vcl::TObject*) {
    double seconds = 0;
    if (!spinDelay->TryGetValue(seconds))
        ShowSelectedFrameControls();
}

void TfrmGifMain::cboDisposalChange(vcl::TObject*) {
    if (SettingDisposal)
        return;
    const int32_t disposal = cboDisposal->GetItemIndex();
    if (disposal < 0 || disposal > 3)
        return;
    WithPreviewStopped([this, disposal] {
        SetModified(true);
        for (int32_t row : SelectedRows())
            if (gif::TGifFrame* frame = GetDocument()->Frame(row))
                SetFrameDisposal(frame, disposal);
    });
}

void TfrmGifMain::ShowLoopCount() {
    const int32_t count = GetLoopCount(GetDocument());
    {
        vcl::TSetForScope setting(FSettingLoop, true);
        // An endless loop shows the box's first count, not the count of the document shown before.
        spinPlayTimes->SetValue(count != 0 ? count : 1);
        if (count != 0)
            optLoopSpecified->SetChecked(true);
        else
            optLoopForever->SetChecked(true);
    }
    const bool specified = optLoopSpecified->GetChecked();
    lblPlayTimes->SetEnabled(specified);
    spinPlayTimes->SetEnabled(specified);
}

void TfrmGifMain::optLoopForeverClick(vcl::TObject*) {
    const bool specified = optLoopSpecified->GetChecked();
    lblPlayTimes->SetEnabled(specified);
    spinPlayTimes->SetEnabled(specified);
    if (FSettingLoop)
        return;
    // A text that is no number changes nothing (leaving the box shows the count again).
    double times = 0;
    if (specified && !spinPlayTimes->TryGetValue(times))
        return;
    // A changed count is an edit of the document like any other: it is saved, or asked about before it is lost.
    WithPreviewStopped([this, specified, times] {
        const int32_t count = specified ? PlayCountFromValue(times) : 0;
        if (count == GetLoopCount(GetDocument()))
            return;
        SetLoopCount(GetDocument(), count);
        SetModified(true);
    });
}

void TfrmGifMain::spinPlayTimesChange(vcl::TObject* sender) { optLoopForeverClick(sender); }

void TfrmGifMain::spinPlayTimesExit(vcl::TObject*) {
    double times = 0;
    if (!spinPlayTimes->TryGetValue(times))
        ShowLoopCount();
}

void TfrmGifMain::chkAnimationTransClick(vcl::TObject*) {
    const bool checked = chkAnimationTrans->GetChecked();
    lblTransparent->SetEnabled(checked);
    shpTransColor->SetEnabled(checked);
    btnSelectTransColor->SetEnabled(checked);
    if (SettingTransparency || !GetHasDocument())
        return;
    WithPreviewStopped([this, checked] {
        for (int32_t i = 0; i < GetDocument()->FrameCount(); ++i) {
            try {
                gif::TGifFrame* frame = GetDocument()->Frame(i);
                // Without a control extension a frame has no transparency to take away; ticked, it gets one
                // that keeps its delay and disposal.
                if (!frame->GetControlExtension() && !checked)
                    continue;
                gif::TGifGraphicControlExtension* gce = FrameControlExtension(frame);
                // Only the transparency changes: a frame drawn over the ones before it keeps its disposal.
                if (gce->GetTransparentFlag() == checked)
                    continue;
                gce->SetTransparentFlag(checked);
                SetModified(true);
            } catch (const std::exception&) {
                // A frame that cannot take the change keeps what it had; the others go on.
            }
        }
        GetDocument()->SetTransparent(checked);
        ShowSelectedFrameControls();
        RefreshStillFrame();
    });
}

} // namespace app
