# A drag source made with another toolkit (GTK 3 through PyGObject), for the checks that drop files into our
# windows as a file manager does: a 160 x 120 window at X,Y whose panel offers the URIs given as text/uri-list
# to a drag made with the first button. It says on its output, one line each, what it has read of the drag, so
# that the check sends the next event only once the drag has taken the last one (a button's release sent
# before GDK took the pointer over for the drag reaches the panel, not the drag, which then never ends):
#     ready X Y W H ID       the window is on the screen (its place and size, its X window id)
#     enter, leave           the pointer came onto the panel or left it (a window raised over it takes it away):
#                            a press sent while the last of these says "enter" reaches the panel
#     pressed                the panel read the button's press
#     begun                  the drag has begun: GDK holds the pointer, and the moves and the release go to it
#     over ID                the drag offers the drop to the window ID (an X window id; 0: none), the one
#                            under the pointer that takes drops
#     answer ID taken|refused  the answer of that window (XDND's status) changed what the drag would do:
#                            whether the window would take the drop there
#     dragend taken|refused  the drag is over: whether a target took the drop (no target accepting the last
#                            move, or the target's XdndFinished saying no, is a refusal)
# It ends with its X display, or after ten minutes.
#     python3 gtk_drag_source.py X Y URI...
import sys

import gi

gi.require_version('Gdk', '3.0')
gi.require_version('GdkX11', '3.0')
gi.require_version('Gtk', '3.0')
from gi.repository import Gdk, GdkX11, GLib, Gtk  # noqa: E402,F401 (GdkX11: the X window ids)

x, y, uris = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]


def say(*words):
    print(*words, flush=True)


window = Gtk.Window(title='GTK drag source')
window.set_default_size(160, 120)
window.move(x, y)
panel = Gtk.EventBox()
panel.add(Gtk.Label(label='files'))
window.add(panel)
panel.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
panel.drag_source_add_uri_targets()
panel.connect('drag-data-get', lambda widget, context, data, info, time: data.set_uris(uris))
failed = []
# No drop at all (no target took the last move) is a failure of its own; a drop made is judged by the
# target's answer.
panel.connect('drag-failed', lambda widget, context, result: failed.append(result) and False)
panel.connect('drag-end', lambda widget, context: say(
    'dragend', 'refused' if failed or not Gdk.drag_drop_succeeded(context) else 'taken'))
window.connect('destroy', Gtk.main_quit)
shown = []


# Told from the events themselves, the first that says that the window is on the screen: a busy machine once
# showed the window without its "map-event" signal reaching this program within a minute.
def shown_once():
    if not shown:
        shown.append(True)
        at, size = window.get_position(), window.get_size()
        say('ready', at[0], at[1], size[0], size[1], window.get_window().get_xid())


def target_id(context):
    target = context.get_dest_window()
    return target.get_xid() if target else 0


# GDK runs the drag itself once it has begun (it reads the pointer's moves and the release, and the targets'
# answers, before any handler of the program): what it tells is the action a target's answer picked, when it
# changes, and the window it offers the drop to, which is looked at every 50 ms.
def begun(widget, context):
    over = [None]

    def watch():
        now = target_id(context)
        if now != over[0]:
            over[0] = now
            say('over', now)
        return not ended

    context.connect('action-changed', lambda context, action: say(
        'answer', target_id(context), 'taken' if action else 'refused'))
    ended.clear()
    say('begun')
    watch()
    GLib.timeout_add(50, watch)


ended = []
panel.connect('drag-begin', begun)
panel.connect('drag-end', lambda widget, context: ended.append(True))


CROSSING = {Gdk.EventType.ENTER_NOTIFY: 'enter', Gdk.EventType.LEAVE_NOTIFY: 'leave'}
ON_SCREEN = (Gdk.EventType.MAP, Gdk.EventType.VISIBILITY_NOTIFY, Gdk.EventType.EXPOSE)


def told(event):
    kind = event.get_event_type()
    if kind == Gdk.EventType.BUTTON_PRESS:
        say('pressed')
    elif kind in CROSSING and event.get_window() == panel.get_window() and \
            event.crossing.mode == Gdk.CrossingMode.NORMAL:
        say(CROSSING[kind])
    Gtk.main_do_event(event)
    if kind in ON_SCREEN and event.get_window() == window.get_window():
        shown_once()


Gdk.event_handler_set(told)
window.show_all()
GLib.timeout_add_seconds(600, Gtk.main_quit)
Gtk.main()
