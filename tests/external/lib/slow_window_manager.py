# A window manager that is slow to carry out what programs ask of it, as a busy one is: it maps a window as
# soon as it is asked to, but moves, sizes or restacks one only DELAY milliseconds after the request came, in
# the order the requests came, one every DELAY milliseconds. A program that sizes its window and then sizes it
# again before the first request is carried out hears of the first size after it asked for the second, as it
# does from a real window manager that takes a request on before it reads the program's next one. It names
# itself on the root window (_NET_SUPPORTING_WM_CHECK) as window managers do, so that programs treat it as
# one, and answers a request for the frame it would draw (_NET_REQUEST_FRAME_EXTENTS) at once: none. It draws
# no frames and gives no focus. It prints "ready" once it manages the screen (another window manager there:
# "taken" and exit 1), and with a LOG file names there every request and when it was carried out, and each of
# its own acts that the options below add.
# With --place X,Y a window mapped at the screen's top-left corner goes to X,Y as it is mapped, before any
# request about it is carried out, as fluxbox puts a window it finds there clear of the screen's edge (at
# 1,20): the program hears of that place first, and of its own requests after it. With --place-all X,Y every
# window goes to X,Y as it is first mapped, wherever the program showed it. With --frame L,R,T,B it answers
# no request for the frame (as fluxbox does not) and names those widths (_NET_FRAME_EXTENTS) on a window as
# it maps it (and says on the root window that it names them): the program learns the frame only once the
# window shows.
# With --map-late MS it maps a window MS milliseconds after it was asked to, as a busy manager takes a new window
# on late: until then the window is where the program made it, and not shown.
# With --drop-first the first request to move or size a window after it was mapped is dropped: never carried
# out and never answered, as fluxbox drops a request it took before it managed the window.
# With --stale-reports, after it carries out a request to move or size a window (the program's, or another
# program's such as xdotool's), it sends the window at once a report (a synthetic ConfigureNotify, in the root
# window's coordinates, as managers send them) of the rectangle the window had before that request: a late
# report of a rectangle the server no longer shows.
# With --maximise-down MS it maximises a window when asked to maximise it both ways (a _NET_WM_STATE message
# to the root window, as the maximise button or wmctrl sends) in fluxbox's order: it sizes the window to span
# the screen's height at once and names only _NET_WM_STATE_MAXIMIZED_VERT, then MS milliseconds later sizes
# it across and names both. The frame it names counts (the screen is the work area). Asked to remove either
# state, it puts back the rectangle the window had before the maximise and names neither.
#     python3 slow_window_manager.py DELAY [--place X,Y] [--place-all X,Y] [--frame L,R,T,B] [--drop-first]
#         [--map-late MS] [--stale-reports] [--maximise-down MS] [LOG]
import select
import sys
import time

from Xlib import X, Xatom, display, error
from Xlib.protocol import event

args = sys.argv[1:]
delay = int(args.pop(0)) / 1000.0
place = None
place_all = None
frame = None
drop_first = False
stale_reports = False
maximise_down = None
map_late = 0.0
while args and args[0].startswith('--'):
    option = args.pop(0)
    if option == '--drop-first':
        drop_first = True
    elif option == '--stale-reports':
        stale_reports = True
    elif option == '--map-late':
        map_late = int(args.pop(0)) / 1000.0
    elif option == '--maximise-down':
        maximise_down = int(args.pop(0)) / 1000.0
    elif option in ('--place', '--place-all', '--frame'):
        values = [int(v) for v in args.pop(0).split(',')]
        if option == '--place':
            place = tuple(values)
        elif option == '--place-all':
            place_all = tuple(values)
        else:
            frame = values
    else:
        sys.exit('unknown option ' + option)
log = open(args[0], 'w', buffering=1) if args else None
start = time.monotonic()


def note(*words):
    if log:
        print('%7.3f' % (time.monotonic() - start), *words, file=log)


d = display.Display()
screen = d.screen()
root = screen.root
taken = error.CatchError(error.BadAccess)
root.change_attributes(event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask, onerror=taken)
d.sync()
if taken.get_error():
    print('taken', flush=True)
    sys.exit(1)
check = root.create_window(-1, -1, 1, 1, 0, X.CopyFromParent)
for window in (root, check):
    window.change_property(d.intern_atom('_NET_SUPPORTING_WM_CHECK'), Xatom.WINDOW, 32, [check.id])
check.change_property(d.intern_atom('_NET_WM_NAME'), d.intern_atom('UTF8_STRING'), 8, b'slow')
request_extents = d.intern_atom('_NET_REQUEST_FRAME_EXTENTS')
extents = d.intern_atom('_NET_FRAME_EXTENTS')
wm_state = d.intern_atom('_NET_WM_STATE')
down = d.intern_atom('_NET_WM_STATE_MAXIMIZED_VERT')
across = d.intern_atom('_NET_WM_STATE_MAXIMIZED_HORZ')
supported = []
if frame:
    # Programs read the frame's widths from a window only of a manager that says it names them.
    supported.append(extents)
if maximise_down is not None:
    supported += [wm_state, down, across]
if supported:
    root.change_property(d.intern_atom('_NET_SUPPORTED'), Xatom.ATOM, 32, supported)
d.sync()
print('ready', flush=True)

# (due time, window, what to configure), oldest first. Every request waits its full delay, and the next is
# carried out a full delay after it: the program hears of each on its own, in turn.
queue = []
free = 0.0
fields = (('x', X.CWX), ('y', X.CWY), ('width', X.CWWidth), ('height', X.CWHeight),
          ('border_width', X.CWBorderWidth), ('sibling', X.CWSibling), ('stack_mode', X.CWStackMode))
geometry_fields = ('x', 'y', 'width', 'height')
# The windows mapped once (--place-all places a window the first time only), and those mapped whose first
# request to move or size them is yet to come (--drop-first).
seen = set()
undropped = set()
# Maximised windows: id -> [window, rectangle before the maximise (x, y, width, height), when to size it
# across (None once done)].
maximised = {}
left, right, top, bottom = frame if frame else (0, 0, 0, 0)


# Windows to map (--map-late): (due time, the program's MapRequest), oldest first.
maps = []


def gone(*args):
    pass  # the window was destroyed meanwhile


def rectangle(window):
    try:
        g = window.get_geometry()
    except error.XError:
        return None
    return (g.x, g.y, g.width, g.height)


def name_state(window, atoms):
    window.change_property(wm_state, Xatom.ATOM, 32, atoms, onerror=gone)


# A _NET_WM_STATE message: the action (0 remove, 1 add, 2 toggle) and up to two states.
def on_state_message(e):
    _, data = e.data
    action, first, second = data[0], data[1], data[2]
    window = e.window
    asked = {first, second}
    held = window.id in maximised
    if action == 2:  # toggle
        action = 0 if held else 1
    if action == 1 and asked >= {down, across} and not held:
        before = rectangle(window)
        if before is None:
            return
        x, _, width, _ = before
        height = screen.height_in_pixels - top - bottom
        note('maximised down', hex(window.id), (x, top, width, height))
        window.configure(x=x, y=top, width=width, height=height, onerror=gone)
        name_state(window, [down])
        maximised[window.id] = [window, before, time.monotonic() + maximise_down]
    elif action == 0 and asked & {down, across} and held:
        _, before, _ = maximised.pop(window.id)
        note('restored', hex(window.id), before)
        x, y, width, height = before
        window.configure(x=x, y=y, width=width, height=height, onerror=gone)
        name_state(window, [])


def maximise_across(window):
    width = screen.width_in_pixels - left - right
    height = screen.height_in_pixels - top - bottom
    note('maximised across', hex(window.id), (left, top, width, height))
    window.configure(x=left, y=top, width=width, height=height, onerror=gone)
    name_state(window, [down, across])


# Carries out a request, and with --stale-reports reports the rectangle before it.
def carry_out(window, change):
    moves = any(name in change for name in geometry_fields)
    before = rectangle(window) if stale_reports and moves else None
    note('done', hex(window.id), change)
    window.configure(onerror=gone, **change)
    if before:
        x, y, width, height = before
        note('reported', hex(window.id), before)
        report = event.ConfigureNotify(window=window, event=window, above_sibling=X.NONE, x=x, y=y,
                                       width=width, height=height, border_width=0, override=0)
        window.send_event(report, event_mask=X.StructureNotifyMask, onerror=gone)


# Maps a window the program asked to show, placed as the options say.
def take_on(e):
    note('map', hex(e.window.id))
    new = e.window.id not in seen
    seen.add(e.window.id)
    if place_all and new:
        note('placed', hex(e.window.id), place_all)
        e.window.configure(x=place_all[0], y=place_all[1], onerror=gone)
    elif place:
        at = e.window.get_geometry()
        if (at.x, at.y) == (0, 0):
            note('placed', hex(e.window.id), place)
            e.window.configure(x=place[0], y=place[1], onerror=gone)
    if frame:
        e.window.change_property(extents, Xatom.CARDINAL, 32, frame, onerror=gone)
    e.window.map(onerror=gone)
    if drop_first and new:
        undropped.add(e.window.id)


while True:
    while d.pending_events():
        e = d.next_event()
        if e.type == X.MapRequest and map_late:
            note('asked to map', hex(e.window.id))
            maps.append((time.monotonic() + map_late, e))
        elif e.type == X.MapRequest:
            take_on(e)
        elif e.type == X.ConfigureRequest:
            change = {name: getattr(e, name) for name, bit in fields if e.value_mask & bit}
            if 'sibling' in change and 'stack_mode' not in change:
                del change['sibling']
            if e.window.id in undropped and any(name in change for name in geometry_fields):
                undropped.discard(e.window.id)
                note('dropped', hex(e.window.id), change)
                continue
            note('asked', hex(e.window.id), change)
            free = max(free, time.monotonic()) + delay
            queue.append((free, e.window, change))
        elif e.type == X.ClientMessage and e.client_type == request_extents and not frame:
            e.window.change_property(extents, Xatom.CARDINAL, 32, [0, 0, 0, 0], onerror=gone)
        elif e.type == X.ClientMessage and e.client_type == wm_state and maximise_down is not None:
            on_state_message(e)
        elif e.type == X.DestroyNotify:
            seen.discard(e.window.id)
            undropped.discard(e.window.id)
            maximised.pop(e.window.id, None)
    now = time.monotonic()
    while maps and maps[0][0] <= now:
        take_on(maps.pop(0)[1])
    while queue and queue[0][0] <= now:
        _, window, change = queue.pop(0)
        carry_out(window, change)
    for held in maximised.values():
        if held[2] is not None and held[2] <= now:
            held[2] = None
            maximise_across(held[0])
    d.flush()
    # (Events read meanwhile wait in the library, not on the socket: it is looked at again soon.)
    due = [q[0] for q in queue[:1]] + [m[0] for m in maps[:1]]
    due += [held[2] for held in maximised.values() if held[2] is not None]
    wait = min(0.05, max(0.0, min(due) - now)) if due else 0.05
    select.select([d.fileno()], [], [], wait)
