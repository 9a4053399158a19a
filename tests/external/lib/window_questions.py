# The windows' names and states a check waits on, the focus, the keys and text it sends, the program's pop-up
# windows and the title bar a window manager draws over a window, grabbed for the OCR program: answered by one
# process over a pipe (lib/window_questions.sh, which every check of the editor starts), where each try of a
# wait would otherwise start a program or two (xdotool, xwininfo, xprop, ImageMagick's grab and crop), each
# costing tens of milliseconds of processor time on a busy machine. A question a line on its standard input,
# its answer a line on its standard output:
#
#     named NAME       the viewable window named exactly NAME (WM_NAME, else _NET_WM_NAME), as "ID" (decimal, as
#                      xdotool gives it), or "none" (none, or more than one)
#     shown ID         "yes" while the window is viewable, "no" once it is not (or gone)
#     windows          every window that has a name (viewable or not), the windows of a level of the tree before
#                      those in them, as "ID PID VIEWABLE OVERRIDE NAME" (PID from _NET_WM_PID, 0 without;
#                      VIEWABLE and OVERRIDE "yes" or "no", the latter the override-redirect flag, as menus and
#                      hints have), a tab between them
#     name ID          the window's name (WM_NAME, else _NET_WM_NAME; nothing when it has none or is gone)
#     type TEXT        types the text through the XTEST extension, a key for each character (with Shift where
#                      the keyboard has the character shifted); answers "sent" once the server has the keys, or
#                      "no key for C" (nothing sent) when a character is on no key
#     bar ID FILE      the title bar the manager drew over the window: the frame's top (its widths from the
#                      manager's _NET_FRAME_EXTENTS) above the window's own area, without a square of the bar's
#                      height at either end, where managers put their buttons; written to FILE as grey levels
#                      enlarged three times (a PGM file, as the OCR program reads small print best), and
#                      answered "SUM X Y W H" (a checksum of the pixels and the bar's place on the screen), or
#                      "none" while the window is not viewable or has no such frame
#     focus            the window that has the keyboard focus, "ID": as xdotool's getwindowfocus names it, the
#                      program's window around it that a window manager took on (WM_STATE), if any
#     focused ID       "yes" while the keyboard focus is on the window or a window inside it (a GTK window under
#                      a window manager gives it to a child of its own), else "no"
#     activate ID      asks the window manager to activate the window (_NET_ACTIVE_WINDOW, as a pager does),
#                      or, without a window manager, gives it the focus; answers "asked" (the check waits for
#                      the focus)
#     popups           the viewable override-redirect windows on the root window (menus, hints), as
#                      "ID WxH X Y" each, ";" between them
#     top              the same of every viewable window on the root window, override-redirect or not
#     key KEY...       presses and releases each key through the XTEST extension, as xdotool does ("ctrl+n",
#                      "Escape": X key names, "+" between a modifier and the key); answers "sent" once the
#                      server has them
#     codes CHORD...   the same by keycodes, which the keyboard layout the server holds turns into keysyms as a
#                      keyboard's keys (a key name would pick the keycode that has it in the layout, whatever the
#                      layout): a chord is keycodes joined by "+" ("50+108+24": Shift, AltGr, Q), pressed in
#                      that order and released the other way round; "sent"
#     hold CODE...     presses the keys and leaves them down; release CODE... lets them up; "sent"
#     move X Y         the pointer to that place of the screen; click BUTTON presses and releases the button
#                      there; press BUTTON presses it and leaves it down, unpress BUTTON lets it up; "sent"
#     watch            starts a record of the windows mapped on the root window (the program's boxes and
#                      menus; under a window manager its frames) and of each new owner of the clipboard
#                      (XFixes); "watching". seen: what it holds since, and a new record begins: "none", or
#                      entries, ";" between them: "map ID NAME" (an override-redirect window, a menu or a hint,
#                      as "map ID (popup)"; NAME as the window has it when asked: "(gone)" once it has gone),
#                      "clipboard OWNER" (the owner's window id)
#     keyboard         "held" while another client holds the keyboard grabbed (a window manager moving a
#                      window by its frame holds it until it has handled the button's release, and takes the keys
#                      typed meanwhile), else "free"; asked by grabbing it and letting go at once
# One answer a line; the process ends with its input.
import hashlib
import sys

from Xlib import X, XK, Xatom, display, error
from Xlib.ext import xfixes, xtest
from Xlib.protocol import event, request

d = display.Display()
root = d.screen().root
NET_WM_NAME = d.intern_atom('_NET_WM_NAME')
PID = d.intern_atom('_NET_WM_PID')
WM_STATE = d.intern_atom('WM_STATE')
EXTENTS = d.intern_atom('_NET_FRAME_EXTENTS')
ACTIVE = d.intern_atom('_NET_ACTIVE_WINDOW')
MANAGER = d.intern_atom('_NET_SUPPORTING_WM_CHECK')
MODIFIERS = {'ctrl': 'Control_L', 'alt': 'Alt_L', 'shift': 'Shift_L', 'super': 'Super_L'}


def text(prop):
    if prop is None or prop.property_type == X.NONE or prop.value[0] != 8:
        return None
    value = prop.value[1]
    return value.decode('utf-8', 'replace') if isinstance(value, bytes) else value


def tree(viewable):
    """The windows below the root (with viewable, only the viewable ones), each as (id, attributes, name or None,
    pid or 0): the tree a level at a time, the questions about a level's windows sent together, a round trip a
    level. A window that goes meanwhile is left out."""
    level = [root.id]
    while level:
        trees = [request.QueryTree(display=d.display, defer=True, window=wid) for wid in level]
        children = []
        for branch in trees:
            try:
                branch.reply()
            except error.XError:
                continue
            children += [child.id for child in branch.children]
        asked = [(wid, request.GetWindowAttributes(display=d.display, defer=True, window=wid),
                  [request.GetProperty(display=d.display, defer=True, delete=False, window=wid, property=atom,
                                       type=X.AnyPropertyType, long_offset=0, long_length=256)
                   for atom in (Xatom.WM_NAME, NET_WM_NAME, PID)]) for wid in children]
        level = []
        for wid, attributes, props in asked:
            try:
                for question in [attributes] + props:
                    question.reply()
            except error.XError:
                continue
            if viewable and attributes.map_state != X.IsViewable:
                continue
            level.append(wid)
            titles = [t for t in map(text, props[:2]) if t is not None]
            pid = props[2].value[1] if props[2].property_type != X.NONE and props[2].value[0] == 32 else []
            yield wid, attributes, (titles[0] if titles else None), (pid[0] if len(pid) else 0)


def named(name):
    found = [wid for wid, _, title, _ in tree(True) if title == name]
    return str(found[0]) if len(found) == 1 else 'none'


def shown(wid):
    try:
        attributes = d.create_resource_object('window', wid).get_attributes()
        return 'yes' if attributes.map_state == X.IsViewable else 'no'
    except error.XError:
        return 'no'


def focused():
    focus = d.get_input_focus().focus
    wid = getattr(focus, 'id', focus)  # PointerRoot and None are numbers
    client = wid
    try:
        # A toolkit may focus a window of its own inside the program's (GTK does).
        while client and client != root.id:
            if d.create_resource_object('window', client).get_full_property(WM_STATE, X.AnyPropertyType):
                return str(client)
            client = d.create_resource_object('window', client).query_tree().parent.id
    except error.XError:
        pass
    return str(wid)


def windows():
    found = []
    for wid, attributes, title, pid in tree(False):
        if title:
            found.append('%d %d %s %s %s' % (wid, pid, 'yes' if attributes.map_state == X.IsViewable else 'no',
                                              'yes' if attributes.override_redirect else 'no',
                                              title.replace('\t', ' ').replace('\n', ' ')))
    return '\t'.join(found)


def name_of(wid):
    try:
        titles = [text(request.GetProperty(display=d.display, delete=False, window=wid, property=atom,
                                           type=X.AnyPropertyType, long_offset=0, long_length=256))
                  for atom in (Xatom.WM_NAME, NET_WM_NAME)]
    except error.XError:
        return ''
    titles = [t for t in titles if t is not None]
    return titles[0].replace('\n', ' ') if titles else ''


def type_text(characters):
    codes = []
    for c in characters:
        keysym = {'\n': XK.XK_Return, '\t': XK.XK_Tab}.get(c, ord(c) if ord(c) < 0x100 else 0x1000000 + ord(c))
        found = [(index, code) for code, index in d.keysym_to_keycodes(keysym) if index in (0, 1)]
        if not found:
            return 'no key for %s' % c
        codes.append(min(found))
    shift = d.keysym_to_keycode(XK.XK_Shift_L)
    for index, code in codes:
        if index:
            xtest.fake_input(d, X.KeyPress, shift)
        xtest.fake_input(d, X.KeyPress, code)
        xtest.fake_input(d, X.KeyRelease, code)
        if index:
            xtest.fake_input(d, X.KeyRelease, shift)
    d.sync()
    return 'sent'


def bar(wid, path):
    w = d.create_resource_object('window', wid)
    try:
        if w.get_attributes().map_state != X.IsViewable:
            return 'none'
        extents = w.get_full_property(EXTENTS, Xatom.CARDINAL)
        geometry = w.get_geometry()
        at = w.translate_coords(root, 0, 0)
    except error.XError:
        return 'none'
    if extents is None or len(extents.value) != 4:
        return 'none'
    left, right, top, _ = extents.value
    if top < 5:
        return 'none'
    x, y = -at.x - left + top, -at.y - top
    width, height = geometry.width + left + right - 2 * top, top
    if width < 1:
        return 'none'
    try:
        image = root.get_image(x, y, width, height, X.ZPixmap, 0xffffffff)
    except error.XError:
        return 'none'
    data = image.data
    stride = len(data) // height
    rows = []
    for r in range(height):
        row = data[r * stride:r * stride + width * 4]
        # 32 bits a pixel, blue, green, red and a spare byte: grey by the luma of Rec. 601.
        grey = bytes((row[i + 2] * 299 + row[i + 1] * 587 + row[i] * 114) // 1000 for i in range(0, width * 4, 4))
        wide = bytes(v for v in grey for _ in range(3))
        rows += [wide] * 3
    pixels = b''.join(rows)
    with open(path, 'wb') as f:
        f.write(b'P5\n%d %d\n255\n' % (width * 3, height * 3) + pixels)
    return '%s %d %d %d %d' % (hashlib.md5(pixels).hexdigest(), x, y, width, height)


def activate(wid):
    w = d.create_resource_object('window', wid)
    try:
        if root.get_full_property(MANAGER, Xatom.WINDOW) is None:
            w.set_input_focus(X.RevertToParent, X.CurrentTime)
        else:
            message = event.ClientMessage(window=w, client_type=ACTIVE, data=(32, [2, X.CurrentTime, 0, 0, 0]))
            root.send_event(message, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        d.sync()
    except error.XError:
        pass  # gone meanwhile: the check waits for a focus that does not come
    return 'asked'


def popups(every=False):
    found = []
    for child in root.query_tree().children:
        try:
            attributes = child.get_attributes()
            if attributes.map_state != X.IsViewable or not (every or attributes.override_redirect):
                continue
            g = child.get_geometry()
        except error.XError:
            continue
        found.append('%#x %dx%d %d %d' % (child.id, g.width, g.height, g.x, g.y))
    return ';'.join(found)


def keyboard():
    status = root.grab_keyboard(False, X.GrabModeAsync, X.GrabModeAsync, X.CurrentTime)
    if status != X.GrabSuccess:
        return 'held'
    d.ungrab_keyboard(X.CurrentTime)
    d.sync()
    return 'free'


def key(keys):
    for name in keys:
        codes = []
        for part in name.split('+'):
            code = d.keysym_to_keycode(XK.string_to_keysym(MODIFIERS.get(part, part)))
            if not code:
                return 'no key %s' % part
            codes.append(code)
        for code in codes:
            xtest.fake_input(d, X.KeyPress, code)
        # Released in the order pressed, the modifiers first, as xdotool does: a window manager's Alt+Tab
        # grabs the keyboard as Tab goes down, and hears of Alt going up only while it holds the grab.
        for code in codes:
            xtest.fake_input(d, X.KeyRelease, code)
    d.sync()
    return 'sent'


def codes(chords, kind=None):
    for chord in chords:
        keys = [int(code) for code in chord.split('+')]
        if kind is None:
            for code in keys:
                xtest.fake_input(d, X.KeyPress, code)
            for code in reversed(keys):
                xtest.fake_input(d, X.KeyRelease, code)
        else:
            for code in keys:
                xtest.fake_input(d, kind, code)
    d.sync()
    return 'sent'


def pointer(kind, words):
    if kind == 'move':
        xtest.fake_input(d, X.MotionNotify, x=int(words[0]), y=int(words[1]))
    elif kind in ('press', 'unpress'):
        xtest.fake_input(d, X.ButtonPress if kind == 'press' else X.ButtonRelease, int(words[0]))
    else:
        xtest.fake_input(d, X.ButtonPress, int(words[0]))
        xtest.fake_input(d, X.ButtonRelease, int(words[0]))
    d.sync()
    return 'sent'


def focus_within(wid):
    focus = d.get_input_focus().focus
    try:
        while isinstance(focus, type(root)) and focus.id != root.id:
            if focus.id == wid:
                return 'yes'
            focus = focus.query_tree().parent
    except error.XError:
        pass
    return 'no'


CLIPBOARD = d.intern_atom('CLIPBOARD')
watching = []


def watch():
    if not watching:
        d.xfixes_query_version()
        root.change_attributes(event_mask=X.SubstructureNotifyMask)
        d.xfixes_select_selection_input(root, CLIPBOARD, xfixes.XFixesSetSelectionOwnerNotifyMask)
        watching.append(True)
    seen()
    return 'watching'


def window_name(wid):
    """The window's name, or its first child's that has one (a window manager's frame): "(no name)" without
    one, "(gone)" when the window has gone since."""
    try:
        w = d.create_resource_object('window', wid)
        for candidate in [w] + list(w.query_tree().children):
            for atom in (NET_WM_NAME, Xatom.WM_NAME):
                prop = candidate.get_full_property(atom, X.AnyPropertyType)
                if prop is not None and prop.format == 8 and prop.value:
                    value = prop.value
                    return value.decode('utf-8', 'replace') if isinstance(value, bytes) else value
    except error.XError:
        return '(gone)'
    return '(no name)'


def seen():
    d.sync()
    found = []
    while d.pending_events():
        e = d.next_event()
        if e.type == X.MapNotify and e.event == root:
            found.append('map %#x %s' % (e.window.id, '(popup)' if e.override else window_name(e.window.id)))
        elif type(e).__name__ == 'SetSelectionOwnerNotify':  # a class python-xlib makes for the display
            found.append('clipboard %#x' % getattr(e.owner, 'id', e.owner))
    return ';'.join(found) or 'none'


for line in sys.stdin:
    command, _, rest = line.rstrip('\n').partition(' ')
    if command == 'named':
        answer = named(rest)
    elif command == 'shown':
        answer = shown(int(rest))
    elif command == 'windows':
        answer = windows()
    elif command == 'name':
        answer = name_of(int(rest))
    elif command == 'type':
        answer = type_text(rest)
    elif command == 'bar':
        wid, _, path = rest.partition(' ')
        answer = bar(int(wid), path)
    elif command == 'focus':
        answer = focused()
    elif command == 'focused':
        answer = focus_within(int(rest))
    elif command == 'activate':
        answer = activate(int(rest))
    elif command == 'popups':
        answer = popups()
    elif command == 'top':
        answer = popups(every=True)
    elif command == 'key':
        answer = key(rest.split())
    elif command == 'codes':
        answer = codes(rest.split())
    elif command in ('hold', 'release'):
        answer = codes(rest.split(), X.KeyPress if command == 'hold' else X.KeyRelease)
    elif command in ('move', 'click', 'press', 'unpress'):
        answer = pointer(command, rest.split())
    elif command == 'watch':
        answer = watch()
    elif command == 'seen':
        answer = seen()
    elif command == 'keyboard':
        answer = keyboard()
    else:
        answer = 'unknown command %s' % command
    print(answer, flush=True)
