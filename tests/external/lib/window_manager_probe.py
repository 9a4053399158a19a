# A window of the checks' own that shows whether a window manager manages the windows mapped now (run by
# lib/window_manager.sh once the manager has started). It maps a small window and waits until the manager has
# taken it on: set WM_STATE on it (as the ICCCM has every manager do) or put it into a frame of its own
# (reparented it). A manager that has named itself on the root window may not have finished starting yet,
# and a map request it gets in that moment can be lost: the window stays unmapped under the root window and
# nobody waits for anything. So while the window is not managed the map is sent again, after one second,
# then after two, four and so on: a window still unmapped is mapped again (a new map request), one that shows
# without being managed (mapped before the manager took the screen over, which no manager has to take on
# afterwards) is unmapped and mapped again. Then the window is destroyed, and the probe ends once the manager
# has taken the frame it made for it away, so that no frame of the probe's is left among the check's windows.
# Prints "managed after map N" and exits 0; exits 1, saying what became of the window, when it is not
# managed within SECONDS or the manager's process PID ends first, and when the X server does not answer
# within them (a manager that holds the server for itself, as twm does while it waits for the user to place a
# window, holds the probe's every request).
#     python3 window_manager_probe.py SECONDS [PID]
import os
import select
import signal
import sys
import time

from Xlib import X, Xutil, display, error

limit = float(sys.argv[1])
manager = int(sys.argv[2]) if len(sys.argv) > 2 else None
deadline = time.monotonic() + limit


def unanswered(signum, frame):
    print('the X server did not answer within %g s (a grab of the window manager\'s holds it?)' % limit, flush=True)
    os._exit(1)


# The probe's own waits end at the deadline; a request the server does not answer ends the probe a little later.
signal.signal(signal.SIGALRM, unanswered)
signal.alarm(int(limit) + 2)

d = display.Display()
root = d.screen().root
wm_state = d.intern_atom('WM_STATE')
probe = root.create_window(0, 0, 16, 16, 0, X.CopyFromParent,
                           event_mask=X.StructureNotifyMask | X.PropertyChangeMask)
probe.set_wm_name('window manager probe')
probe.set_wm_class('probe', 'LoomwickWindowManagerProbe')
# It takes no keyboard focus (no input, no WM_TAKE_FOCUS): the managers then give it none, and the focus stays
# where the check expects it.
probe.set_wm_hints(flags=Xutil.InputHint, input=0)
# Its place is the user's, so that no manager asks the user where to put it (twm does, for a window without a
# place).
probe.set_wm_normal_hints(flags=Xutil.USPosition | Xutil.PSize, x=0, y=0, width=16, height=16)


def manager_alive():
    if manager is None:
        return True
    try:
        os.kill(manager, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        pass
    return True


def parent_of(window):
    return window.query_tree().parent


def managed():
    return probe.get_full_property(wm_state, X.AnyPropertyType) is not None or parent_of(probe) != root


def state():
    map_state = {X.IsUnmapped: 'unmapped', X.IsUnviewable: 'mapped, not shown',
                 X.IsViewable: 'shown'}[probe.get_attributes().map_state]
    parent = parent_of(probe)
    return '%s, its parent %s, %s' % (map_state, 'the root window' if parent == root else hex(parent.id),
                                      'WM_STATE set' if managed() else 'no WM_STATE')


def wait_events(until):
    """Handles the probe's events until UNTIL (a monotonic time) or the first event; true if one came."""
    d.flush()
    if d.pending_events():
        while d.pending_events():
            d.next_event()
        return True
    left = until - time.monotonic()
    if left > 0 and select.select([d], [], [], left)[0]:
        while d.pending_events():
            d.next_event()
        return True
    return False


maps = 1
probe.map()
pause = 1.0
again = time.monotonic() + pause
while not managed():
    now = time.monotonic()
    if now >= deadline or not manager_alive():
        why = 'the window manager ended' if not manager_alive() else 'not managed within %g s' % limit
        print('%s: the probe window is %s, after %d maps' % (why, state(), maps), flush=True)
        sys.exit(1)
    if now >= again:
        if probe.get_attributes().map_state != X.IsUnmapped:
            probe.unmap()
        probe.map()
        maps += 1
        pause *= 2
        again = now + pause
    # Events wake the probe at once (the reparenting, WM_STATE); it looks at the manager's process every half
    # second.
    wait_events(min(again, deadline, now + 0.5))

# The frame the manager made: the probe's topmost ancestor below the root window.
frame = probe
while parent_of(frame) != root:
    frame = parent_of(frame)
if frame != probe:
    caught = error.CatchError(error.BadWindow)
    frame.change_attributes(event_mask=X.StructureNotifyMask, onerror=caught)
probe.destroy()
d.sync()
if frame != probe and not caught.get_error():
    gone = False
    while not gone and time.monotonic() < deadline:
        d.flush()
        left = deadline - time.monotonic()
        if not d.pending_events() and not select.select([d], [], [], max(left, 0))[0]:
            break
        while d.pending_events():
            event = d.next_event()
            if event.type in (X.UnmapNotify, X.DestroyNotify) and event.window == frame:
                gone = True
signal.alarm(0)
print('managed after map %d' % maps, flush=True)
