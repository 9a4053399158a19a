/*
 * Converts between the program's clipboard formats and the desktop's QMimeData, between desktop
 * drops and the program's data objects, drop effects and key states, and runs Qt's file and colour
 * dialogs from the program's requests. QtClipboardBridge sits between the two clipboards. Emptied
 * starts a new set of formats. Each Published call adds or replaces one format and hands the whole
 * set to the desktop as one fresh QMimeData, remembered in FOwn. When the desktop's clipboard
 * changes to anything else, the set is dropped and the window system is told. Fetch reads from the
 * desktop only while it holds data that is not the bridge's own.
 */
#include "platform/backend/qt/QtDesktop.h"

#include "platform/win/gdi/Gdi.h"
#include "platform/win/shell/Shell.h"
#include "platform/win/user/Messages.h"

#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QWindow>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QFileDialog>

#include <cstdio>
#include <cstring>

namespace qtbackend {

using namespace win;

namespace {

UINT QtGifFormat() {
    return RegisterClipboardFormat("GIF Image");
}
UINT QtHtmlFormat() {
    return RegisterClipboardFormat("HTML Format");
}

// Bytes up to the first zero, or all of them when there is none; an empty vector gives an empty
// string.
std::string QtZeroEnded(const std::vector<uint8_t>& bytes) {
    size_t n = 0;
    while (n < bytes.size() && bytes[n])
        ++n;
    return std::string(reinterpret_cast<const char*>(bytes.data()), n);
}

// Text as the desktop's programs take it: the program's lines end in CR LF, the desktop's in LF alone.
QString QtDesktopLines(QString text) {
    // Only CR LF pairs are joined, so a lone CR stays: "a\r\nb\rc" becomes "a\nb\rc".
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The number after "Name:" in the header of an "HTML Format" block; -1 when absent.
long QtHtmlOffset(const std::string& block, const char* name) {
    size_t at = block.find(name);
    // Only a name within the first 512 bytes counts, so the same word inside the HTML further on
    // is not taken for the header.
    if (at == std::string::npos || at > 512)
        return -1;
    at += std::strlen(name);
    long value = 0;
    int digits = 0;
    // At most ten digits are read, the width QtBlockOfHtml pads each number to.
    while (at < block.size() && digits < 10 && block[at] >= '0' && block[at] <= '9') {
        value = value * 10 + (block[at++] - '0');
        ++digits;
    }
    // A name with no digits after it counts as absent.
    return digits ? value : -1;
}

// The HTML of an "HTML Format" block (the part its header points at, or the whole text).
std::string QtHtmlOfBlock(const std::string& block) {
    long start = QtHtmlOffset(block, "StartHTML:"), end = QtHtmlOffset(block, "EndHTML:");
    // Both offsets must be present, in order, and within the block; otherwise the whole text is
    // taken as HTML.
    if (start >= 0 && end > start && size_t(end) <= block.size())
        return block.substr(size_t(start), size_t(end - start));
    return block;
}

// An "HTML Format" block for a piece of HTML: the header, then the HTML with fragment markers.
std::string QtBlockOfHtml(const std::string& html) {
    const std::string pre = "<html><body><!--StartFragment-->", post = "<!--EndFragment--></body></html>";
    // The numbers are zero-padded to ten digits, so the header is the same length whatever they
    // are: written once with zeros to measure it, then again with the real offsets.
    const char* layout = "Version:0.9\r\nStartHTML:%010zu\r\nEndHTML:%010zu\r\nStartFragment:%010zu\r\n"
                         "EndFragment:%010zu\r\n";
    char header[160];
    size_t headerLength =
        size_t(std::snprintf(header, sizeof header, layout, size_t(0), size_t(0), size_t(0), size_t(0)));
    // Worked example: the header is 105 characters and each wrapper 32, so for "<b>x</b>"
    // StartHTML is 105, StartFragment 137, EndFragment 145 and EndHTML 177.
    size_t startHtml = headerLength, startFragment = startHtml + pre.size(),
           endFragment = startFragment + html.size(), endHtml = endFragment + post.size();
    std::snprintf(header, sizeof header, layout, startHtml, endHtml, startFragment, endFragment);
    return std::string(header) + pre + html + post;
}

std::vector<uint8_t> QtZeroEndedBytes(const QByteArray& text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    // The terminator goes after the text; callers hand it on with the bytes.
    bytes.push_back(0);
    return bytes;
}

} // namespace

// ---- Images --------------------------------------------------------------------------------------------

std::vector<uint8_t> QtImageToPackedDib(const QImage& source) {
    // A null image gives an empty block, which Fetch reports as no data.
    if (source.isNull())
        return {};
    // Converted to four bytes a pixel, rows need no padding, and ARGB32's byte order is the DIB's.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = image.width();
    // A positive height makes the DIB bottom-up, so the loop below writes image row 0 at the last
    // row's offset, (height - 1) * row.
    h.biHeight = image.height();
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    size_t row = size_t(image.width()) * 4;
    h.biSizeImage = DWORD(row * size_t(image.height()));
    std::vector<uint8_t> block(sizeof h + h.biSizeImage);
    std::memcpy(block.data(), &h, sizeof h);
    // Rows bottom-up; ARGB32 in memory is B, G, R, A as a DIB has them.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(block.data() + sizeof h + size_t(image.height() - 1 - y) * row, image.constScanLine(y),
                    row);
    return block;
}

QImage QtPackedDibToImage(const std::vector<uint8_t>& dib) {
    HBITMAP bitmap = BitmapFromPackedDib(dib.data(), dib.size());
    // A block the window system cannot read as a bitmap gives a null image.
    if (!bitmap)
        return {};
    // Read back as 32-bit top-down rows, whatever the block's depth and order were.
    BITMAP info;
    GetObject(bitmap, sizeof info, &info);
    // RGB32 keeps no alpha from the block.
    QImage image(info.bmWidth, info.bmHeight, QImage::Format_RGB32);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = info.bmWidth;
    // A negative height asks GetDIBits for top-down rows, the order of QImage's scan lines.
    bmi.bmiHeader.biHeight = -info.bmHeight;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    std::vector<uint8_t> rows(size_t(info.bmWidth) * 4 * size_t(info.bmHeight));
    HDC dc = CreateCompatibleDC(nullptr);
    GetDIBits(dc, bitmap, 0, UINT(info.bmHeight), rows.data(), &bmi, DIB_RGB_COLORS);
    DeleteDC(dc);
    // The bitmap is the caller's to free once its rows are copied.
    DeleteObject(bitmap);
    for (int y = 0; y < info.bmHeight; ++y)
        std::memcpy(image.scanLine(y), rows.data() + size_t(y) * size_t(info.bmWidth) * 4,
                    size_t(info.bmWidth) * 4);
    return image;
}

// ---- Clipboard -----------------------------------------------------------------------------------------

QtClipboardBridge::QtClipboardBridge() {
    // Every change of the desktop's clipboard reaches DesktopChanged, including those the bridge
    // makes itself.
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
                     [this] { DesktopChanged(); });
    // Registers the bridge with the window system's clipboard; the destructor clears that
    // registration.
    SetClipboardBridge(this);
}

QtClipboardBridge::~QtClipboardBridge() {
    SetClipboardBridge(nullptr);
}

void QtClipboardBridge::DesktopChanged() {
    // A change made by the bridge's own setMimeData is no other program's.
    if (FPublishing)
        return;
    const QMimeData* now = QGuiApplication::clipboard()->mimeData();
    // FOwn is a QPointer, so it turns null once the clipboard deletes that data; while the
    // clipboard still holds it, nothing changed.
    if (FOwn && now == FOwn.data())
        return;
    // Another program took the clipboard.
    FOwn = nullptr;
    FPublished.clear();
    DesktopClipboardChanged();
}

void QtClipboardBridge::Emptied() {
    // The next Published starts a new set instead of adding to the old one.
    FPublished.clear();
}

void QtClipboardBridge::Published(UINT format, const std::vector<uint8_t>& bytes) {
    bool replaced = false;
    // A format published again replaces its bytes and keeps its place, so each format appears
    // once, in the order first published.
    for (auto& [f, b] : FPublished)
        if (f == format) {
            b = bytes;
            replaced = true;
        }
    if (!replaced)
        FPublished.emplace_back(format, bytes);
    // The desktop gets every format published since the clipboard was emptied, as one set.
    auto* mime = new QMimeData;
    for (auto& [f, b] : FPublished) {
        if (f == CF_TEXT) {
            // CF_TEXT is read as UTF-8 and overrides any text set before it.
            mime->setText(QtDesktopLines(QString::fromUtf8(QtZeroEnded(b))));
        } else if (f == CF_UNICODETEXT && !mime->hasText()) {
            std::u16string wide;
            for (size_t i = 0; i + 1 < b.size(); i += 2) {
                // Little-endian pairs up to the first zero character; an odd last byte is ignored.
                // Bytes 41 00 42 00 00 00 give "AB".
                char16_t c = char16_t(b[i] | (b[i + 1] << 8));
                if (!c)
                    break;
                wide += c;
            }
            mime->setText(QtDesktopLines(QString::fromStdU16String(wide)));
        } else if (f == CF_HDROP) {
            QList<QUrl> urls;
            for (auto& path : ReadHDrop(b.data(), b.size()))
                urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
            mime->setUrls(urls);
        } else if (f == CF_DIB) {
            QImage image = QtPackedDibToImage(b);
            // A block that is no bitmap is left out; the other formats still go.
            if (!image.isNull())
                mime->setImageData(image);
        } else if (f == QtGifFormat()) {
            mime->setData("image/gif",
                          QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())));
        } else if (f == QtHtmlFormat()) {
            // Only the HTML its header points at goes to the desktop, not the header.
            mime->setHtml(QString::fromStdString(QtHtmlOfBlock(QtZeroEnded(b))));
        }
    }
    FPublishing = true;
    // FOwn is set before the call, so DesktopChanged also recognises the data if the signal comes
    // later.
    FOwn = mime;
    QGuiApplication::clipboard()->setMimeData(mime);
    FPublishing = false;
}

bool QtClipboardBridge::Fetch(UINT format, std::vector<uint8_t>* bytes) {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    // While the program's own data is on the desktop, the store holds all there is.
    if (!mime || (FOwn && mime == FOwn.data()))
        return false;
    if (format == CF_TEXT && mime->hasText()) {
        *bytes = QtZeroEndedBytes(mime->text().toUtf8());
        return true;
    }
    if (format == CF_UNICODETEXT && mime->hasText()) {
        std::u16string wide = mime->text().toStdU16String();
        bytes->clear();
        // Little-endian UTF-16 with a two-byte terminator: "A" becomes 41 00 00 00. Characters
        // outside the BMP are already surrogate pairs.
        for (char16_t c : wide) {
            bytes->push_back(uint8_t(c));
            bytes->push_back(uint8_t(c >> 8));
        }
        bytes->push_back(0);
        bytes->push_back(0);
        return true;
    }
    if (format == CF_HDROP && mime->hasUrls()) {
        std::vector<std::string> files;
        for (const QUrl& url : mime->urls())
            if (url.isLocalFile())
                files.push_back(url.toLocalFile().toStdString());
        // URLs that are all remote give no CF_HDROP.
        if (files.empty())
            return false;
        *bytes = BuildHDrop(files);
        return true;
    }
    if (format == CF_DIB && mime->hasImage()) {
        *bytes = QtImageToPackedDib(qvariant_cast<QImage>(mime->imageData()));
        // An image that cannot be converted reports no data.
        return !bytes->empty();
    }
    if (format == QtGifFormat() && mime->hasFormat("image/gif")) {
        QByteArray data = mime->data("image/gif");
        bytes->assign(data.begin(), data.end());
        return true;
    }
    if (format == QtHtmlFormat() && mime->hasHtml()) {
        // The desktop's HTML is wrapped in a new header, with all of it as the fragment.
        std::string block = QtBlockOfHtml(mime->html().toStdString());
        bytes->assign(block.begin(), block.end());
        bytes->push_back(0);
        return true;
    }
    return false;
}

// ---- Drops ---------------------------------------------------------------------------------------------

ComPtr<IDataObject> QtDropDataObject(const QMimeData* mime) {
    std::vector<std::string> files;
    std::string text;
    if (mime) {
        // A text/uri-list is preferred over Qt's URL list; a null mime gives no files and no text.
        if (mime->hasFormat("text/uri-list"))
            files = ParseUriList(mime->data("text/uri-list").toStdString());
        else if (mime->hasUrls())
            for (const QUrl& url : mime->urls())
                if (url.isLocalFile())
                    files.push_back(url.toLocalFile().toStdString());
        if (mime->hasFormat("text/plain"))
            text = mime->data("text/plain").toStdString();
    }
    return CreateFileDropDataObject(files, text);
}

DWORD QtDropEffects(Qt::DropActions actions) {
    // Each allowed action maps to its effect independently.
    DWORD effects = DROPEFFECT_NONE;
    if (actions & Qt::CopyAction)
        effects |= DROPEFFECT_COPY;
    if (actions & Qt::MoveAction)
        effects |= DROPEFFECT_MOVE;
    if (actions & Qt::LinkAction)
        effects |= DROPEFFECT_LINK;
    return effects;
}

Qt::DropAction QtDropAction(DWORD effect) {
    // One action from several effects, in the order copy, move, link: COPY|MOVE gives CopyAction.
    if (effect & DROPEFFECT_COPY)
        return Qt::CopyAction;
    if (effect & DROPEFFECT_MOVE)
        return Qt::MoveAction;
    if (effect & DROPEFFECT_LINK)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

DWORD QtKeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    DWORD keys = 0;
    if (buttons & Qt::LeftButton)
        keys |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        keys |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        keys |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        keys |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        keys |= MK_CONTROL;
    if (modifiers & Qt::AltModifier)
        keys |= MK_ALT;
    return keys;
}

// ---- Dialogs -------------------------------------------------------------------------------------------

QString QtNameFilter(const FileDialogFilter& filter) {
    QStringList patterns;
    // Patterns are split on ';', empty ones dropped and each trimmed.
    for (const QString& p : QString::fromStdString(filter.Patterns).split(';', Qt::SkipEmptyParts))
        patterns << p.trimmed();
    QString description = QString::fromStdString(filter.Description);
    // A description that already shows its patterns in brackets keeps them once.
    int bracket = description.indexOf('(');
    // Only a bracket after some text cuts the description; one that starts with '(' is kept whole.
    if (bracket > 0)
        description = description.left(bracket).trimmed();
    // With no description, the patterns stand in for it: "*.gif *.GIF (*.gif *.GIF)".
    if (description.isEmpty())
        description = patterns.join(' ');
    return description + " (" + patterns.join(' ') + ")";
}

namespace {

// The dialog is transient for the window it was asked from, as the program's own dialogs are: the window
// manager minimises, restores and raises the two together (a dialog of nobody's, transient only for Qt's
// hidden group leader, stayed on the screen when the user minimised the main window under it).
void QtKeepWithOwner(QDialog& dialog, QWindow* owner) {
    if (!owner)
        return;
    // Asking for the native id makes the dialog's QWindow, so it has a handle to set the parent
    // on.
    dialog.winId();
    if (QWindow* window = dialog.windowHandle())
        window->setTransientParent(owner);
}

} // namespace

bool QtRunFileDialog(const FileDialogRequest& request, FileDialogResult* result, QWindow* owner) {
    QFileDialog dialog;
    QtKeepWithOwner(dialog, owner);
    bool save = request.Kind == FileDialogRequest::fdSave;
    dialog.setWindowTitle(
        QString::fromStdString(request.Title.empty() ? (save ? "Save As" : "Open") : request.Title));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts any name; opening takes several existing files with OFN_ALLOWMULTISELECT,
    // else one, existing only with OFN_FILEMUSTEXIST.
    if (save)
        dialog.setFileMode(QFileDialog::AnyFile);
    else if (request.Options & OFN_ALLOWMULTISELECT)
        dialog.setFileMode(QFileDialog::ExistingFiles);
    else
        dialog.setFileMode((request.Options & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                                 : QFileDialog::AnyFile);
    QFileDialog::Options options;
    // Qt asks before overwriting unless told not to, so the question stays only when the request
    // asks for it.
    if (!(request.Options & OFN_OVERWRITEPROMPT))
        options |= QFileDialog::DontConfirmOverwrite;
    options |= QFileDialog::DontUseNativeDialog; // the same dialog on every desktop, also under Xvfb
    dialog.setOptions(options);
    QStringList filters;
    for (auto& f : request.Filters)
        filters << QtNameFilter(f);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // FilterIndex counts from 1 and is clamped to the list: with three filters, 0 selects the
        // first and 5 the third.
        int index = std::clamp(request.FilterIndex, 1, int(filters.size())) - 1;
        dialog.selectNameFilter(filters[index]);
    }
    if (!request.DefaultExt.empty())
        dialog.setDefaultSuffix(QString::fromStdString(request.DefaultExt));
    QString dir = QString::fromStdString(request.InitialDir);
    QString name = QString::fromStdString(request.FileName);
    // An absolute file name supplies both the directory and the file, and InitialDir is then
    // ignored.
    if (!name.isEmpty() && QFileInfo(name).isAbsolute()) {
        dialog.setDirectory(QFileInfo(name).absolutePath());
        dialog.selectFile(QFileInfo(name).fileName());
    } else {
        if (!dir.isEmpty())
            dialog.setDirectory(dir);
        if (!name.isEmpty())
            dialog.selectFile(name);
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    result->Files.clear();
    for (const QString& file : dialog.selectedFiles())
        result->Files.push_back(QFileInfo(file).absoluteFilePath().toStdString());
    // A filter not found in the list gives indexOf -1, so the index falls back to 1.
    result->FilterIndex = std::max(1, int(filters.indexOf(dialog.selectedNameFilter())) + 1);
    // An accepted dialog with no file selected still reports failure.
    return !result->Files.empty();
}

bool QtRunColorDialog(const ColorDialogRequest& request, ColorDialogResult* result, QWindow* owner) {
    QColorDialog dialog;
    QtKeepWithOwner(dialog, owner);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (!request.Title.empty())
        dialog.setWindowTitle(QString::fromStdString(request.Title));
    // Qt's custom colours are shared by every colour dialog of the process, so the request's
    // colours are set for later dialogs too.
    for (size_t i = 0; i < request.CustomColors.size() && i < size_t(QColorDialog::customCount()); ++i) {
        COLORREF c = request.CustomColors[i];
        QColorDialog::setCustomColor(int(i), QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
    }
    COLORREF c = request.Color;
    dialog.setCurrentColor(QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    QColor chosen = dialog.selectedColor();
    // Only red, green and blue go back; alpha is dropped.
    result->Color = RGB(uint8_t(chosen.red()), uint8_t(chosen.green()), uint8_t(chosen.blue()));
    result->CustomColors.clear();
    // At most 16 custom colours are returned, however many the dialog has.
    for (int i = 0; i < QColorDialog::customCount() && i < 16; ++i) {
        QColor custom = QColorDialog::customColor(i);
        result->CustomColors.push_back(
            RGB(uint8_t(custom.red()), uint8_t(custom.green()), uint8_t(custom.blue())));
    }
    return true;
}

} // namespace qtbackend
