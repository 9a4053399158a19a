# A drag source made with another toolkit (GTK 3 through PyGObject), for the checks that drop files into our
# windows as a file manager does: a 160 x 120 window at X,Y whose panel offers the URIs given as text/uri-list
# to a drag made with the first button. It prints "ready X Y W H" once shown and, when a drag is over,
# "dragend taken" or "dragend refused": whether a target took the drop (no target accepting the last move,
# or the target's XdndFinished saying no, is a refusal). It ends after a minute.
#     python3 gtk_drag_source.py X Y URI...
import sys

import gi

gi.require_version('Gdk', '3.0')
gi.require_version('Gtk', '3.0')
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

x, y, uris = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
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
panel.connect('drag-end', lambda widget, context: print(
    'dragend', 'refused' if failed or not Gdk.drag_drop_succeeded(context) else 'taken', flush=True))
window.connect('destroy', Gtk.main_quit)
window.show_all()


def ready():
    at, size = window.get_position(), window.get_size()
    print('ready', at[0], at[1], size[0], size[1], flush=True)
    return False


GLib.timeout_add(300, ready)
GLib.timeout_add(60000, Gtk.main_quit)
Gtk.main()
