# A window manager that is slow to carry out what programs ask of it, as a busy one is: it maps a window as
# soon as it is asked to, but moves, sizes or restacks one only DELAY milliseconds after the request came, in
# the order the requests came, one every DELAY milliseconds. A program that sizes its window and then sizes it again before the first
# request is carried out hears of the first size after it asked for the second, as it does from a real
# window manager that takes a request on before it reads the program's next one. It names itself on the
# root window (_NET_SUPPORTING_WM_CHECK) as window managers do, so that programs treat it as one, and
# answers a request for the frame it would draw (_NET_REQUEST_FRAME_EXTENTS) at once: none. It draws no
# frames and gives no focus. It prints "ready" once it manages the screen (another window manager there:
# "taken" and exit 1), and with a LOG file names there every request and when it was carried out.
# With --place X,Y a window mapped at the screen's top-left corner goes to X,Y as it is mapped, before any
# request about it is carried out, as fluxbox puts a window it finds there clear of the screen's edge (at
# 1,20): the program hears of that place first, and of its own requests after it. With --frame L,R,T,B it
# answers no request for the frame (as fluxbox does not) and names those widths (_NET_FRAME_EXTENTS) on a
# window as it maps it (and says on the root window that it names them): the program learns the frame only
# once the window shows.
#     python3 slow_window_manager.py DELAY [--place X,Y] [--frame L,R,T,B] [LOG]
import select
import sys
import time

from Xlib import X, Xatom, display, error

args = sys.argv[1:]
delay = int(args.pop(0)) / 1000.0
place = None
frame = None
while args and args[0] in ('--place', '--frame'):
    values = [int(v) for v in args[1].split(',')]
    if args[0] == '--place':
        place = tuple(values)
    else:
        frame = values
    del args[:2]
log = open(args[0], 'w', buffering=1) if args else None
start = time.monotonic()


def note(*words):
    if log:
        print('%7.3f' % (time.monotonic() - start), *words, file=log)


d = display.Display()
root = d.screen().root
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
if frame:
    # Programs read the frame's widths from a window only of a manager that says it names them.
    root.change_property(d.intern_atom('_NET_SUPPORTED'), Xatom.ATOM, 32, [extents])
d.sync()
print('ready', flush=True)

# (due time, window, what to configure), oldest first. Every request waits its full delay, and the next is
# carried out a full delay after it: the program hears of each on its own, in turn.
queue = []
free = 0.0
fields = (('x', X.CWX), ('y', X.CWY), ('width', X.CWWidth), ('height', X.CWHeight),
          ('border_width', X.CWBorderWidth), ('sibling', X.CWSibling), ('stack_mode', X.CWStackMode))


def gone(*args):
    pass  # the window was destroyed meanwhile


while True:
    while d.pending_events():
        e = d.next_event()
        if e.type == X.MapRequest:
            note('map', hex(e.window.id))
            if place:
                at = e.window.get_geometry()
                if (at.x, at.y) == (0, 0):
                    note('placed', hex(e.window.id), place)
                    e.window.configure(x=place[0], y=place[1], onerror=gone)
            if frame:
                e.window.change_property(extents, Xatom.CARDINAL, 32, frame, onerror=gone)
            e.window.map(onerror=gone)
        elif e.type == X.ConfigureRequest:
            change = {name: getattr(e, name) for name, bit in fields if e.value_mask & bit}
            if 'sibling' in change and 'stack_mode' not in change:
                del change['sibling']
            note('asked', hex(e.window.id), change)
            free = max(free, time.monotonic()) + delay
            queue.append((free, e.window, change))
        elif e.type == X.ClientMessage and e.client_type == request_extents and not frame:
            e.window.change_property(extents, Xatom.CARDINAL, 32, [0, 0, 0, 0], onerror=gone)
    now = time.monotonic()
    while queue and queue[0][0] <= now:
        _, window, change = queue.pop(0)
        note('done', hex(window.id), change)
        window.configure(onerror=gone, **change)
    d.flush()
    # (Events read meanwhile wait in the library, not on the socket: it is looked at again soon.)
    wait = min(0.05, max(0.0, queue[0][0] - now)) if queue else 0.05
    select.select([d.fileno()], [], [], wait)
