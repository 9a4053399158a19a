// Invalidation and painting: update regions, WM_PAINT, window DCs clipped to what is visible, back
// buffers of top-level windows, window regions and layered windows.
#include "platform/win/gdi/DrawText.h"
#include "platform/win/gdi/Edges.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/kernel/Kernel.h"
#include "platform/win/user/Backend.h"
#include "platform/win/user/Metrics.h"
#include "platform/win/user/WindowObject.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>

namespace win {

namespace user {

// Used by OnWindowDestroyed to drop a dying window's queued messages and its system menu.
void ForgetWindowMessages(Window* hwnd);
void ForgetSystemMenu(HWND hwnd);

namespace {

// A region handle owned by the scope.
struct Rgn {
    // Owns H and deletes it at scope end. Constructing from a handle adopts it, and null yields a
    // new empty region. Copying is deleted so no region is freed twice, and Release hands
    // ownership back to the caller.
    HRGN H;
    explicit Rgn(HRGN h = nullptr) : H(h ? h : CreateRectRgn(0, 0, 0, 0)) {}
    explicit Rgn(const TRect& r) : H(CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom)) {}
    ~Rgn() { DeleteObject(H); }
    Rgn(const Rgn&) = delete;
    Rgn& operator=(const Rgn&) = delete;
    HRGN Release() {
        HRGN h = H;
        H = nullptr;
        return h;
    }
};

// The client rectangle in its own client coordinates, so Invalidate can clip update areas to it.
TRect ClientRectOf(Window* w) {
    return {0, 0, w->FClient.Width(), w->FClient.Height()};
}

// Screen position of a window's top-left corner and of its client area's.
TRect ScreenWindowRect(Window* w) {
    TPoint o = WindowOrigin(w);
    // The size comes from FRect and only the origin from WindowOrigin, so the result is FRect
    // moved to screen coordinates.
    return {o.X, o.Y, o.X + w->FRect.Width(), o.Y + w->FRect.Height()};
}

TRect ScreenClientRect(Window* w) {
    TPoint o = ClientOrigin(w);
    return {o.X, o.Y, o.X + w->FClient.Width(), o.Y + w->FClient.Height()};
}

TRect Shift(TRect r, int dx, int dy) {
    return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

// The area of a window (its region when it has one) in screen coordinates.
void AddWindowShape(HRGN into, Window* w, int mode) {
    // FRegion is kept in window coordinates, so a copy is moved to the window's screen position
    // before combining, and the window's own region is left unchanged. RGN_AND clips to the shape;
    // RGN_DIFF cuts it out.
    TRect r = ScreenWindowRect(w);
    if (w->FRegion) {
        Rgn shape;
        CombineRgn(shape.H, w->FRegion, nullptr, RGN_COPY);
        OffsetRgn(shape.H, r.Left, r.Top);
        CombineRgn(into, into, shape.H, mode);
    } else {
        Rgn box(r);
        CombineRgn(into, into, box.H, mode);
    }
}

// Where a window can draw, in screen coordinates: its client area (or whole window), within its
// ancestors' client areas and shapes, less the siblings above it that clip it, less its children when
// asked. Empty for a window that is not really visible.
HRGN VisibleScreenRegion(Window* hwnd, bool wholeWindow, bool clipChildren) {
    // A hidden window, or one with redraw turned off, gets an empty region, so its DCs draw
    // nothing. The caller owns the returned region.
    if (!ReallyVisible(hwnd) || !hwnd->FRedraw)
        return CreateRectRgn(0, 0, 0, 0);
    HRGN vis = CreateRectRgn(0, 0, 0, 0);
    TRect area = wholeWindow ? ScreenWindowRect(hwnd) : ScreenClientRect(hwnd);
    SetRectRgn(vis, area.Left, area.Top, area.Right, area.Bottom);
    if (hwnd->FRegion)
        AddWindowShape(vis, hwnd, RGN_AND);
    Window* desktop = GetState().FDesktop;
    // Walks up to the child of the desktop. Top-level windows never clip one another, since each
    // draws into its own back buffer.
    for (Window* w = hwnd; w->FParent && w->FParent != desktop; w = w->FParent) {
        Window* parent = w->FParent;
        Rgn client(ScreenClientRect(parent));
        CombineRgn(vis, vis, client.H, RGN_AND);
        if (parent->FRegion)
            AddWindowShape(vis, parent, RGN_AND);
        // Siblings before w in its parent's list are the ones above it. They are cut out only when
        // w itself has WS_CLIPSIBLINGS, and the test is made again at each level for that level's
        // window.
        if (w->FStyle & WS_CLIPSIBLINGS)
            for (Window* sibling : parent->FChildren) {
                if (sibling == w)
                    break;
                if (sibling->IsVisibleFlag())
                    AddWindowShape(vis, sibling, RGN_DIFF);
            }
    }
    // Children are cut out when their own visible flag is set, whether or not they are really
    // visible.
    if (clipChildren)
        for (Window* child : hwnd->FChildren)
            if (child->IsVisibleFlag())
                AddWindowShape(vis, child, RGN_DIFF);
    return vis;
}

// Allocated once and never deleted, so it can still be used by calls made while static objects are
// being destroyed at exit.
std::mutex& DcMapLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

// Maps each DC that MakeDC made to its window's handle, guarded by DcMapLock. ReleaseDC removes an
// entry before presenting, and WindowFromDC reads it.
std::map<HDC, HWND>& DcWindows() {
    static auto* map = new std::map<HDC, HWND>;
    return *map;
}

// One 32-bit top-down DIB per top-level window, as large as the whole window rectangle. It is
// reused while the size matches and replaced otherwise, which drops its contents. A window of zero
// size still gets a 1x1 bitmap.
void EnsureBackBuffer(Window* top) {
    int w = std::max(1, top->FRect.Width()), h = std::max(1, top->FRect.Height());
    if (top->FBackBuffer) {
        BITMAP bm{};
        GetObject(top->FBackBuffer, sizeof bm, &bm);
        if (bm.bmWidth == w && bm.bmHeight == h)
            return;
        DeleteObject(top->FBackBuffer);
        top->FBackBuffer = nullptr;
    }
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // If creation fails, FBackBuffer stays null, and MakeDC, UpdateLayeredWindow and
    // GetWindowSurface check for that.
    top->FBackBuffer = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
}

// A DC that draws into the top-level window's back buffer at the window's (or client's) origin, clipped to
// `clip` (screen coordinates) when given, else to what is visible.
HDC MakeDC(Window* hwnd, bool wholeWindow, bool clipChildren, HRGN screenClip) {
    // Every window in a tree draws into its top-level ancestor's buffer, at its position inside
    // that window. With the top-level window at (100,50) and a child's client area at screen
    // (130,90), the target offset is (30,40).
    Window* top = TopLevelOf(hwnd);
    EnsureBackBuffer(top);
    if (!top->FBackBuffer)
        return nullptr;
    TRect topRect = ScreenWindowRect(top);
    TRect area = wholeWindow ? ScreenWindowRect(hwnd) : ScreenClientRect(hwnd);
    HDC dc = CreateTargetDC(top->FBackBuffer, area.Left - topRect.Left, area.Top - topRect.Top);
    if (!dc)
        return nullptr;
    // The screen origin is recorded in the DC; ReleaseDC reads it back with GetDCOrgEx to learn
    // where to present.
    SetDCOrg(dc, area.Left, area.Top);
    Rgn vis(VisibleScreenRegion(hwnd, wholeWindow, clipChildren));
    if (screenClip)
        CombineRgn(vis.H, vis.H, screenClip, RGN_AND);
    // The clip is built in screen coordinates and then moved to the DC's own coordinates, where
    // the area's top-left is (0,0).
    OffsetRgn(vis.H, -area.Left, -area.Top);
    SetMetaClipRgn(dc, vis.H);
    // Registered under the lock so ReleaseDC and WindowFromDC on other threads see it.
    std::lock_guard<std::mutex> guard(DcMapLock());
    DcWindows()[dc] = hwnd->FHandle;
    return dc;
}

// Moves a screen rectangle into the top-level window's coordinates and clamps it to the window.
// With the top-level window at (100,50) and 200x100 in size, (90,60,150,200) becomes
// (-10,10,50,150) and then (0,10,50,100). Nothing is presented when the result is empty.
void Present(Window* hwnd, const TRect& screen) {
    Window* top = TopLevelOf(hwnd);
    TRect topRect = ScreenWindowRect(top);
    TRect dirty = Shift(screen, -topRect.Left, -topRect.Top);
    dirty.Left = std::max(dirty.Left, 0);
    dirty.Top = std::max(dirty.Top, 0);
    dirty.Right = std::min(dirty.Right, topRect.Width());
    dirty.Bottom = std::min(dirty.Bottom, topRect.Height());
    if (!dirty.IsEmpty())
        ScreenBackend().Present(top->FHandle, dirty);
}

// An allocated but empty update region (left after validation) is not pending. A pending erase
// alone does not count either.
bool HasPending(Window* w) {
    if (w->FFrameNeeded || w->FInternalPaint)
        return true;
    if (!w->FUpdate)
        return false;
    TRect box;
    return GetRgnBox(w->FUpdate, &box) != NULLREGION;
}

// Invalidations asked for by other threads wait here for the window's own thread. The pending lock is a
// leaf: nothing that takes another lock of the window system (the state lock behind Validate, a queue's lock,
// the backend's) runs while it is held, so it cannot take part in a cycle whichever lock its caller holds.
struct PendingInvalidation {
    // The handle, not the Window pointer, is kept, so a window destroyed meanwhile is found out by
    // Validate when the entry is applied.
    HWND FHwnd;
    DWORD FThreadId; // the window's thread, fixed when it was made: no lookup under the pending lock
    // True when the caller passed no rectangle; FRect then holds nothing useful.
    bool FWhole;
    TRect FRect;
    // RDW_UPDATENOW and RDW_ERASENOW are removed before queuing, since painting happens only on
    // the window's own thread.
    UINT FFlags;
};
std::mutex& PendingLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}
std::deque<PendingInvalidation>& Pending() {
    static auto* pending = new std::deque<PendingInvalidation>;
    return *pending;
}

// Applies invalidation flags to a window; rgn is in the window's client coordinates (null: all of it).
void Invalidate(Window* w, HRGN rgn, UINT flags) {
    // Only the window's own visible flag and FRedraw are checked, not its ancestors'.
    bool visible = w->IsVisibleFlag() && w->FRedraw;
    // Invalidation of a hidden window or one with redraw off does nothing, and its children are
    // not reached either.
    if (flags & RDW_INVALIDATE) {
        if (!visible)
            return;
        Rgn area(ClientRectOf(w));
        if (rgn)
            CombineRgn(area.H, area.H, rgn, RGN_AND);
        if (!w->FUpdate)
            w->FUpdate = CreateRectRgn(0, 0, 0, 0);
        CombineRgn(w->FUpdate, w->FUpdate, area.H, RGN_OR);
        if (flags & RDW_ERASE)
            w->FEraseNeeded = true;
        if (flags & RDW_FRAME)
            w->FFrameNeeded = true;
        if (flags & RDW_INTERNALPAINT)
            w->FInternalPaint = true;
        // Children follow when RDW_ALLCHILDREN is given, or else unless RDW_NOCHILDREN is given or
        // the window has WS_CLIPCHILDREN. For example, a plain RDW_INVALIDATE on a WS_CLIPCHILDREN
        // parent stops here.
        bool children =
            (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->FStyle & WS_CLIPCHILDREN));
        if (!children)
            return;
        for (Window* child : w->FChildren) {
            if (!child->IsVisibleFlag())
                continue;
            // The part of the area over the child, in the child's client coordinates.
            Rgn over(child->FRect);
            CombineRgn(over.H, over.H, area.H, RGN_AND);
            TRect box;
            if (GetRgnBox(over.H, &box) == NULLREGION)
                continue;
            // A covered part that reaches outside the child's client rectangle lies on its frame,
            // so only then does the child get RDW_FRAME; the parent's own RDW_FRAME is not passed
            // on.
            bool touchesFrame = box.Left < child->FClient.Left || box.Top < child->FClient.Top ||
                                box.Right > child->FClient.Right || box.Bottom > child->FClient.Bottom;
            OffsetRgn(over.H, -child->FClient.Left, -child->FClient.Top);
            Invalidate(child, over.H, (flags & ~RDW_FRAME) | (touchesFrame ? RDW_FRAME : 0));
        }
        return;
    }
    // Reached only when RDW_INVALIDATE is absent; a call with both flags only invalidates.
    if (flags & RDW_VALIDATE) {
        if (w->FUpdate) {
            if (rgn)
                CombineRgn(w->FUpdate, w->FUpdate, rgn, RGN_DIFF);
            else
                SetRectRgn(w->FUpdate, 0, 0, 0, 0);
        }
        // The pending flags are cleared only when the whole window is validated. A partial
        // validation leaves a pending frame or erase in place.
        if (!rgn) {
            w->FInternalPaint = false;
            if (flags & RDW_NOFRAME)
                w->FFrameNeeded = false;
            if (flags & RDW_NOERASE)
                w->FEraseNeeded = false;
        }
        // Without RDW_ALLCHILDREN children keep their update regions. A partial region is first
        // clipped to the child's client rectangle in parent coordinates, then moved into the
        // child's.
        if (flags & RDW_ALLCHILDREN)
            for (Window* child : w->FChildren) {
                if (!rgn) {
                    Invalidate(child, nullptr, flags);
                    continue;
                }
                Rgn over(ClientRectOf(child));
                OffsetRgn(over.H, child->FClient.Left, child->FClient.Top);
                CombineRgn(over.H, over.H, rgn, RGN_AND);
                OffsetRgn(over.H, -child->FClient.Left, -child->FClient.Top);
                Invalidate(child, over.H, flags);
            }
    }
}

// WM_PAINT is sent synchronously, and the window is looked up again because its handler may
// destroy it. Child handles are copied before the recursion, since painting can change the child
// list.
void UpdateNow(HWND handle, bool children) {
    Window* w = Validate(handle);
    if (w && w->IsVisibleFlag() && HasPending(w))
        SendMessage(handle, WM_PAINT, 0, 0);
    w = Validate(handle);
    if (!children || !w)
        return;
    std::vector<HWND> list;
    for (Window* child : w->FChildren)
        list.push_back(child->FHandle);
    for (HWND child : list)
        UpdateNow(child, true);
}

// Under the state lock, which guards the child lists. Only this thread's windows are looked into: another
// thread changes its windows' styles without the lock.
Window* FindPaint(Window* w, DWORD threadId) {
    // Depth-first, parent before children, and the first match wins. A hidden or non-redrawing
    // window of this thread hides its whole subtree. Other threads' windows are skipped
    // themselves, but their children are still searched.
    if (w->FThreadId == threadId) {
        if (!w->IsVisibleFlag() || !w->FRedraw)
            return nullptr;
        if (HasPending(w))
            return w;
    }
    for (Window* child : w->FChildren)
        if (Window* found = FindPaint(child, threadId))
            return found;
    return nullptr;
}

// Takes the invalidations other threads queued for windows of this thread. Windows that went meanwhile are
// dropped when they are applied, outside the pending lock.
void TakePendingInvalidations(DWORD threadId) {
    // Matching entries are moved out under the lock and applied after it is released, because
    // RedrawWindow takes the state lock and the pending lock must stay a leaf. Their order is
    // kept.
    std::deque<PendingInvalidation> mine;
    {
        std::lock_guard<std::mutex> guard(PendingLock());
        auto& all = Pending();
        for (auto it = all.begin(); it != all.end();) {
            if (it->FThreadId == threadId) {
                mine.push_back(*it);
                it = all.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& p : mine)
        if (Validate(p.FHwnd))
            RedrawWindow(p.FHwnd, p.FWhole ? nullptr : &p.FRect, nullptr, p.FFlags);
}

// The window's frame in the classic look: borders, caption and scroll bars.
// An MDI child's caption: its icon (the small one, else the big one, else its class's) and three boxes.
void PaintMdiCaptionParts(Window* hwnd, HDC dc, const TRect& caption) {
    // Nothing is drawn when the caption has no room for the close box. The minimize and maximize
    // boxes are drawn only when the minimize box has room.
    CaptionParts parts = CaptionPartsOf(hwnd, caption);
    if (parts.FClose.Width() <= 0)
        return;
    HICON icon = hwnd->FIconSmall ? hwnd->FIconSmall : hwnd->FIconBig;
    if (!icon && hwnd->FClass)
        icon = hwnd->FClass->FIconSm ? hwnd->FClass->FIconSm : hwnd->FClass->FIcon;
    if (icon)
        DrawIconEx(dc, parts.FIcon.Left, parts.FIcon.Top, icon, parts.FIcon.Width(), parts.FIcon.Height(), 0,
                   nullptr, DI_NORMAL);
    DWORD style = hwnd->FStyle;
    if (parts.FMinimize.Width() > 0) {
        // A minimized child offers to come back in place of minimizing.
        DrawFrameControl(dc, &parts.FMinimize, DFC_CAPTION,
                         ((style & WS_MINIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMIN) |
                             ((style & WS_MINIMIZEBOX) ? 0 : DFCS_INACTIVE));
        // A maximized child shows restore here; a box the style lacks is drawn inactive. The close
        // box below is always drawn active.
        DrawFrameControl(dc, &parts.FMaximize, DFC_CAPTION,
                         ((style & WS_MAXIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX) |
                             ((style & WS_MAXIMIZEBOX) ? 0 : DFCS_INACTIVE));
    }
    DrawFrameControl(dc, &parts.FClose, DFC_CAPTION, DFCS_CAPTIONCLOSE);
}

// Draws through the window DC with the client area excluded, so only non-client pixels change. r
// shrinks inward with each layer (BF_ADJUST or InflateRect), so the caption, edges and bars land
// inside what came before.
void PaintDefaultFrame(Window* hwnd) {
    HDC dc = GetWindowDC(hwnd->FHandle);
    if (!dc)
        return;
    TRect r{0, 0, hwnd->FRect.Width(), hwnd->FRect.Height()};
    // FClient and FRect share one coordinate space, so shifting by FRect's corner gives the client
    // rectangle in window coordinates.
    TRect client = Shift(hwnd->FClient, -hwnd->FRect.Left, -hwnd->FRect.Top);
    ExcludeClipRect(dc, client.Left, client.Top, client.Right, client.Bottom);
    DWORD style = hwnd->FStyle, ex = hwnd->FExStyle;
    if (style & WS_THICKFRAME) {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        // EDGE_RAISED is two pixels wide; the rest of SM_CXFRAME is filled with button face one
        // ring at a time. With SM_CXFRAME 4, two rings are drawn.
        int rest = GetSystemMetrics(SM_CXFRAME) - 2;
        for (int i = 0; i < rest; ++i) {
            FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
            InflateRect(&r, -1, -1);
        }
    } else if ((style & WS_DLGFRAME) || (ex & WS_EX_DLGMODALFRAME)) {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        InflateRect(&r, -1, -1);
    } else if (style & WS_BORDER) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
    }
    // WS_CAPTION is a two-bit mask, and both bits must be set.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        int h = (ex & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
        // The caption fill is one pixel shorter than h; the separator line below takes that pixel,
        // and r.Top then moves down by h.
        TRect caption{r.Left, r.Top, r.Right, r.Top + h - 1};
        // MDI children ask the MDI code; other windows look active when their top-level ancestor
        // is this thread's active window.
        bool active = IsMdiChild(hwnd) ? MdiChildLooksActive(hwnd)
                                       : CurrentThreadInput().FActive == H(TopLevelOf(hwnd));
        FillRect(dc, &caption, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        TRect line{r.Left, caption.Bottom, r.Right, caption.Bottom + 1};
        FillRect(dc, &line, GetSysColorBrush(COLOR_BTNFACE));
        if (IsMdiChild(hwnd)) {
            PaintMdiCaptionParts(hwnd, dc, caption);
            // The title text is narrowed to lie between the icon and the first caption box.
            CaptionParts parts = CaptionPartsOf(hwnd, caption);
            if (parts.FIcon.Width() > 0)
                caption.Left = parts.FIcon.Right;
            if (parts.FClose.Width() > 0)
                caption.Right = parts.FMinimize.Width() > 0 ? parts.FMinimize.Left : parts.FClose.Left;
        } else if (style & WS_SYSMENU) {
            int bw = GetSystemMetrics((ex & WS_EX_TOOLWINDOW) ? SM_CXSMSIZE : SM_CXSIZE);
            TRect button{caption.Right - bw - 2, caption.Top + 2, caption.Right - 2, caption.Bottom - 2};
            DrawFrameControl(dc, &button, DFC_CAPTION, DFCS_CAPTIONCLOSE);
            caption.Right = button.Left;
        }
        caption.Left += 3;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        DrawTextA(dc, hwnd->FText.c_str(), int(hwnd->FText.size()), &caption,
                  DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
        SelectObject(dc, old);
        r.Top += h;
    }
    if (ex & WS_EX_CLIENTEDGE)
        DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    else if (ex & WS_EX_STATICEDGE)
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    // Finds the bar by hit-testing a point on it: just right of the client area for the vertical
    // bar, just below it for the horizontal one. ScrollBarHit works in screen coordinates, so its
    // rectangles are shifted back by the window origin.
    auto paintBar = [&](int bar) {
        bool vert = bar == SB_VERT;
        TPoint probe = vert ? TPoint{client.Right, client.Top} : TPoint{client.Left, client.Bottom};
        TPoint o = WindowOrigin(hwnd);
        ScrollHit hit = ScrollBarHit(hwnd->FHandle, bar, {o.X + probe.X, o.Y + probe.Y});
        TRect b = Shift(hit.FBar, -o.X, -o.Y);
        const ScrollState& s = vert ? hwnd->FVScroll : hwnd->FHScroll;
        bool disabled = s.FDisabled == ESB_DISABLE_BOTH;
        int arrow = vert ? GetSystemMetrics(SM_CYVSCROLL) : GetSystemMetrics(SM_CXHSCROLL);
        // The arrows are capped at half the bar, so a short bar shows two equal arrows and no
        // track. A 30-pixel bar with 17-pixel arrows gets 15-pixel arrows.
        arrow = std::min(arrow, (vert ? b.Height() : b.Width()) / 2);
        TRect a1 = vert ? TRect{b.Left, b.Top, b.Right, b.Top + arrow}
                        : TRect{b.Left, b.Top, b.Left + arrow, b.Bottom};
        TRect a2 = vert ? TRect{b.Left, b.Bottom - arrow, b.Right, b.Bottom}
                        : TRect{b.Right - arrow, b.Top, b.Right, b.Bottom};
        UINT inactive = disabled ? DFCS_INACTIVE : 0;
        DrawFrameControl(dc, &a1, DFC_SCROLL, (vert ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | inactive);
        DrawFrameControl(dc, &a2, DFC_SCROLL, (vert ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | inactive);
        TRect track =
            vert ? TRect{b.Left, a1.Bottom, b.Right, a2.Top} : TRect{a1.Right, b.Top, a2.Left, b.Bottom};
        FillRect(dc, &track, GetSysColorBrush(COLOR_SCROLLBAR));
        // The thumb is drawn only when the bar is enabled, the hit test reports a track and the
        // track is longer than 8 pixels. Its length is what FTrackLength leaves of the track: 100
        // pixels with FTrackLength 80 give a 20-pixel thumb.
        if (!disabled && hit.FTrackLength >= 0 && (vert ? track.Height() : track.Width()) > 8) {
            int thumbLen = (vert ? track.Height() : track.Width()) - hit.FTrackLength;
            int start = hit.FThumbStart - (vert ? o.Y : o.X);
            TRect thumb = vert ? TRect{b.Left, start, b.Right, start + thumbLen}
                               : TRect{start, b.Top, start + thumbLen, b.Bottom};
            DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
        }
    };
    if (style & WS_VSCROLL)
        paintBar(SB_VERT);
    if (style & WS_HSCROLL)
        paintBar(SB_HORZ);
    // Fills the square where the two bars meet, which neither bar covers.
    if ((style & WS_VSCROLL) && (style & WS_HSCROLL)) {
        TRect corner{client.Right, client.Bottom, client.Right + GetSystemMetrics(SM_CXVSCROLL),
                     client.Bottom + GetSystemMetrics(SM_CYHSCROLL)};
        FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
    }
    ReleaseDC(hwnd->FHandle, dc);
}

} // namespace

// This thread's queued invalidations are applied first so the windows they touch can be found.
// With a filter, only that window's subtree is searched.
Window* FindWindowToPaint(DWORD threadId, HWND filterHandle) {
    TakePendingInvalidations(threadId);
    Window* desktop = Validate(GetDesktopWindow());
    // Under the state lock, so no other thread links or unlinks a window during the walk.
    std::lock_guard<std::recursive_mutex> guard(GetState().FLock);
    if (filterHandle) {
        Window* filter = Validate(filterHandle);
        return filter ? FindPaint(filter, threadId) : nullptr;
    }
    for (Window* top : desktop->FChildren)
        if (Window* found = FindPaint(top, threadId))
            return found;
    return nullptr;
}

// A window without a region takes its whole rectangle. The point is moved from parent client
// coordinates into window coordinates, where FRegion is kept.
bool WindowRegionContains(Window* w, TPoint parentPoint) {
    if (!w->FRegion)
        return true;
    return PtInRegion(w->FRegion, parentPoint.X - w->FRect.Left, parentPoint.Y - w->FRect.Top) != FALSE;
}

// Drops every reference the window system keeps to the window, then frees its update region, shape
// and back buffer. It must run on the window's own thread, because the focus and active handles
// come from that thread's input state.
void OnWindowDestroyed(Window* hwnd) {
    ForgetWindowMessages(hwnd);
    {
        std::lock_guard<std::mutex> guard(PendingLock());
        auto& all = Pending();
        all.erase(std::remove_if(all.begin(), all.end(), [hwnd](const PendingInvalidation& p) { return p.FHwnd == hwnd->FHandle; }),
                  all.end());
    }
    ForgetSystemMenu(hwnd->FHandle);
    State& s = GetState();
    HWND handle = hwnd->FHandle;
    if (s.FCapture == handle)
        s.FCapture = nullptr;
    ThreadInput& input = CurrentThreadInput(); // a window is freed on its own thread
    if (input.FFocus == handle)
        input.FFocus = nullptr;
    ForgetComposition(handle); // its composition goes with it, never to another window
    if (input.FActive == handle)
        input.FActive = nullptr;
    if (s.FTracked == handle)
        s.FTracked = nullptr;
    if (hwnd->FUpdate)
        DeleteObject(hwnd->FUpdate);
    if (hwnd->FRegion)
        DeleteObject(hwnd->FRegion);
    if (hwnd->FBackBuffer)
        DeleteObject(hwnd->FBackBuffer);
    // The fields are nulled so later reads and another call find nothing to free.
    hwnd->FUpdate = hwnd->FRegion = nullptr;
    hwnd->FBackBuffer = nullptr;
}

// Moving, sizing, showing or hiding a window repaints what it uncovered and what it now shows.
void OnWindowGeometryChanged(Window* hwnd, const TRect& oldScreen, bool shownOrHidden) {
    // A top-level window draws into its own buffer, so a pure move repaints nothing. Only showing,
    // hiding or a size change repaints it completely.
    if (!hwnd->IsChild()) {
        if (hwnd->IsVisibleFlag()) {
            EnsureBackBuffer(hwnd);
            BITMAP bm{};
            GetObject(hwnd->FBackBuffer, sizeof bm, &bm);
            if (shownOrHidden || oldScreen.Width() != hwnd->FRect.Width() ||
                oldScreen.Height() != hwnd->FRect.Height())
                RedrawWindow(hwnd->FHandle, nullptr, nullptr,
                             RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        }
        return;
    }
    // For a child, the parent repaints the child's old place and the child repaints all of itself,
    // which covers both the uncovered and the newly covered areas.
    Window* parent = hwnd->FParent;
    TRect now = ScreenWindowRect(hwnd);
    bool moved = !(now == oldScreen);
    if (!moved && !shownOrHidden)
        return;
    if (parent && ReallyVisible(parent)) {
        TPoint po = ClientOrigin(parent);
        TRect old = Shift(oldScreen, -po.X, -po.Y);
        RedrawWindow(parent->FHandle, &old, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
    if (hwnd->IsVisibleFlag())
        RedrawWindow(hwnd->FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

// Sets the frame flag. Invalidate with no region also adds the whole client area, so the client
// repaints too; children are left alone.
void RedrawNonClient(Window* hwnd) {
    if (hwnd)
        RedrawWindow(hwnd->FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
}

void PaintFrame(Window* hwnd) {
    PaintDefaultFrame(hwnd);
}

} // namespace user

using namespace user;

// A null handle redraws every top-level window completely, with frames and all children.
BOOL RedrawWindow(HWND handle, const TRect* rect, HRGN rgn, UINT flags) {
    if (!handle) {
        for (HWND top : TopLevelWindows())
            RedrawWindow(top, nullptr, nullptr, flags | RDW_FRAME | RDW_ALLCHILDREN);
        return TRUE;
    }
    Window* hwnd;
    DWORD owner;
    {
        // The state lock keeps the window alive while its thread is read; it is let go before the pending
        // lock is taken (see PendingLock).
        State& s = GetState();
        std::lock_guard<std::recursive_mutex> guard(s.FLock);
        hwnd = Validate(handle);
        if (!hwnd)
            return FALSE;
        owner = hwnd->FThreadId;
    }
    // A call from another thread is queued and the owner woken; it returns TRUE before anything is
    // applied. The region argument is not queued, so a region with no rectangle is recorded as the
    // whole window.
    if (owner != GetCurrentThreadId()) {
        // From another thread: the window's own thread applies it when it next looks for work.
        {
            std::lock_guard<std::mutex> pending(PendingLock());
            Pending().push_back({handle, owner, rect == nullptr, rect ? *rect : TRect{},
                                 flags & ~(RDW_UPDATENOW | RDW_ERASENOW)});
        }
        ScreenBackend().Wake();
        return TRUE;
    }
    // A region takes precedence over a rectangle; both are in client coordinates.
    if (flags & (RDW_INVALIDATE | RDW_VALIDATE)) {
        if (rgn) {
            Invalidate(hwnd, rgn, flags);
        } else if (rect) {
            Rgn r(*rect);
            Invalidate(hwnd, r.H, flags);
        } else {
            Invalidate(hwnd, nullptr, flags);
        }
    }
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
        UpdateNow(handle, flags & RDW_ALLCHILDREN);
    return TRUE;
}

BOOL InvalidateRect(HWND handle, const TRect* rect, BOOL erase) {
    return RedrawWindow(handle, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL InvalidateRgn(HWND handle, HRGN rgn, BOOL erase) {
    return RedrawWindow(handle, nullptr, rgn, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL ValidateRect(HWND handle, const TRect* rect) {
    // Validating the whole window also clears a pending frame and erase; validating a rectangle
    // leaves them.
    return RedrawWindow(handle, rect, nullptr, RDW_VALIDATE | (rect ? 0 : RDW_NOFRAME | RDW_NOERASE));
}

BOOL ValidateRgn(HWND handle, HRGN rgn) {
    return RedrawWindow(handle, nullptr, rgn, RDW_VALIDATE | (rgn ? 0 : RDW_NOFRAME | RDW_NOERASE));
}

BOOL UpdateWindow(HWND handle) {
    if (!Validate(handle))
        return FALSE;
    UpdateNow(handle, true);
    return TRUE;
}

// The box is in client coordinates, empty when nothing is invalid. A nonzero WM_ERASEBKGND reply
// clears the erase flag, and the window is checked again because the handler may destroy it.
BOOL GetUpdateRect(HWND handle, TRect* rect, BOOL erase) {
    Window* hwnd = Validate(handle);
    if (!hwnd)
        return FALSE;
    TRect box{};
    bool any = hwnd->FUpdate && GetRgnBox(hwnd->FUpdate, &box) != NULLREGION;
    if (rect)
        *rect = any ? box : TRect{};
    if (any && erase && hwnd->FEraseNeeded) {
        HDC dc = GetDC(handle);
        LRESULT erased = SendMessage(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        if (Validate(handle))
            hwnd->FEraseNeeded = !erased;
        ReleaseDC(handle, dc);
    }
    return any ? TRUE : FALSE;
}

// The region is copied after the optional erase; a window with no update region yields an empty
// region and NULLREGION.
int GetUpdateRgn(HWND handle, HRGN rgn, BOOL erase) {
    Window* hwnd = Validate(handle);
    if (!hwnd || !rgn)
        return ERROR;
    if (!hwnd->FUpdate) {
        SetRectRgn(rgn, 0, 0, 0, 0);
        return NULLREGION;
    }
    TRect box;
    GetUpdateRect(handle, &box, erase);
    hwnd = Validate(handle);
    if (!hwnd || !hwnd->FUpdate) {
        SetRectRgn(rgn, 0, 0, 0, 0);
        return hwnd ? NULLREGION : ERROR;
    }
    return CombineRgn(rgn, hwnd->FUpdate, nullptr, RGN_COPY);
}

// Takes the update region and clears every pending flag before sending anything, so paints asked
// for during WM_NCPAINT or WM_ERASEBKGND start fresh. The region, moved to screen coordinates,
// clips the DC to the invalid part.
HDC BeginPaint(HWND handle, PAINTSTRUCT* ps) {
    Window* hwnd = Validate(handle);
    if (!hwnd || !ps)
        return nullptr;
    CaretOffForPaint(hwnd);
    bool erase = hwnd->FEraseNeeded;
    bool frame = hwnd->FFrameNeeded;
    // When only a frame or internal paint was pending, FUpdate may be null; the empty region then
    // clips the DC to nothing and rcPaint is empty.
    Rgn update(hwnd->FUpdate);
    hwnd->FUpdate = nullptr;
    hwnd->FEraseNeeded = hwnd->FFrameNeeded = hwnd->FInternalPaint = false;
    if (frame) {
        SendMessage(handle, WM_NCPAINT, 1, 0);
        if (!Validate(handle))
            return nullptr;
    }
    TPoint o = ClientOrigin(hwnd);
    OffsetRgn(update.H, o.X, o.Y);
    HDC dc = MakeDC(hwnd, false, hwnd->FStyle & WS_CLIPCHILDREN, update.H);
    ps->hdc = dc;
    ps->fRestore = FALSE;
    ps->fIncUpdate = FALSE;
    if (!dc) {
        ps->rcPaint = {};
        ps->fErase = FALSE;
        return nullptr;
    }
    GetClipBox(dc, &ps->rcPaint);
    // fErase is TRUE only when an erase was pending and WM_ERASEBKGND returned zero.
    ps->fErase =
        erase ? (SendMessage(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE) : FALSE;
    return dc;
}

// Releasing the DC presents what was painted.
BOOL EndPaint(HWND handle, const PAINTSTRUCT* ps) {
    if (!ps || !ps->hdc)
        return FALSE;
    ReleaseDC(handle, ps->hdc);
    return TRUE;
}

// A null handle or the desktop gives a screen DC. A client DC clips children when asked or when
// the window has WS_CLIPCHILDREN; a window DC only when asked.
HDC GetDCEx(HWND handle, HRGN clip, DWORD flags) {
    if (!handle)
        return CreateScreenDC();
    Window* hwnd = Validate(handle);
    if (!hwnd)
        return nullptr;
    if (hwnd == GetState().FDesktop)
        return CreateScreenDC();
    bool whole = flags & DCX_WINDOW;
    bool clipChildren = (flags & DCX_CLIPCHILDREN) || (!whole && (hwnd->FStyle & WS_CLIPCHILDREN));
    Rgn screenClip;
    HRGN useClip = nullptr;
    // The clip region counts only with DCX_INTERSECTRGN or DCX_EXCLUDERGN. For a client DC at
    // screen (200,100), a clip of (0,0,10,10) becomes (200,100,210,110); exclusion takes the whole
    // area less that.
    if (clip && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) {
        // The clip region comes in window or client coordinates of the DC.
        TRect area = whole ? ScreenWindowRect(hwnd) : ScreenClientRect(hwnd);
        CombineRgn(screenClip.H, clip, nullptr, RGN_COPY);
        OffsetRgn(screenClip.H, area.Left, area.Top);
        if (flags & DCX_EXCLUDERGN) {
            Rgn all(area);
            CombineRgn(screenClip.H, all.H, screenClip.H, RGN_DIFF);
        }
        useClip = screenClip.H;
    }
    return MakeDC(hwnd, whole, clipChildren, useClip);
}

HDC GetDC(HWND handle) {
    return GetDCEx(handle, nullptr, 0);
}

HDC GetWindowDC(HWND handle) {
    return GetDCEx(handle, nullptr, DCX_WINDOW);
}

// The DC knows its window: the handle given is not needed.
int ReleaseDC(HWND, HDC dc) {
    if (!dc)
        return 0;
    // The DC leaves the map before presenting, so WindowFromDC never returns a DC that is being
    // deleted. DCs not in the map, such as screen DCs, are only deleted.
    HWND ownerHandle = nullptr;
    {
        std::lock_guard<std::mutex> guard(DcMapLock());
        auto it = DcWindows().find(dc);
        if (it != DcWindows().end()) {
            ownerHandle = it->second;
            DcWindows().erase(it);
        }
    }
    if (Window* owner = Validate(ownerHandle)) {
        TRect box;
        POINT org;
        GetDCOrgEx(dc, &org);
        if (GetClipBox(dc, &box) != NULLREGION) {
            // The clip box is in logical units; the window system never changes the mapping, so at most
            // the painter moved the origins: present the whole DC area then.
            TRect area = Shift(box, org.X, org.Y);
            POINT vp, wo;
            GetViewportOrgEx(dc, &vp);
            GetWindowOrgEx(dc, &wo);
            // For example, a painter that called SetViewportOrgEx gets the whole window presented.
            if (vp.X != 0 || vp.Y != 0 || wo.X != 0 || wo.Y != 0)
                area = ScreenWindowRect(owner);
            Present(owner, area);
        }
    }
    DeleteDC(dc);
    return 1;
}

// Known only for DCs from GetDCEx, GetDC, GetWindowDC or BeginPaint that have not been released.
HWND WindowFromDC(HDC dc) {
    std::lock_guard<std::mutex> guard(DcMapLock());
    auto it = DcWindows().find(dc);
    return it == DcWindows().end() ? nullptr : it->second;
}

// Takes ownership of rgn, in window coordinates, and deletes the previous region. Without redraw
// nothing is repainted and the backend is not told.
int SetWindowRgn(HWND handle, HRGN rgn, BOOL redraw) {
    Window* hwnd = Validate(handle);
    if (!hwnd)
        return 0;
    TRect before = ScreenWindowRect(hwnd);
    if (hwnd->FRegion)
        DeleteObject(hwnd->FRegion);
    hwnd->FRegion = rgn;
    if (redraw) {
        OnWindowGeometryChanged(hwnd, before, true);
        if (!hwnd->IsChild())
            ScreenBackend().TopLevelChanged(handle);
    }
    return 1;
}

// Copies into the caller's region; ERROR when the window has no region.
int GetWindowRgn(HWND handle, HRGN rgn) {
    Window* hwnd = Validate(handle);
    if (!hwnd || !hwnd->FRegion || !rgn)
        return ERROR;
    return CombineRgn(rgn, hwnd->FRegion, nullptr, RGN_COPY);
}

// Without a scroll rectangle the children are shifted by dx and dy. Pixels are never moved: the
// clip, the scroll rectangle or else the whole client area is invalidated and erased.
BOOL ScrollWindow(HWND handle, int dx, int dy, const TRect* scroll, const TRect* clip) {
    Window* hwnd = Validate(handle);
    if (!hwnd)
        return FALSE;
    // Moves the children with the contents and repaints the whole area: correct, if not the cheapest.
    if (!scroll) {
        std::vector<HWND> children;
        for (Window* child : hwnd->FChildren)
            children.push_back(child->FHandle);
        for (HWND childHandle : children)
            if (Window* child = Validate(childHandle))
                SetWindowPos(childHandle, nullptr, child->FRect.Left + dx, child->FRect.Top + dy, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    const TRect* area = clip ? clip : scroll;
    InvalidateRect(handle, area, TRUE);
    return TRUE;
}

// Only LWA_ALPHA is acted on. Every successful call switches off per-pixel alpha and presents the
// whole window again.
BOOL SetLayeredWindowAttributes(HWND handle, COLORREF, BYTE alpha, DWORD flags) {
    Window* hwnd = Validate(handle);
    if (!hwnd || !(hwnd->FExStyle & WS_EX_LAYERED))
        return FALSE;
    if (flags & LWA_ALPHA) {
        hwnd->FAlpha = alpha;
        hwnd->FLayeredAlpha = true;
    }
    hwnd->FPerPixelAlpha = false;
    ScreenBackend().Present(handle, {0, 0, hwnd->FRect.Width(), hwnd->FRect.Height()});
    return TRUE;
}

BOOL UpdateLayeredWindow(HWND handle, HDC, const TPoint* pos, const TSize* size, HDC src, const TPoint* srcPos,
                         COLORREF, const BLENDFUNCTION* blend, DWORD flags) {
    Window* hwnd = Validate(handle);
    if (!hwnd || !(hwnd->FExStyle & WS_EX_LAYERED) || hwnd->IsChild())
        return FALSE;
    // A missing position or size is taken from the current rectangle. SetWindowPos may destroy the
    // window, hence the second lookup.
    if (pos || size) {
        int x = pos ? pos->X : hwnd->FRect.Left, y = pos ? pos->Y : hwnd->FRect.Top;
        int w = size ? size->cx : hwnd->FRect.Width(), h = size ? size->cy : hwnd->FRect.Height();
        SetWindowPos(handle, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
        hwnd = Validate(handle);
        if (!hwnd)
            return FALSE;
    }
    EnsureBackBuffer(hwnd);
    if (src && hwnd->FBackBuffer) {
        HDC dst = CreateTargetDC(hwnd->FBackBuffer, 0, 0);
        TPoint sp = srcPos ? *srcPos : TPoint{};
        // The source is copied into the back buffer at (0,0), as large as the window.
        BitBlt(dst, 0, 0, hwnd->FRect.Width(), hwnd->FRect.Height(), src, sp.X, sp.Y, SRCCOPY);
        DeleteDC(dst);
    }
    // Per-pixel alpha needs ULW_ALPHA, a blend and AC_SRC_ALPHA; constant alpha comes from the
    // blend, else 255.
    hwnd->FPerPixelAlpha = (flags & ULW_ALPHA) && blend && blend->AlphaFormat == AC_SRC_ALPHA;
    hwnd->FAlpha = blend ? blend->SourceConstantAlpha : 255;
    hwnd->FLayeredAlpha = true;
    ScreenBackend().Present(handle, {0, 0, hwnd->FRect.Width(), hwnd->FRect.Height()});
    return TRUE;
}

BOOL LayeredWindowsTranslucent() {
    return ScreenBackend().Composited() ? TRUE : FALSE;
}

// The duration is not used and nothing is animated: the window is only hidden, or shown and
// painted at once.
BOOL AnimateWindow(HWND handle, DWORD, DWORD flags) {
    if (!Validate(handle))
        return FALSE;
    if (flags & AW_HIDE)
        return ShowWindow(handle, SW_HIDE), TRUE;
    ShowWindow(handle, (flags & AW_ACTIVATE) ? SW_SHOW : SW_SHOWNA);
    UpdateWindow(handle);
    return TRUE;
}

// Hands the backend the back buffer's bits, which stay owned by the window and are valid until the
// buffer is replaced on a resize or freed with the window. Region is the window's own handle, not
// a copy.
BOOL GetWindowSurface(HWND handle, WindowSurface* surface) {
    Window* hwnd = Validate(handle);
    if (!hwnd || hwnd->IsChild() || !surface)
        return FALSE;
    EnsureBackBuffer(hwnd);
    DIBSECTION ds{};
    if (!hwnd->FBackBuffer || GetObject(hwnd->FBackBuffer, sizeof ds, &ds) != sizeof ds)
        return FALSE;
    surface->Bits = static_cast<const uint8_t*>(ds.dsBm.bmBits);
    surface->Width = ds.dsBm.bmWidth;
    surface->Height = ds.dsBm.bmHeight;
    surface->Stride = ds.dsBm.bmWidthBytes;
    surface->Alpha = hwnd->FLayeredAlpha ? hwnd->FAlpha : 255;
    surface->PerPixelAlpha = hwnd->FPerPixelAlpha;
    surface->Region = hwnd->FRegion;
    return TRUE;
}

} // namespace win
