// The main window's start-up, commands and form events: creation from the layout, the dispatcher, the
// enabling rules, the title and status bar, New, Open, Save, Save As, Exit, Help, About, Support and files
// dropped on the window.
#include "app/GifMainForm.h"

#include "app/AboutForm.h"
#include "app/ExporterForm.h"
#include "app/FrameSizeForm.h"
#include "app/HtmlCodeForm.h"
#include "app/NewGifWizard.h"
#include "app/OptimizeWizard.h"
#include "app/PaletteForm.h"
#include "app/PalettePromptForm.h"
#include "app/PreviewForm.h"
#include "app/ProgressForm.h"
#include "app/SwfHtmlForm.h"
#include "bars/xbBar.h"
#include "bars/xbBarPopupMenu.h"
#include "controls/FcButton.h"
#include "controls/FcComboBox.h"
#include "controls/FcCommon.h"
#include "controls/FcListView.h"
#include "controls/FcPageControl.h"
#include "controls/FcPanel.h"
#include "controls/FcRadioCheck.h"
#include "controls/FcSpinEdit.h"
#include "customize/xbBarCustStartup.h"
#include "dragdrop/DragDrop.h"
#include "dragdrop/DragDropFile.h"
#include "gif/GifDocument.h"
#include "imaging/core/ImageKit.h"
#include "imaging/core/ImageKitView.h"
#include "lookandfeel/lkStartup.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/CommonDialogs.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Picture.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/user/User.h"

#include <exception>
#include <utility>

namespace resources {
// Generated at build time from the layout files under resources/forms.
void RegisterProgramForms();
} // namespace resources

namespace app {

const char* const EditorTitle = "Quorvane Loomwick Version 7.5";
const char* const SupportAddress = "https://www.example.com/loomwick/support";

TfrmGifMain* frmGifMain = nullptr;

namespace {

constexpr const char* UntitledSuffix = " - [UNTITLED]";

// ---- The command table ------------------------------------------------------------------------------------

constexpr uint16_t Ctrl(char key) { return uint16_t(vcl::scCtrl | uint16_t(key)); }

// The enabling rules that several commands share.
bool WithDocument(const TCommandState& s) { return s.HasDocument; }
bool WithDocumentAndSelection(const TCommandState& s) { return s.HasDocument && s.Selected > 0; }
bool WhilePlaying(const TCommandState& s) { return s.Playing && s.HasDocument; }
bool OneSelected(const TCommandState& s) { return s.Selected == 1 && s.Rows > 0; }

using F = TfrmGifMain;
using S = TCommandState;

const TEditorCommandRow Commands[] = {
    // File
    {ecNew, &F::miNew, Ctrl('N'), [](F& f) { f.NewDocument(); }, nullptr},
    {ecOpen, &F::miOpen, Ctrl('O'), [](F& f) { f.OpenDocument(); }, nullptr},
    {ecExit, &F::miExit, 0, [](F& f) { f.Close(); }, nullptr},
    {ecSave, &F::miSave, Ctrl('S'), [](F& f) { f.SaveDocument(); }, WithDocument},
    {ecSaveAs, &F::miSaveAs, 0, [](F& f) { f.SaveDocumentAs(); }, WithDocument},
    {ecSaveAsFlash, &F::miSaveAsFlash, 0, [](F& f) { f.ExportToFlash(); }, WithDocument},
    {ecImportAvi, &F::miImportAVI, 0, [](F& f) { f.ImportAvi(); }, nullptr},
    {ecExportImages, &F::miExportImages, 0, [](F& f) { f.ShowExporter(); }, WithDocument},
    // Edit: the frames. Del typed in a text field never reaches Remove: the bars leave the keys that edit
    // text to the field.
    {ecFrameInsert, &F::miFrameInsert, Ctrl('I'), [](F& f) { f.InsertFrames(); },
     [](const S& s) { return s.Rows == 0 || s.AnySelected; }},
    {ecFrameRemove, &F::miFrameRemove, uint16_t(win::VK_DELETE), [](F& f) { f.RemoveFrames(); },
     [](const S& s) { return s.AnySelected; }},
    {ecSelectAll, &F::miSelectAll, Ctrl('A'), [](F& f) { f.SelectAllFrames(); }, nullptr},
    {ecFrameUp, &F::miFrameUp, Ctrl('U'), [](F& f) { f.MoveSelectedFrame(false); },
     [](const S& s) { return OneSelected(s) && !s.FirstRowSelected; }},
    {ecFrameDown, &F::miFrameDown, Ctrl('D'), [](F& f) { f.MoveSelectedFrame(true); },
     [](const S& s) { return OneSelected(s) && !s.LastRowSelected; }},
    // View
    {ecTogglePreviewWindow, &F::miViewPreviewWindow, 0, [](F& f) { f.TogglePreviewWindow(); }, nullptr},
    {ecPlay, &F::miPlay, Ctrl('P'), [](F& f) { f.PlayPreview(); },
     [](const S& s) { return !s.Playing && s.HasDocument && s.Rows > 1; }},
    {ecPause, &F::miPause, Ctrl('X'), [](F& f) { f.StopPreview(true); }, WhilePlaying},
    {ecRewind, &F::miRewind, 0, [](F& f) { f.GotoFirstFrame(); }, WhilePlaying},
    // Tools. The two defaults edit the stored answers only.
    {ecPaletteDefaults, &F::miPalDefaults, 0,
     [](F&) {
         int32_t type = 0, dither = 0, colors = 0;
         ShowPalettePrompt(type, dither, colors);
     },
     nullptr},
    {ecFrameSizeDefaults, &F::miFrameSizeDialog, 0,
     [](F&) {
         bool trim = false;
         AskFrameSizeAction(trim, true);
     },
     nullptr},
    {ecHtmlCode, &F::miHTMLCode, 0,
     [](F& f) {
         ShowHtmlCode(vcl::ExtractFileName(f.FileName), f.GetDocument()->GetWidth(), f.GetDocument()->GetHeight());
     },
     WithDocumentAndSelection},
    {ecOptimize, &F::miOptimize, 0, [](F& f) { f.ShowOptimizeWizard(); }, WithDocumentAndSelection},
    // Help
    {ecHelpContents, &F::miHelpContents, uint16_t(win::VK_F1), [](F& f) { f.ShowHelp(); }, nullptr},
    {ecAbout, &F::miAbout, 0, [](F&) { ShowAboutBox(); }, nullptr},
    {ecSupport, &F::miSupport, 0, [](F& f) { f.ShowSupport(); }, nullptr},
};

void Enable(bars::TxbBarItem* item, bool value) {
    if (item)
        item->SetEnabled(value);
}

void Enable(vcl::TControl* control, bool value) {
    if (control)
        control->SetEnabled(value);
}

int EditorStarts = 0;

// check-conventions: allow(function-length) a class registration: one row a field or handler of the main window
void RegisterEditorClasses() {
    static bool done = false;
    if (done)
        return;
    done = true;
    using F = TfrmGifMain;
    vcl::DefineFormClass<TfrmGifMain, vcl::TForm>()
        .Field("xbBarManager1", &F::xbBarManager1)
        .Field("miNew", &F::miNew)
        .Field("miOpen", &F::miOpen)
        .Field("miExit", &F::miExit)
        .Field("miSave", &F::miSave)
        .Field("miSaveAs", &F::miSaveAs)
        .Field("miSaveAsFlash", &F::miSaveAsFlash)
        .Field("miImportAVI", &F::miImportAVI)
        .Field("miExportImages", &F::miExportImages)
        .Field("miFrameInsert", &F::miFrameInsert)
        .Field("miFrameRemove", &F::miFrameRemove)
        .Field("miSelectAll", &F::miSelectAll)
        .Field("miFrameUp", &F::miFrameUp)
        .Field("miFrameDown", &F::miFrameDown)
        .Field("miViewPreviewWindow", &F::miViewPreviewWindow)
        .Field("miPlay", &F::miPlay)
        .Field("miPause", &F::miPause)
        .Field("miRewind", &F::miRewind)
        .Field("miPalDefaults", &F::miPalDefaults)
        .Field("miFrameSizeDialog", &F::miFrameSizeDialog)
        .Field("miHTMLCode", &F::miHTMLCode)
        .Field("miOptimize", &F::miOptimize)
        .Field("miHelpContents", &F::miHelpContents)
        .Field("miAbout", &F::miAbout)
        .Field("miSupport", &F::miSupport)
        .Field("siFile", &F::siFile)
        .Field("siEdit", &F::siEdit)
        .Field("siView", &F::siView)
        .Field("siTools", &F::siTools)
        .Field("siHelp", &F::siHelp)
        .Field("siSaveDrop", &F::siSaveDrop)
        .Field("pumFrames", &F::pumFrames)
        .Field("lvFiles", &F::lvFiles)
        .Field("pnlRight", &F::pnlRight)
        .Field("pnlProperties", &F::pnlProperties)
        .Field("grpAnimation", &F::grpAnimation)
        .Field("grpFrame", &F::grpFrame)
        .Field("optLoopForever", &F::optLoopForever)
        .Field("optLoopSpecified", &F::optLoopSpecified)
        .Field("spinPlayTimes", &F::spinPlayTimes)
        .Field("lblPlayTimes", &F::lblPlayTimes)
        .Field("chkAnimationTrans", &F::chkAnimationTrans)
        .Field("lblTransparent", &F::lblTransparent)
        .Field("shpTransColor", &F::shpTransColor)
        .Field("btnSelectTransColor", &F::btnSelectTransColor)
        .Field("lblDelay1", &F::lblDelay1)
        .Field("lblDelay2", &F::lblDelay2)
        .Field("lblDisposal", &F::lblDisposal)
        .Field("spinDelay", &F::spinDelay)
        .Field("cboDisposal", &F::cboDisposal)
        .Field("pcPreview", &F::pcPreview)
        .Field("tsPreview", &F::tsPreview)
        .Field("imgPreview", &F::imgPreview)
        .Field("ImageGIF", &F::ImageGIF)
        .Field("StatusBar", &F::StatusBar)
        .Field("prgBar", &F::prgBar)
        .Field("ImageKit1", &F::ImageKit1)
        .Field("dlgOpen2", &F::dlgOpen2)
        .Field("dlgSave", &F::dlgSave)
        .Field("dlgOpenAVI", &F::dlgOpenAVI)
        .Field("dftFiles", &F::dftFiles)
        .Field("timerDelayedFileOpen", &F::timerDelayedFileOpen)
        .Method("MenuItemClick", &F::MenuItemClick)
        .Method("FormCreate", &F::FormCreate)
        .Method("FormShow", &F::FormShow)
        .Method("FormActivate", &F::FormActivate)
        .Method("FormCloseQuery", &F::FormCloseQuery)
        .Method("FormClose", &F::FormClose)
        .Method("FormDestroy", &F::FormDestroy)
        .Method("dftFilesDrop", &F::dftFilesDrop)
        .Method("timerDelayedFileOpenTimer", &F::timerDelayedFileOpenTimer)
        .Method("lvFilesSelectItem", &F::lvFilesSelectItem)
        .Method("lvFilesDblClick", &F::lvFilesDblClick)
        .Method("lvFilesMouseDown", &F::lvFilesMouseDown)
        .Method("spinDelayChange", &F::spinDelayChange)
        .Method("spinDelayExit", &F::spinDelayExit)
        .Method("cboDisposalChange", &F::cboDisposalChange)
        .Method("optLoopForeverClick", &F::optLoopForeverClick)
        .Method("spinPlayTimesChange", &F::spinPlayTimesChange)
        .Method("spinPlayTimesExit", &F::spinPlayTimesExit)
        .Method("btnSelectTransColorClick", &F::btnSelectTransColorClick)
        .Method("chkAnimationTransClick", &F::chkAnimationTransClick);
    vcl::RegisterClass<TfrmGifMain>("TfrmGifMain");
    RegisterAboutFormClass();
    RegisterPreviewFormClass();
    RegisterSwfHtmlFormClass();
    RegisterExporterFormClass();
    RegisterPalettePromptFormClass();
    RegisterFrameSizeFormClass();
    RegisterPaletteFormClass();
    RegisterProgressFormClass();
    RegisterHtmlCodeFormClass();
    RegisterOptimizeWizardClass();
    RegisterNewGifWizardClass();
}

} // namespace

std::span<const TEditorCommandRow> EditorCommands() { return Commands; }

// ---- Start-up ---------------------------------------------------------------------------------------------

void InitializeEditor() {
    if (EditorStarts++ > 0)
        return;
    gif::InitializeGifModule();
    dragdrop::InitializeDragDrop();
    lookandfeel::InitializeLookAndFeel();
    customize::InitializeCustomizing();
    imaging::RegisterImagingClasses();
    controls::InitializeControls();
    controls::RegisterControlClasses();
    resources::RegisterProgramForms();
    RegisterEditorClasses();
}

void FinalizeEditor() {
    if (EditorStarts == 0 || --EditorStarts > 0)
        return;
    controls::FinalizeControls();
    customize::FinalizeCustomizing();
    lookandfeel::FinalizeLookAndFeel();
    dragdrop::FinalizeDragDrop();
}

// ---- Creation ---------------------------------------------------------------------------------------------

TfrmGifMain::TfrmGifMain(vcl::TComponent* owner) : vcl::TForm(owner) {
    frmGifMain = this;
    InitInheritedComponent(typeid(TfrmGifMain));
}

TfrmGifMain::~TfrmGifMain() {
    ReleasePreviewWindow();
    SetRoutineImageKit(nullptr);
    SetTransparentColorSource(nullptr);
    SetPaletteSettingsPrompt(nullptr);
    if (FDocument)
        FDocument->StopAllPainters();
    if (ImageGIF)
        ImageGIF->GetPicture()->SetGraphic(nullptr);
    if (frmGifMain == this)
        frmGifMain = nullptr;
}

void TfrmGifMain::FormCreate(vcl::TObject*) {
    gif::DefaultPaintOptions.Include(gif::gpoPaintOnTarget);
    vcl::Application->SetTitle(EditorTitle);
    SetCaption(std::string(EditorTitle) + UntitledSuffix);
    FScratch = std::make_unique<gif::TGifDocument>();
    FDocument = std::make_unique<gif::TGifDocument>();
    Scratch = FScratch.get();
    FDocument->OnBeforeFrame = [this](vcl::TObject* sender) { DocumentBeforeFrame(sender); };
    FDocument->OnPlayEnd = [this](vcl::TObject* sender) { DocumentPlayEnd(sender); };
    imgPreview->SetAlign(vcl::alClient);
    ImageGIF->SetAlign(vcl::alClient);
    ClearFrameRows();
    ImageFolder = StartImageFolder();
    pnlProperties->SetBevelOuter(vcl::bvNone);
    pnlProperties->SetBevelInner(vcl::bvNone);
    // The items take their commands' numbers and shortcuts from the table.
    for (const TEditorCommandRow& row : Commands)
        if (bars::TxbBarButton* item = this->*row.Item) {
            item->SetTag(row.Command);
            item->SetShortCut(row.ShortCut);
        }
    SetRoutineImageKit(ImageKit1);
    // New frames of more than 16 colours ask how their colours are reduced.
    SetPaletteSettingsPrompt(ShowPalettePrompt);
    // A document normalised for display takes the swatch's colour as its background.
    SetTransparentColorSource([this] { return gif::TGifColor(shpTransColor->GetBrush()->GetColor()); });
    if (miExportImages)
        miExportImages->SetVisible(bars::ivNever);
    // While the window is up, a settings save that finds the store's lock held by another program keeps the
    // changes pending instead of freezing the window; they are saved at the close.
    vcl::TRegistry::SetWaitWhenBusy(false);
}

void TfrmGifMain::FormShow(vcl::TObject*) {
    // The first time, before the window is shown: it goes where its first activation puts it, so that the
    // desktop first shows it there and at that size, not at its layout's place and size and then moved (a
    // window manager that places a new window itself would have placed that one). The activation, which
    // follows at once, finds it there already.
    if (!std::exchange(FPlacedBeforeShow, true))
        PutInPlace();
    UpdateCommandStates();
    dftFiles->SetTarget(this);
}

void TfrmGifMain::FormActivate(vcl::TObject*) {
    // Once: the window comes back where it was closed, or in the middle of the work area the first time.
    // Later activations (switching back from another program) leave it where the user put it.
    if (FPlacementRestored)
        return;
    FPlacementRestored = true;
    PutInPlace();
}

void TfrmGifMain::PutInPlace() {
    if (!RestoreFormPlacement(this, GetName(), true, false))
        CenterFormOnWorkArea(this);
}

void TfrmGifMain::FormCloseQuery(vcl::TObject*, bool& canClose) { canClose = ConfirmSaveChanges(); }

void TfrmGifMain::FormClose(vcl::TObject*, vcl::TCloseAction&) {
    StopPreview(true);
    ReleasePreviewWindow();
    imgPreview->GetPicture()->SetGraphic(nullptr);
    // The window goes first: the saves may wait for another program that holds a settings file's lock.
    // Settings that cannot be saved are named, with the reason, rather than dropped without a word.
    std::string unsaved;
    const std::string placement = SaveFormPlacement(this, GetName(), true);
    if (!placement.empty())
        unsaved += "The window's place: " + placement + "\r\n\r\n";
    vcl::TRegistry::SetWaitWhenBusy(true);
    unsaved += vcl::TRegistry::SavePendingChanges();
    if (!unsaved.empty())
        vcl::MessageBox(nullptr, "Some settings were not saved.\r\n\r\n" + vcl::TrimRight(unsaved),
                        "Settings Not Saved", vcl::MB_OK | vcl::MB_ICONWARNING);
}

void TfrmGifMain::FormDestroy(vcl::TObject*) {
    vcl::TRegistry::SetWaitWhenBusy(true);
}

// ---- Commands ---------------------------------------------------------------------------------------------

void TfrmGifMain::MenuItemClick(vcl::TObject* sender) {
    if (auto* component = dynamic_cast<vcl::TComponent*>(sender))
        DispatchCommand(component->GetTag());
}

void TfrmGifMain::DispatchCommand(intptr_t tag) {
    for (const TEditorCommandRow& row : Commands)
        if (row.Command == tag) {
            row.Run(*this);
            break;
        }
    UpdateCommandStates();
    RefreshPreviewWindow();
}

void TfrmGifMain::UpdateCommandStates() {
    if (!lvFiles)
        return;
    const TCommandState state = CommandState();
    for (const TEditorCommandRow& row : Commands)
        if (row.EnabledWhen)
            Enable(this->*row.Item, row.EnabledWhen(state));
    UpdateControlStates(state);
}

TCommandState TfrmGifMain::CommandState() const {
    TCommandState state;
    state.HasDocument = FHasDocument;
    state.Playing = FPlaying;
    vcl::TListItems* items = lvFiles->GetItems();
    state.Rows = items->Count();
    state.Selected = lvFiles->GetSelCount();
    state.AnySelected = lvFiles->GetSelected() != nullptr;
    state.FirstRowSelected = state.Rows > 0 && items->GetItem(0)->GetSelected();
    state.LastRowSelected = state.Rows > 0 && items->GetItem(state.Rows - 1)->GetSelected();
    return state;
}

void TfrmGifMain::UpdateControlStates(const TCommandState& state) {
    Enable(pnlProperties, state.HasDocument);
    Enable(pcPreview, state.HasDocument);
    Enable(tsPreview, state.HasDocument);
    for (vcl::TControl* control : std::initializer_list<vcl::TControl*>{lblDelay1, lblDelay2, spinDelay, lblDisposal,
                                                                          cboDisposal})
        Enable(control, state.Selected > 0);
    // The property panel gives its controls back their states when it is enabled again: the controls that
    // follow the loop and transparency boxes are set after it.
    const bool specified = optLoopSpecified->GetChecked();
    Enable(lblPlayTimes, specified);
    Enable(spinPlayTimes, specified);
    const bool transparent = chkAnimationTrans->GetChecked();
    for (vcl::TControl* control : std::initializer_list<vcl::TControl*>{lblTransparent, shpTransColor,
                                                                          btnSelectTransColor})
        Enable(control, transparent);
}

void TfrmGifMain::SetHasDocument(bool value) {
    if (vcl::SetIfChanged(FHasDocument, value))
        UpdateCommandStates();
}

void TfrmGifMain::SetPlaying(bool value) {
    if (vcl::SetIfChanged(FPlaying, value))
        UpdateCommandStates();
}

void TfrmGifMain::SetModified(bool value) { FModified = value; }

void TfrmGifMain::UpdateTitle() {
    SetCaption(std::string(EditorTitle) + (FileName.empty() ? std::string(UntitledSuffix) : " - " + FileName));
}

void TfrmGifMain::SetStatusText(const std::string& text, int32_t panel) {
    if (!StatusBar || panel < 0 || panel >= StatusBar->GetPanels()->Count())
        return;
    StatusBar->GetPanels()->GetItem(panel)->SetText(text);
    StatusBar->Repaint();
}

bool TfrmGifMain::ConfirmSaveChanges() {
    if (!FModified)
        return true;
    const std::string name =
        FileName.empty() ? std::string("the UNTITLED Image") : vcl::ExtractFileName(FileName);
    switch (vcl::MessageBox(GetHandle(), "Would you like to save the changes to " + name + " ?", "Confirm",
                            vcl::MB_YESNOCANCEL | vcl::MB_ICONQUESTION)) {
    case vcl::IDYES:
        return SaveDocument();
    case vcl::IDNO:
        return true;
    default:
        return false;
    }
}

bool TfrmGifMain::NewDocument() {
    if (!ConfirmSaveChanges())
        return false;
    RunNewWizard();
    return true;
}

void TfrmGifMain::ClearDocument() {
    StopPreview(true);
    SetCaption(std::string(EditorTitle) + UntitledSuffix);
    FileName.clear();
    SetModified(false);
    FDocument->Assign(nullptr);
    imgPreview->GetPicture()->SetGraphic(nullptr);
    ImageGIF->GetPicture()->SetGraphic(nullptr);
    ClearFrameRows();
    chkAnimationTrans->SetChecked(false);
}

bool TfrmGifMain::OpenDocument() {
    if (!ConfirmSaveChanges())
        return false;
    dlgOpen2->SetOptions(
        vcl::TOpenOptions{vcl::ofHideReadOnly, vcl::ofPathMustExist, vcl::ofFileMustExist, vcl::ofEnableSizing});
    dlgOpen2->SetInitialDir(ImageFolder);
    const vcl::TGraphicClass gifClass = vcl::GraphicClass<gif::TGifDocument>();
    dlgOpen2->SetFilter(vcl::TPicture::GraphicFilter(&gifClass));
    if (!dlgOpen2->Execute())
        return false;
    const std::string file = dlgOpen2->GetFileName();
    ImageFolder = vcl::ExtractFilePath(file);
    return OpenGifFile(file);
}

bool TfrmGifMain::OpenGifFile(const std::string& file) {
    if (!vcl::FileExists(file)) {
        vcl::MessageBox(GetHandle(), "The following file could not be found:\r\n\r\n" + file, "File Not Found",
                        vcl::MB_OK | vcl::MB_ICONERROR);
        return false;
    }
    // A file that cannot be read is said to be so once, with the reason, and not called corrupt after.
    if (!GifFileReadable(file))
        return false;
    if (FPlaying)
        StopPreview(true);
    // A file that does not read is refused with the one message that names it and says why.
    if (!ReadGifFile(FDocument.get(), file))
        return false;
    SetHasDocument(true);
    FileName = file;
    SetModified(false);
    UpdateTitle();
    ShowLoopCount();
    // The box shows whether any frame is transparent; opening changes no frame.
    FDocument->SetTransparent(FDocument->AnyFrameTransparent());
    {
        vcl::TSetForScope setting(SettingTransparency, true);
        chkAnimationTrans->SetChecked(FDocument->GetTransparent());
    }
    FillFrameRows();
    SelectFrameRow(0);
    // The keyboard goes to the frames, on the first row (the row the arrows start from): Down shows frame 2.
    // A window that cannot take the focus now (the main window disabled under a progress window) gives it
    // to the list when it is active again.
    if (lvFiles->CanFocus())
        lvFiles->SetFocus();
    else
        SetActiveControl(lvFiles);
    return true;
}

bool TfrmGifMain::SaveDocument() {
    if (FPlaying)
        StopPreview(true);
    return FileName.empty() ? SaveDocumentAs() : WriteDocument();
}

bool TfrmGifMain::SaveDocumentAs() {
    if (FPlaying)
        StopPreview(true);
    dlgSave->SetFilter("Gif Files (*.gif)|*.gif");
    dlgSave->SetFileName(FileName);
    // A name of another format is refused before the question whether to replace a file of that name.
    const std::string file = AskSaveFileName(dlgSave, GetHandle(), ".gif", "the editor saves GIF files only");
    if (file.empty())
        return false;
    if (!WriteDocumentTo(file))
        return false;
    FileName = file;
    UpdateTitle();
    return true;
}

bool TfrmGifMain::WriteDocument() { return WriteDocumentTo(FileName); }

bool TfrmGifMain::WriteDocumentTo(const std::string& file) {
    if (!SaveGifFile(FDocument.get(), file, true, true))
        return false;
    SetModified(false);
    UpdateTitle();
    SelectFrameRow(0);
    return true;
}

void TfrmGifMain::ShowHelp() { ShellOpen(ProgramFolder() + "loomwick.chm", GetHandle()); }

void TfrmGifMain::ShowSupport() { ShellOpen(SupportAddress, GetHandle()); }

// ---- Dropped files ----------------------------------------------------------------------------------------

namespace {

// Why a dropped file or folder was not opened.
std::string RefusedDropText(const std::string& name) {
    if (vcl::DirectoryExists(name))
        return vcl::ExtractFileName(name) + " was not opened: it is a folder. Only GIF files open when dropped here.";
    return vcl::ExtractFileName(name) +
           " was not opened: only GIF files open when dropped here. Insert Frame adds pictures of other formats "
           "to the animation.";
}

// What a drop of several files tells once the one it took is open: the others, by name (the first ten).
std::string UnopenedDropsText(const std::string& opened, const std::vector<std::string>& others) {
    constexpr size_t named = 10;
    std::string text = vcl::ExtractFileName(opened) +
                       " was opened. The editor holds one animation at a time; the other files dropped were not "
                       "opened:\r\n";
    for (size_t i = 0; i < others.size() && i < named; ++i)
        text += "\r\n" + vcl::ExtractFileName(others[i]);
    if (others.size() > named)
        text += "\r\n... and " + std::to_string(others.size() - named) + " more";
    return text;
}

} // namespace

void TfrmGifMain::dftFilesDrop(vcl::TObject*, vcl::TShiftState, vcl::TPoint, int32_t& effect) {
    vcl::TStrings* names = dftFiles->GetFileNames();
    DroppedFile.clear();
    RefusedDrop.clear();
    UnopenedDrops.clear();
    for (int32_t i = 0; i < names->Count(); ++i) {
        const std::string name = names->Get(i);
        if (vcl::LowerCase(vcl::ExtractFileExt(name)) != ".gif")
            continue;
        // A folder named like a GIF file is no file to open: it is named to the user if nothing else opens.
        if (vcl::DirectoryExists(name)) {
            if (RefusedDrop.empty())
                RefusedDrop = name;
            continue;
        }
        DroppedFile = name;
        RefusedDrop.clear();
        for (int32_t j = 0; j < names->Count(); ++j)
            if (j != i)
                UnopenedDrops.push_back(names->Get(j));
        timerDelayedFileOpen->SetEnabled(true);
        return;
    }
    // Nothing was taken: the drag source hears that no copy was made.
    effect = int32_t(win::DROPEFFECT_NONE);
    // A drop of other files alone is answered too (once the drop is over), never ignored in silence.
    if (RefusedDrop.empty() && names->Count() > 0)
        RefusedDrop = names->Get(0);
    if (!RefusedDrop.empty())
        timerDelayedFileOpen->SetEnabled(true);
}

void TfrmGifMain::timerDelayedFileOpenTimer(vcl::TObject*) {
    timerDelayedFileOpen->SetEnabled(false);
    if (DroppedFile.empty()) {
        if (!RefusedDrop.empty())
            vcl::MessageBox(GetHandle(), RefusedDropText(RefusedDrop), "Not a GIF File",
                            vcl::MB_OK | vcl::MB_ICONWARNING);
        RefusedDrop.clear();
        return;
    }
    if (!ConfirmSaveChanges())
        return;
    const bool opened = OpenGifFile(DroppedFile);
    UpdateCommandStates();
    // Several files dropped: the one opened and the others, which are not, are named.
    if (opened && !UnopenedDrops.empty())
        vcl::MessageBox(GetHandle(), UnopenedDropsText(DroppedFile, UnopenedDrops), "Files Not Opened",
                        vcl::MB_OK | vcl::MB_ICONINFORMATION);
    UnopenedDrops.clear();
}

} // namespace app
