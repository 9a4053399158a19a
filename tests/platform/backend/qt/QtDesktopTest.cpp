// The desktop's clipboard, drops from other programs and the dialogs' filters, on Qt's offscreen platform.
#include "platform/backend/qt/QtDesktop.h"
#include "dragdrop/DragDropFile.h"
#include "platform/backend/qt/QtScreen.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Forms.h"
#include "platform/win/kernel/Memory.h"
#include "platform/win/ole/Clipboard.h"
#include "platform/win/ole/Ole.h"
#include "platform/win/shell/Shell.h"
#include "platform/win/user/Input.h"
#include "platform/win/user/User.h"

#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QClipboard>
#include <QtGui/QDropEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QWindow>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace win;

namespace {

class QtDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The platform variable is set before QtScreen is constructed, because Qt picks its
        // platform plugin when the application object is created.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // The name is static so its storage outlives SetUp, while the screen keeps the argument
        // vector it was built from.
        static char name[] = "test_backend_qt";
        char* argv[] = {name, nullptr};
        FScreen = std::make_unique<qtbackend::QtScreen>(1, argv);
        ResetInputState();
        // The static initialiser runs on the first SetUp only; later tests reuse its result
        // because the class stays registered across screen resets.
        static bool registered = [] {
            WNDCLASSEX wc;
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = "QtDesktopTestWindow";
            return RegisterClassEx(wc) != 0;
        }();
        ASSERT_TRUE(registered);
    }
    // Windows are destroyed and every queued message is removed before the screen goes, so no
    // window or message carries over into the next test.
    void TearDown() override {
        for (HWND w : FMade)
            if (IsWindow(w))
                DestroyWindow(w);
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        FScreen.reset();
        DesktopClipboardChanged();
        ResetInputState();
    }
    // Each window is recorded for TearDown; the rectangle supplies the left and top corner and the
    // width and height.
    HWND Make(const char* title, TRect r) {
        HWND w = CreateWindowEx(0, "QtDesktopTestWindow", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, r.Left,
                                r.Top, r.Width(), r.Height(), nullptr, nullptr, nullptr, nullptr);
        FMade.push_back(w);
        return w;
    }
    // Returns nullptr when no top-level QWindow has that exact title; tests rely on this to show
    // that a desktop window was never made or has gone.
    static QWindow* Desktop(const char* title) {
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (w->title() == QString::fromUtf8(title))
                return w;
        return nullptr;
    }
    // "(not open)" keeps a failed OpenClipboard apart from an empty string, which means the
    // clipboard was open but held no CF_TEXT.
    static std::string ClipboardText() {
        if (!OpenClipboard(nullptr))
            return "(not open)";
        std::string text;
        if (HANDLE h = GetClipboardData(CF_TEXT)) {
            text = static_cast<const char*>(GlobalLock(h));
            GlobalUnlock(h);
        }
        CloseClipboard();
        return text;
    }
    // Text blocks end in a zero; other blocks are their bytes.
    static void Put(UINT format, const std::string& bytes) {
        // Worked example: "abc" as CF_TEXT copies 4 bytes, taking the terminator from c_str;
        // "GIF89a" under another format copies exactly 6.
        size_t n = bytes.size() + (format == CF_TEXT ? 1 : 0);
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, n);
        std::memcpy(GlobalLock(block), bytes.c_str(), n);
        GlobalUnlock(block);
        // The block is not freed here; it is passed to the clipboard with SetClipboardData.
        SetClipboardData(format, block);
    }

    std::unique_ptr<qtbackend::QtScreen> FScreen;
    std::vector<HWND> FMade;
};

// Records what a drop target hears.
class Target final : public ComObject<IDropTarget> {
public:
    // Masking with DROPEFFECT_COPY narrows a copy-or-move offer to copy, which is why the desktop
    // sees Qt::CopyAction after the enter event.
    HRESULT DragEnter(IDataObject* data, DWORD, TPoint p, DWORD* effect) override {
        Calls.push_back("enter");
        At = p;
        *effect &= DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT DragOver(DWORD, TPoint p, DWORD* effect) override {
        Calls.push_back("over");
        At = p;
        *effect &= DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT DragLeave() override {
        Calls.push_back("leave");
        return S_OK;
    }
    // Decodes the CF_HDROP block into paths; if GetData fails, Files keeps its earlier value.
    HRESULT Drop(IDataObject* data, DWORD, TPoint p, DWORD* effect) override {
        Calls.push_back("drop");
        At = p;
        FORMATETC f{CLIPFORMAT(CF_HDROP), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium;
        if (data->GetData(&f, &medium) == S_OK) {
            std::vector<uint8_t> bytes;
            ReadMediumBytes(medium, &bytes);
            ReleaseStgMedium(&medium);
            Files = ReadHDrop(bytes.data(), bytes.size());
        }
        *effect &= DROPEFFECT_COPY;
        return S_OK;
    }
    std::vector<std::string> Calls;
    std::vector<std::string> Files;
    // Holds screen coordinates: the form's origin at 100,100 plus the local drop point 60,70 gives
    // the 160,170 the test expects.
    TPoint At;
};

} // namespace

TEST_F(QtDesktopTest, TheProgramsClipboardReachesTheDesktopAndTheDesktopsComesBack) {
    UINT gif = RegisterClipboardFormat("GIF Image");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    Put(CF_TEXT, "<img src=\"a.gif\">");
    Put(gif, "GIF89a");
    CloseClipboard();
    // The desktop clipboard is read straight after CloseClipboard, so the program's data must
    // reach Qt by the time the clipboard is closed.
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(mime->text().toStdString(), "<img src=\"a.gif\">");
    EXPECT_EQ(mime->data("image/gif").toStdString(), "GIF89a");
    EXPECT_EQ(ClipboardText(), "<img src=\"a.gif\">");
    // Lines reach the desktop ending as its programs end them, in LF alone; the program's own store keeps
    // them as they were copied.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    Put(CF_TEXT, "<OBJECT>\r\n</OBJECT>\r\n");
    CloseClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->text().toStdString(), "<OBJECT>\n</OBJECT>\n");
    EXPECT_EQ(ClipboardText(), "<OBJECT>\r\n</OBJECT>\r\n");

    // Another program copies text and files: the store forgets its own and reads the desktop's.
    auto* theirs = new QMimeData;
    theirs->setText(QString::fromUtf8("grüße"));
    theirs->setUrls({QUrl::fromLocalFile("/tmp/a b.gif"), QUrl("https://example.org/x.gif")});
    QGuiApplication::clipboard()->setMimeData(theirs);
    EXPECT_EQ(ClipboardText(), "grüße");
    // Once another program owns the desktop clipboard, the program's own formats, such as the
    // registered GIF format, are no longer offered.
    EXPECT_FALSE(IsClipboardFormatAvailable(gif));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE drop = GetClipboardData(CF_HDROP);
    ASSERT_NE(drop, nullptr);
    // The block is locked twice, once for each end of the byte range, so it is unlocked twice to
    // balance the lock count.
    std::vector<uint8_t> bytes(static_cast<const uint8_t*>(GlobalLock(drop)),
                               static_cast<const uint8_t*>(GlobalLock(drop)) + GlobalSize(drop));
    GlobalUnlock(drop);
    GlobalUnlock(drop);
    CloseClipboard();
    // Only the file URL becomes an HDROP entry: the https URL is left out, and the space in "a
    // b.gif" arrives as a plain space.
    EXPECT_EQ(ReadHDrop(bytes.data(), bytes.size()), std::vector<std::string>{"/tmp/a b.gif"});
}

TEST_F(QtDesktopTest, BitmapsTravelAsImages) {
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(QColor(10, 20, 30));
    // A single distinct pixel at 2,1 shows whether the DIB round trip keeps rows and columns in
    // place rather than flipping them.
    image.setPixelColor(2, 1, QColor(200, 100, 50));
    auto dib = qtbackend::QtImageToPackedDib(image);
    QImage back = qtbackend::QtPackedDibToImage(dib);
    ASSERT_EQ(back.size(), image.size());
    EXPECT_EQ(back.pixelColor(2, 1), QColor(200, 100, 50));
    EXPECT_EQ(back.pixelColor(0, 0), QColor(10, 20, 30));

    // A bitmap the program copies is an image on the desktop; the desktop's image pastes as a bitmap.
    HBITMAP bitmap = BitmapFromPackedDib(dib.data(), dib.size());
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, ToGdiObj(bitmap));
    CloseClipboard();
    QImage copied = qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData());
    EXPECT_EQ(copied.pixelColor(2, 1), QColor(200, 100, 50));

    QImage other(1, 1, QImage::Format_RGB32);
    other.fill(QColor(1, 2, 3));
    QGuiApplication::clipboard()->setImage(other);
    ASSERT_TRUE(OpenClipboard(nullptr));
    // GetClipboardData's handle is turned into a bitmap and read through a memory DC; the DC's old
    // object is selected back before DeleteDC.
    HBITMAP pasted = AsBitmap(static_cast<HGDIOBJ>(GetClipboardData(CF_BITMAP)));
    ASSERT_NE(pasted, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, ToGdiObj(pasted));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(1, 2, 3));
    SelectObject(dc, old);
    DeleteDC(dc);
    CloseClipboard();
}

TEST_F(QtDesktopTest, FilesDroppedFromTheDesktopReachTheRegisteredTarget) {
    HWND form = Make("drop here", {100, 100, 400, 300});
    auto target = ComPtr<Target>::Attach(new Target);
    ASSERT_EQ(RegisterDragDrop(form, target.Get()), S_OK);
    QWindow* w = Desktop("drop here");
    ASSERT_NE(w, nullptr);
    QMimeData mime;
    mime.setData("text/uri-list", "file:///tmp/one.gif\r\nfile:///tmp/two%20words.gif\r\n");
    QPoint inside(50, 60);
    // The source offers copy or move; the target's mask reduces this to copy, as the next
    // expectation checks.
    QDragEnterEvent enter(inside, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDragMoveEvent move(QPoint(60, 70), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(60, 70), Qt::CopyAction | Qt::MoveAction, &mime, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The target takes the drop while the source waits for the answer.
    EXPECT_EQ(target->Calls, (std::vector<std::string>{"enter", "over", "drop"}));
    EXPECT_EQ(target->Files, (std::vector<std::string>{"/tmp/one.gif", "/tmp/two words.gif"}));
    EXPECT_EQ(target->At, (TPoint{160, 170}));

    // A drag that leaves tells the target so.
    QDragEnterEvent again(inside, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &again);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(w, &leave);
    EXPECT_EQ(target->Calls.back(), "leave");
    RevokeDragDrop(form);
}

TEST_F(QtDesktopTest, FilesDroppedFromTheDesktopReachAFileDropTargetDecoded) {
    // Drag-and-drop support and the application are started here and reset at the end of the test,
    // so state is not shared with other tests.
    dragdrop::InitializeDragDrop();
    vcl::Application->ResetForTesting();
    auto* form = new vcl::TForm(nullptr);
    form->SetCaption("file target");
    form->SetBoundsRect({100, 100, 500, 400});
    form->Show();
    vcl::Application->ProcessMessages();
    auto* target = new dragdrop::TFileDropTarget(form);
    target->SetTarget(form);
    std::vector<std::string> names;
    vcl::TPoint at{-1, -1};
    // Copies the names while the drop is handled, because the target's list is empty again once
    // the drop is over.
    target->OnDrop = [&](vcl::TObject*, vcl::TShiftState, vcl::TPoint p, int32_t& effect) {
        vcl::TStrings* files = target->GetFileNames();
        for (int32_t i = 0; i < files->Count(); ++i)
            names.push_back(files->Get(i));
        at = p;
        effect = DROPEFFECT_COPY;
    };
    QWindow* w = Desktop("file target");
    ASSERT_NE(w, nullptr);
    QMimeData mime;
    mime.setData("text/uri-list", "file:///tmp/my%20pictures/one.gif\r\nfile:///tmp/caf%C3%A9.gif\r\n");
    QDragEnterEvent enter(QPoint(50, 60), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(60, 70), Qt::CopyAction | Qt::MoveAction, &mime, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Names are checked only after pumping both the screen and the application's queue, since the
    // test expects OnDrop to run only after that.
    FScreen->WaitForEvents(5, "test");
    vcl::Application->ProcessMessages();
    EXPECT_EQ(names, (std::vector<std::string>{"/tmp/my pictures/one.gif", "/tmp/caf\u00e9.gif"}));
    // OnDrop receives client coordinates: screen point 160,170 mapped through the form's
    // ScreenToClient.
    EXPECT_EQ(at, form->ScreenToClient({160, 170}));
    EXPECT_EQ(target->GetFileNames()->Count(), 0); // the names last as long as the drop

    // A drop the target refuses tells the source that nothing was copied, though the moves over it said copy.
    target->OnDrop = [](vcl::TObject*, vcl::TShiftState, vcl::TPoint, int32_t& effect) { effect = DROPEFFECT_NONE; };
    QDragEnterEvent again(QPoint(50, 60), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &again);
    EXPECT_EQ(again.dropAction(), Qt::CopyAction);
    QDropEvent refused(QPointF(60, 70), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_EQ(refused.dropAction(), Qt::IgnoreAction);
    form->Free();
    vcl::Application->ResetForTesting();
    dragdrop::FinalizeDragDrop();
}

TEST(QtDialogs, FiltersShowTheirPatterns) {
    struct Case {
        FileDialogFilter Filter;
        const char* Expected;
    } cases[] = {
        {{"GIF Images", "*.gif"}, "GIF Images (*.gif)"},
        {{"Images (*.gif;*.bmp)", "*.gif;*.bmp"}, "Images (*.gif *.bmp)"},
        {{"", "*.*"}, "*.* (*.*)"},
    };
    for (auto& c : cases)
        EXPECT_EQ(qtbackend::QtNameFilter(c.Filter).toStdString(), c.Expected);
    EXPECT_EQ(qtbackend::QtKeyState(Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier),
              DWORD(MK_LBUTTON | MK_CONTROL | MK_SHIFT));
    EXPECT_EQ(qtbackend::QtDropEffects(Qt::CopyAction | Qt::LinkAction), DROPEFFECT_COPY | DROPEFFECT_LINK);
    // When both move and link are offered, move is the Qt action chosen.
    EXPECT_EQ(qtbackend::QtDropAction(DROPEFFECT_MOVE | DROPEFFECT_LINK), Qt::MoveAction);
}

TEST_F(QtDesktopTest, WithoutACompositingManagerLayeredWindowsCountAsOpaque) {
    // The offscreen platform blends nothing.
    EXPECT_FALSE(LayeredWindowsTranslucent());
}
