// Image lists: equally sized images with masks, drawn normally, transparently, as masks or blended.
#include "platform/win/user/controls/ControlSupport.h"

#include <algorithm>
#include <vector>

namespace win {

// One image list. Cx and Cy give the size of every image. Colors and Masks run in step, with one
// entry per image. Each entry holds Cx*Cy values, row by row, so pixel (x, y) sits at index
// y*Cx+x.
struct IMAGELIST_ {
    int Cx = 16;
    int Cy = 16;
    UINT Flags = 0;
    COLORREF Bk = CLR_NONE;
    std::vector<std::vector<COLORREF>> Colors;
    std::vector<std::vector<BYTE>> Masks; // 1 = transparent
};

namespace {

// Image lists live until destroyed; handles are checked against the live set. The set is never destroyed:
// image lists held by static objects are destroyed at exit, some after the objects of this file.
std::vector<HIMAGELIST>& ImageLists() {
    static auto* lists = new std::vector<HIMAGELIST>;
    return *lists;
}

// Returns the handle when it is in the live set, otherwise nullptr. The search is linear, and
// every public entry point runs it before it touches the list.
HIMAGELIST ImageListValid(HIMAGELIST list) {
    auto& all = ImageLists();
    return std::find(all.begin(), all.end(), list) != all.end() ? list : nullptr;
}

// The state of the one drag operation. List and Index come from ImageList_BeginDrag. Entered and
// Shown follow the enter, leave and show calls. Pos is the last point passed to enter or move.
struct ImageListDrag {
    HIMAGELIST List = nullptr;
    int Index = -1;
    bool Entered = false;
    bool Shown = false;
    TPoint Pos;
};
// There is a single shared drag state. Destroying its list or ending the drag resets it to the
// default, with List set to nullptr.
ImageListDrag& ImageListDragState() {
    static ImageListDrag drag;
    return drag;
}

// Reads the pixels of a bitmap; false when it is no bitmap.
bool ImageListReadBitmap(HBITMAP bmp, int* width, int* height, std::vector<COLORREF>* pixels) {
    BITMAP bm{};
    if (!bmp || !GetObject(bmp, sizeof(bm), &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return false;
    *width = int(bm.bmWidth);
    *height = int(bm.bmHeight);
    // The bitmap has to be selected into a memory DC before GetPixel can read it. The old object
    // is selected back before the DC is deleted.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    pixels->resize(size_t(*width) * size_t(*height));
    for (int y = 0; y < *height; ++y)
        for (int x = 0; x < *width; ++x)
            (*pixels)[size_t(y) * size_t(*width) + size_t(x)] = GetPixel(dc, x, y) & 0xFFFFFF;
    SelectObject(dc, old);
    DeleteDC(dc);
    return true;
}

// Cuts a strip into images; keyed says which pixels are transparent.
template <class Keyed>
int ImageListAddStrip(HIMAGELIST list, const std::vector<COLORREF>& pixels, int width, int height,
                      Keyed keyed, int replaceAt = -1) {
    // The strip is cut into images Cx wide. For example, with Cx 16 and width 48, count is 3. If
    // the list already holds 2 images, they become images 2, 3 and 4, and 2 is returned. A strip
    // narrower than Cx still gives one image.
    int count = std::max(1, width / list->Cx);
    int first = replaceAt >= 0 ? replaceAt : int(list->Colors.size());
    for (int n = 0; n < count; ++n) {
        // Each pixel starts black and transparent. Columns past the strip's width and rows past
        // its height keep that state, so a 10-pixel-wide bitmap in a 16-pixel list has 6
        // transparent columns on the right. Rows of the strip beyond Cy are dropped.
        std::vector<COLORREF> colors(size_t(list->Cx) * size_t(list->Cy), 0);
        std::vector<BYTE> mask(colors.size(), 1);
        for (int y = 0; y < std::min(height, list->Cy); ++y)
            for (int x = 0; x < list->Cx; ++x) {
                int sx = n * list->Cx + x;
                if (sx >= width)
                    continue;
                size_t si = size_t(y) * size_t(width) + size_t(sx);
                size_t di = size_t(y) * size_t(list->Cx) + size_t(x);
                // A transparent pixel stores color 0, so the stored color never holds the key or
                // mask color.
                bool transparent = keyed(si);
                mask[di] = transparent ? 1 : 0;
                colors[di] = transparent ? 0 : pixels[si];
            }
        // When replacing, only the first image of the strip is written, into the given slot, and
        // the function returns straight away. Any further images in a wider strip are ignored.
        if (replaceAt >= 0) {
            list->Colors[size_t(replaceAt)] = std::move(colors);
            list->Masks[size_t(replaceAt)] = std::move(mask);
            return replaceAt;
        }
        list->Colors.push_back(std::move(colors));
        list->Masks.push_back(std::move(mask));
    }
    return first;
}

// Mixes each 8-bit channel linearly, weighting b by percentB percent, and truncates the result.
// For example, a=0x0000FF, b=0xFF0000 and percentB 25 give channel 0 as 255*75/100=191 and channel
// 16 as 255*25/100=63, which is 0x3F00BF.
COLORREF ImageListBlend(COLORREF a, COLORREF b, int percentB) {
    auto mix = [&](int shift) {
        int ca = int((a >> shift) & 0xFF), cb = int((b >> shift) & 0xFF);
        return COLORREF((ca * (100 - percentB) + cb * percentB) / 100) << shift;
    };
    return mix(0) | mix(8) | mix(16);
}

} // namespace

// The two trailing size arguments are ignored, because storage grows as images are added. Sizes
// outside 1..4096 are rejected, which keeps Cx*Cy small.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int) {
    if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096)
        return nullptr;
    auto* list = new IMAGELIST_;
    list->Cx = cx;
    list->Cy = cy;
    list->Flags = flags;
    ImageLists().push_back(list);
    return list;
}

BOOL ImageList_Destroy(HIMAGELIST list) {
    if (!ImageListValid(list))
        return FALSE;
    auto& all = ImageLists();
    all.erase(std::find(all.begin(), all.end(), list));
    // A drag that refers to this list is cleared before the list is deleted, so later drag calls
    // never reach the freed list.
    if (ImageListDragState().List == list)
        ImageListDragState() = ImageListDrag();
    delete list;
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list) {
    return ImageListValid(list) ? int(list->Colors.size()) : 0;
}

BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count) {
    if (!ImageListValid(list))
        return FALSE;
    size_t n = size_t(list->Cx) * size_t(list->Cy);
    // Growing the list adds black, fully transparent images. Shrinking it drops images from the
    // end. Both vectors are resized together so they stay in step.
    list->Colors.resize(count, std::vector<COLORREF>(n, 0));
    list->Masks.resize(count, std::vector<BYTE>(n, 1));
    return TRUE;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
    if (!ImageListValid(list))
        return FALSE;
    // Either pointer may be null, in which case that dimension is simply not reported.
    if (cx)
        *cx = list->Cx;
    if (cy)
        *cy = list->Cy;
    return TRUE;
}

BOOL ImageList_SetIconSize(HIMAGELIST list, int cx, int cy) {
    if (!ImageListValid(list) || cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096)
        return FALSE;
    list->Cx = cx;
    list->Cy = cy;
    // All images are discarded, because their buffers no longer match the new Cx*Cy.
    list->Colors.clear();
    list->Masks.clear();
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color) {
    if (!ImageListValid(list))
        return CLR_NONE;
    COLORREF old = list->Bk;
    list->Bk = color;
    return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST list) {
    return ImageListValid(list) ? list->Bk : CLR_NONE;
}

// Returns the index of the first image added, or -1. The mask is used only when it reads as a
// bitmap of exactly the image's size; otherwise no pixel is transparent. Any non-black mask pixel
// marks a transparent pixel.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
    int w = 0, h = 0;
    std::vector<COLORREF> pixels;
    if (!ImageListValid(list) || !ImageListReadBitmap(image, &w, &h, &pixels))
        return -1;
    int mw = 0, mh = 0;
    std::vector<COLORREF> maskPixels;
    bool hasMask = mask && ImageListReadBitmap(mask, &mw, &mh, &maskPixels) && mw == w && mh == h;
    return ImageListAddStrip(list, pixels, w, h, [&](size_t i) { return hasMask && maskPixels[i] != 0; });
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColor) {
    int w = 0, h = 0;
    std::vector<COLORREF> pixels;
    if (!ImageListValid(list) || !ImageListReadBitmap(image, &w, &h, &pixels))
        return -1;
    // The key's top byte is removed so it compares equal to pixels read without theirs.
    maskColor &= 0xFFFFFF;
    return ImageListAddStrip(list, pixels, w, h, [&](size_t i) { return pixels[i] == maskColor; });
}

// The index must already exist. Only the first Cx-wide image of the bitmap is used, and the mask
// rules are the same as in ImageList_Add.
BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask) {
    if (!ImageListValid(list) || index < 0 || index >= int(list->Colors.size()))
        return FALSE;
    int w = 0, h = 0;
    std::vector<COLORREF> pixels;
    if (!ImageListReadBitmap(image, &w, &h, &pixels))
        return FALSE;
    int mw = 0, mh = 0;
    std::vector<COLORREF> maskPixels;
    bool hasMask = mask && ImageListReadBitmap(mask, &mw, &mh, &maskPixels) && mw == w && mh == h;
    ImageListAddStrip(
        list, pixels, w, h, [&](size_t i) { return hasMask && maskPixels[i] != 0; }, index);
    return TRUE;
}

BOOL ImageList_Remove(HIMAGELIST list, int index) {
    if (!ImageListValid(list))
        return FALSE;
    // An index of -1 removes every image. Any other negative index fails.
    if (index == -1) {
        list->Colors.clear();
        list->Masks.clear();
        return TRUE;
    }
    if (index < 0 || index >= int(list->Colors.size()))
        return FALSE;
    list->Colors.erase(list->Colors.begin() + index);
    list->Masks.erase(list->Masks.begin() + index);
    return TRUE;
}

BOOL ImageList_Copy(HIMAGELIST dst, int dstIndex, HIMAGELIST src, int srcIndex, UINT) {
    // Both slots must already exist and both lists must share one image size. The copy overwrites
    // the target slot and never appends.
    if (!ImageListValid(dst) || !ImageListValid(src) || srcIndex < 0 || srcIndex >= int(src->Colors.size()) ||
        dstIndex < 0 || dstIndex >= int(dst->Colors.size()) || dst->Cx != src->Cx || dst->Cy != src->Cy)
        return FALSE;
    dst->Colors[size_t(dstIndex)] = src->Colors[size_t(srcIndex)];
    dst->Masks[size_t(dstIndex)] = src->Masks[size_t(srcIndex)];
    return TRUE;
}

BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy, COLORREF back,
                      COLORREF fore, UINT style) {
    if (!ImageListValid(list) || index < 0 || index >= int(list->Colors.size()) || !dc)
        return FALSE;
    const auto& colors = list->Colors[size_t(index)];
    const auto& mask = list->Masks[size_t(index)];
    // A positive dx or dy clips the drawn area to that size, capped at the image size. Zero or a
    // negative value draws the full image.
    int w = dx > 0 ? std::min(dx, list->Cx) : list->Cx;
    int h = dy > 0 ? std::min(dy, list->Cy) : list->Cy;
    if (back == CLR_DEFAULT)
        back = list->Bk;
    // ILD_TRANSPARENT takes priority over any background color, so masked pixels leave the target
    // unchanged.
    if (style & ILD_TRANSPARENT)
        back = CLR_NONE;
    if (fore == CLR_DEFAULT || fore == CLR_NONE)
        fore = GetSysColor(COLOR_HIGHLIGHT);
    // If both blend flags are set, the 50 percent blend wins.
    int blend = (style & ILD_BLEND50) ? 50 : (style & ILD_BLEND25) ? 25 : 0;
    // The image's pixels as they are drawn, CLR_INVALID where the target keeps its own, set in one call.
    std::vector<COLORREF> out(size_t(w) * size_t(h));
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            // The source index uses the image stride Cx, while the output index uses the clipped
            // width w.
            size_t i = size_t(py) * size_t(list->Cx) + size_t(px);
            COLORREF& c = out[size_t(py) * size_t(w) + size_t(px)];
            // Without ILC_MASK on the list, stored masks are ignored and every pixel is drawn as
            // opaque.
            bool transparent = (list->Flags & ILC_MASK) ? mask[i] != 0 : false;
            // In ILD_MASK mode the mask itself is drawn: white where the image is transparent and
            // black elsewhere. This mode ignores color, background and blending.
            if (style & ILD_MASK)
                c = transparent ? 0xFFFFFF : 0;
            else if (transparent)
                c = back == CLR_NONE ? CLR_INVALID : back & 0xFFFFFF;
            else
                c = blend ? ImageListBlend(colors[i], fore & 0xFFFFFF, blend) : colors[i];
        }
    SetPixelsV(dc, x, y, w, h, out.data());
    return TRUE;
}

// Draws the whole image, using the list's background and the highlight color for any blend.
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style) {
    return ImageList_DrawEx(list, index, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

// Either output buffer may be null. Each buffer that is given must hold Cx*Cy entries.
// Transparency is reported only for lists created with ILC_MASK.
BOOL ImageList_GetPixels(HIMAGELIST list, int index, COLORREF* colors, BYTE* transparent) {
    if (!ImageListValid(list) || index < 0 || index >= int(list->Colors.size()))
        return FALSE;
    size_t n = size_t(list->Cx) * size_t(list->Cy);
    for (size_t i = 0; i < n; ++i) {
        bool t = (list->Flags & ILC_MASK) && list->Masks[size_t(index)][i];
        if (colors)
            colors[i] = list->Colors[size_t(index)][i];
        if (transparent)
            transparent[i] = t ? 1 : 0;
    }
    return TRUE;
}

BOOL ImageList_BeginDrag(HIMAGELIST list, int index, int, int) {
    if (!ImageListValid(list) || index < 0 || index >= int(list->Colors.size()))
        return FALSE;
    // A new drag starts out neither entered nor shown, so ImageList_DragShowNolock fails until
    // ImageList_DragEnter has been called.
    ImageListDragState() = ImageListDrag{list, index, false, false, {}};
    return TRUE;
}

void ImageList_EndDrag() {
    ImageListDragState() = ImageListDrag();
}

// This fails unless a drag has been started. On success it marks the drag image as shown at the
// given point.
BOOL ImageList_DragEnter(HWND, int x, int y) {
    ImageListDrag& d = ImageListDragState();
    if (!d.List)
        return FALSE;
    d.Entered = d.Shown = true;
    d.Pos = {x, y};
    return TRUE;
}

BOOL ImageList_DragLeave(HWND) {
    ImageListDrag& d = ImageListDragState();
    d.Entered = d.Shown = false;
    return TRUE;
}

// Records the new position only while a drag is active.
BOOL ImageList_DragMove(int x, int y) {
    ImageListDrag& d = ImageListDragState();
    if (!d.List)
        return FALSE;
    d.Pos = {x, y};
    return TRUE;
}

BOOL ImageList_DragShowNolock(BOOL show) {
    ImageListDrag& d = ImageListDragState();
    if (!d.Entered)
        return FALSE;
    d.Shown = show != 0;
    return TRUE;
}

// Only reports whether the index exists in a live list. No drag state is changed.
BOOL ImageList_SetDragCursorImage(HIMAGELIST list, int index, int, int) {
    return ImageListValid(list) && index >= 0 && index < int(list->Colors.size());
}

// Reports the last drag position and a zero hotspot.
HIMAGELIST ImageList_GetDragImage(TPoint* pos, TPoint* hotspot) {
    if (pos)
        *pos = ImageListDragState().Pos;
    if (hotspot)
        *hotspot = {0, 0};
    return nullptr;
}

// Reports whether the drag image should currently be drawn.
bool ImageList_DragShowing() {
    return ImageListDragState().Shown;
}

} // namespace win
