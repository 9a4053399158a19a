# A text field of another toolkit (a GTK 3 entry, through PyGObject), for the checks that type into our fields
# with a keyboard layout: the keys a check sends it through XTEST go through GTK's own key handling and input
# method (dead keys and compose sequences among them), and what the entry then holds is what a desktop field
# keeps of those keys. It also holds the clipboard for a check and reads it as a desktop program does. A window
# of 240 x 60 at X,Y holding the entry; it says on its output, once:
#     ready ID             the window is on the screen (its X window id, which a check gives the focus)
# and answers a line on its input with a line:
#     text                 "text " and what the entry holds, once GTK has handled every event the X server
#                          sent it before the question (a round trip, then the events waiting)
#     clear                empties the entry: "cleared"
#     own TEXT             puts TEXT on the clipboard (the CLIPBOARD selection, owned by this program until
#                          another takes it): "owned"
#     clipboard            "clipboard " and the text the clipboard holds (asked of its owner as a desktop
#                          program asks; a line break in it as "\n"), or "no text"
# It ends with its input, its X display, or after ten minutes.
#     python3 gtk_entry.py X Y
import sys

import gi

gi.require_version('Gdk', '3.0')
gi.require_version('GdkX11', '3.0')
gi.require_version('Gtk', '3.0')
from gi.repository import Gdk, GdkX11, GLib, Gtk  # noqa: E402,F401 (GdkX11: the X window ids)


def say(*words):
    print(*words, flush=True)


window = Gtk.Window(title='GTK entry')
window.set_default_size(240, 60)
window.move(int(sys.argv[1]), int(sys.argv[2]))
entry = Gtk.Entry()
window.add(entry)
window.connect('destroy', Gtk.main_quit)
clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
shown = []


# Told from the events themselves, the first that says that the window is on the screen (see
# lib/gtk_drag_source.py: a busy machine once kept "map-event" from the program for a minute).
def told(event):
    Gtk.main_do_event(event)
    if not shown and event.get_event_type() in (Gdk.EventType.MAP, Gdk.EventType.VISIBILITY_NOTIFY,
                                                Gdk.EventType.EXPOSE) and event.get_window() == window.get_window():
        shown.append(True)
        say('ready', window.get_window().get_xid())


def handled():
    """Every event the X server sent before now, handled: the server answers a round trip only after it has
    written the events before it, and GDK reads them with the answer."""
    window.get_display().sync()
    while Gtk.events_pending():
        Gtk.main_iteration_do(False)


def answer(channel, condition):
    line = channel.readline()
    if not line:
        Gtk.main_quit()
        return False
    question = line.strip()
    if question == 'text':
        handled()
        say('text', entry.get_text())
    elif question == 'clear':
        entry.set_text('')
        say('cleared')
    elif question.startswith('own '):
        clipboard.set_text(line.rstrip('\n')[4:], -1)
        say('owned')
    elif question == 'clipboard':
        text = clipboard.wait_for_text()
        if text is None:
            say('no text')
        else:
            say('clipboard', text.replace('\n', '\\n'))
    else:
        say('unknown question', question)
    return True


Gdk.event_handler_set(told)
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP, answer)
window.show_all()
GLib.timeout_add_seconds(600, Gtk.main_quit)
Gtk.main()
