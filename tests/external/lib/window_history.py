# Where the X server shows windows, and from when: a record built from the server's own reports, in the
# order it made them, exact enough to catch a window that is mapped at one place and moved a moment later,
# even when the move came in the same batch of requests as the map, microseconds later, which no program that
# asks for windows' places now and then could see (a question is answered for the moment it is asked, after
# the state of interest may have passed).
#
#     python3 window_history.py [--live] OUT
#         prints "ready" once it listens, records until SIGTERM or SIGINT (or until its standard input ends,
#         when that is a pipe), then writes OUT (whole, under a temporary name first) and exits 0 (1 after a
#         fault of its own, with what it saw written all the same). With --live it also prints every history
#         line as it is noted, "T ID x y w h" or "T ID unmapped", every new name of a window, "T ID name
#         NAME", read only once the recorder watches the window, and a window's first map, "T ID first-map
#         watched" (or "unwatched": the properties at the map cannot be told, see below; a window made after
#         the recorder started is always watched): so that a check can wait until the recorder has seen
#         something (its standard output should go to a file then).
#     python3 window_history.py --title TITLE OUT
#         prints the history lines of the one window of OUT named TITLE; status 1 when no window or more than
#         one has that name.
#
# OUT holds a block for every window that was ever viewable or had a name, in the order they were found,
# blocks apart by a blank line:
#
#     window 0x400007
#     name case a                       WM_NAME (else _NET_WM_NAME): read at the end, or the last one read
#     parents 0x600003 0x600001 0x1e9   the chain up to the root at the end (at its destruction)
#     origin created 12                 created (its CreateNotify seen), asked, present (there at the start)
#     asked-again 15                    (only when its state had to be asked for again, see below)
#     unwatched                         (only when it was gone before it could be watched: windows made in
#                                       it meanwhile, which may have shown, are not known)
#     record patched                    or "record exact" (see below)
#     hints sure flags=USPosition,USSize x=300 y=200 w=200 h=150 min=50x40
#     map WM_NAME sure "case a"         the properties at the first map (see below): the names and WM_CLASS
#     map _NET_WM_NAME sure none        as JSON strings (the class's two), "none" where there was none,
#     map WM_CLASS sure "case" "Case"   the owner's id, the types by name, the first icon's size
#     map WM_TRANSIENT_FOR sure 0x400002
#     map _NET_WM_WINDOW_TYPE sure _NET_WM_WINDOW_TYPE_DIALOG _NET_WM_WINDOW_TYPE_NORMAL
#     map _NET_WM_ICON sure 16x16
#     changes whole                     every change of those properties since the map is below ("partial":
#                                       some may be missing, the map came before the recorder watched)
#     renamed 14 WM_NAME sure "case b"  a change of a name after the first map, in the server's order: when
#     changed 20 WM_NORMAL_HINTS sure flags=PPosition,PSize x=10 y=10 w=120 h=90 min=0x0
#                                       handled, the value read then ("unsure": the property changed again
#                                       before the read, which may have given the later value); "changed"
#                                       for the other properties
#     destroyed 830
#     history
#     12 100 100 200 150
#     12 300 200 200 150 patched
#     830 unmapped
#     end
#
# Times are milliseconds since the recorder started. A history line is the window's inside area on the screen
# (the parent's inside top-left on the screen, plus the window's x, y and border width; the root's inside is at
# 0,0), noted whenever the window is viewable (it and every window around it mapped) at another place or size
# than last noted, and "unmapped" when it stops being viewable (unmapped, destroyed, or a window around it
# unmapped).
#
# How it is built. The root's SubstructureNotify is selected first, under a grab of the server, and the windows
# already there are asked for and watched then ("present"). A window created in a watched window is known from
# its CreateNotify (initial geometry, border, override-redirect) and watched at once: StructureNotify,
# SubstructureNotify and PropertyChange. The server then reports every change of it through its parent (and
# through the window itself once watched): ConfigureNotify, GravityNotify, MapNotify, UnmapNotify,
# ReparentNotify, DestroyNotify, each applied in the server's order. A report may come twice (through the
# window and its parent), and applying one again changes nothing. Synthetic reports (sent by programs: a
# window manager tells a client its place in root coordinates that way) are not the server's and are ignored.
#
# What the reports cannot give, and the questions asked instead. The server reports a window's changes only to
# those watching it or its parent, so two things go unreported:
#   - a window created in another in the moment between that one's CreateNotify and the recorder's selection
#     on it (a window manager builds its frame and the windows in it in one go): it is asked for when a report
#     names it, or, if none does, as soon as its parent is seen to hold windows the recorder never heard of
#     (origin "asked"); one made and gone in that moment leaves no trace;
#   - what becomes of a window moved into a window not watched yet before the selection on the window itself
#     took effect (a manager that reparents and maps the program's window in the batch that made the frame):
#     the window is asked for again ("asked-again").
# A question is asked under a grab of the server, so that the selection, the geometry, parent, map state and
# children are of one moment; reports about that window older than the grab are stale and ignored. (A report
# carries the serial of the recorder's last request the server had handled when it made the report, 16 bits
# wide, widened here by the recorder's own count of its requests.) A history line noted while the recorder
# still handles reports older than an answer its window (or one around it) rests on is marked "patched",
# unless the answer must hold for that line's moment too: every change of that window since the line would
# have been reported (its parent, or it, was watched by then), and no stale report about it came after the
# line. A block is "record exact" when none of its lines is patched and the window never lay, not even for a
# moment, where a change could have gone unreported: it was not asked for mid-run (its past is unknown), nor
# asked for again, and no window around it was in a moment the recorder knows nothing of (not watched yet, or
# changed in ways the stale reports tell only that they happened). Otherwise "record patched": lines may be
# missing (a window shown and hidden unseen) as well as marked.
#
# The properties at the first map, of a window made after the recorder started, come from the requests the
# clients make, which the X server's RECORD extension hands the recorder (on a connection of its own, read by a
# thread of its own) in the order the server carries them out: each window's CreateWindow, ReparentWindow,
# destruction, MapWindow and MapSubwindows, and every ChangeProperty and DeleteProperty of the properties
# followed (WM_NORMAL_HINTS and those of the "map" lines, below), whoever makes them. The first map is the
# first request that maps the window (its own MapWindow, or MapSubwindows on the window it lies in): without a
# window manager the map itself, under one the program's request to be shown, which the manager carries out
# later, after reading the properties. What stood then is known from the window's making on, and so is every
# change after it: all "sure" and "changes whole", however long the recorder takes over its reports, since
# nothing has to be asked of the server in time. (A request the server refuses would count as done: a
# client's requests about its own windows are not refused.) Such a window's first map is told on the live
# output as the request is recorded, once. The records pair off with the recorded windows by id: the last
# ones made of an id with the records of that id, in order.
#
# Windows there before the recorder started (and any window when the server has no RECORD extension) are
# judged from what the recorder reads instead. The size hints at the first map: the first MapNotify of a
# window is the program's own map when no window manager runs, and the manager's map of the window into its
# frame otherwise: either way before the window shows. WM_NORMAL_HINTS is read once as the window is watched
# and again at each PropertyNotify of it, and each read is kept with its request's serial; the value that
# stood at the map is the last one read before the map was handled. It is "sure" when
#   - the map came after the recorder's selection on the window took effect (the MapNotify's serial is that of
#     the selection or later: every change of the hints since was reported), and
#   - no PropertyNotify of the hints handled after the map carries a serial earlier than the read's (it tells
#     of a change made between the map and the read, whose value the read gave instead of the one at the map);
# otherwise it is "unsure", with the value read; a window found mapped by a question is "unsure" too. "hints
# sure none": the window had no such property at its map. No hints line: never mapped. The other properties
# followed (the "map" lines) are read and judged the same way, each on its own: WM_NAME, _NET_WM_NAME,
# WM_CLASS, WM_TRANSIENT_FOR, _NET_WM_WINDOW_TYPE and _NET_WM_ICON (of which only the first icon's size is
# read). A program may make, name and map a window in one batch of requests, before the recorder can watch
# it: then nothing is sure. So that a burst of reports (windows closing, a dialog going) does not hold the
# recorder up, the windows whose CreateNotify waits in the queue are watched before the reports ahead of it
# are handled; the reports that follow the window's CreateNotify come after it in the queue, and so are
# handled once the window is known.
#
# Errors about windows destroyed meanwhile (BadWindow, BadDrawable) are expected and change nothing. The
# recorder sleeps in select() on its connection between reports.
import collections
import json
import os
import select
import signal
import stat
import struct
import sys
import threading
import time
import traceback

from Xlib import X, Xatom, display, error
from Xlib.ext import record as extension
from Xlib.protocol import request

WATCH = X.StructureNotifyMask | X.SubstructureNotifyMask | X.PropertyChangeMask
STRUCTURE = (X.CreateNotify, X.ConfigureNotify, X.GravityNotify, X.MapNotify, X.UnmapNotify, X.ReparentNotify,
             X.DestroyNotify)
HINT_FLAGS = ((1, 'USPosition'), (2, 'USSize'), (4, 'PPosition'), (8, 'PSize'), (16, 'PMinSize'),
              (32, 'PMaxSize'), (64, 'PResizeInc'), (128, 'PAspect'), (256, 'PBaseSize'), (512, 'PWinGravity'))
NEVER = float('inf')  # the serial of a selection that never took effect (the window was gone)
Reading = collections.namedtuple('Reading', 'property_type value')  # a property as GetProperty answers it


def quiet(*args):
    pass  # an error about a window destroyed meanwhile


class Window:
    def __init__(self, wid, parent, origin, t):
        self.id = wid
        self.parent = parent  # id; None for the root
        self.x = self.y = self.width = self.height = self.border = 0
        self.mapped = False
        self.override = False
        self.destroyed = None  # ms
        self.children = set()
        self.origin = origin
        self.found_at = t
        self.asked = None  # serial of the grab under which its state was asked for
        self.watched = 0  # serial from which every change of it is reported (an asked window)
        self.stale = 0  # reports about it older than that grab, ignored
        self.selected = NEVER  # serial of the recorder's selection on it
        self.history = []  # [ms, rectangle or None, serial, [(asked window, its stale count then)]]
        self.shown = None
        self.names = {}  # atom: the last name read
        self.props = {}  # atom of a property followed: the last read, (serial of the read, value or None)
        self.first_map = None  # serial of the first MapNotify, or 'unseen' (mapped when asked for)
        self.map_props = {}  # the reads standing at the first map
        self.map_unsure = set()  # the atoms changed after the map before the value standing then was read
        self.changes = []  # the properties' changes after the first map: [ms, atom, read's serial, sure, value]
        self.asked_again = None  # ms
        self.unwatched = False  # gone before it could be watched
        self.gap = False  # a moment whose changes of it, or of a window around it, were not reported


class Instance:
    """A window as the requests made of it tell: from its CreateWindow to its destruction."""

    def __init__(self, wid, parent):
        self.id = wid
        self.parent = parent
        self.alive = True
        self.props = {}  # atom of a property followed: (type, format, items: bytes, or numbers for 16 and 32)
        self.first_map = None  # ms of the first request that mapped it
        self.map_props = None  # the properties standing then
        self.changes = []  # the properties' changes after it: (ms, atom, the property then or None)


def client_requests(reply):
    """The requests of a record's FromClient data, one after another: (opcode, request, byte order, sequence
    number), the request whole with its length field, in the client's own byte order ('<' or '>'); the
    sequence number where the context records it before each request (element header FromClientSequence),
    else None."""
    order = '<' if (sys.byteorder == 'little') != bool(reply.client_swapped) else '>'
    numbered = reply.element_header & 0x04
    data, at = reply.data, 0
    while at + 4 <= len(data):
        sequence = None
        if numbered:
            # The sequence number is in the recording client's order, as the rest of the reply.
            sequence = struct.unpack('=I', data[at:at + 4])[0]
            at += 4
        opcode = data[at]
        length = struct.unpack(order + 'H', data[at + 2:at + 4])[0] * 4
        if length:
            body = data[at:at + length]
        else:  # BIG-REQUESTS: the length follows the header, in 4-byte units
            length = struct.unpack(order + 'I', data[at + 4:at + 8])[0] * 4
            body = data[at:at + 4] + data[at + 8:at + length]
        if length < 4:
            break
        at += length
        yield opcode, body, order, sequence


class Requests:
    """The requests every client makes of the windows, in the order the X server carries them out (its RECORD
    extension, on a connection of its own read by a thread): the window's making, its parent, its maps and the
    followed properties' changes. Nothing is asked of the server, so no request can come in between."""

    CREATE, DESTROY, DESTROY_ALL, REPARENT, MAP, MAP_ALL, CHANGE, DELETE = 1, 4, 5, 7, 8, 9, 18, 19
    RANGES = ((CREATE, CREATE), (DESTROY, DESTROY_ALL), (REPARENT, MAP_ALL), (CHANGE, DELETE))

    def __init__(self, recorder):
        self.recorder = recorder
        self.followed = set(recorder.followed)
        self.instances = {}  # id: every instance of that id, oldest first
        self.fault = None
        self.control = recorder.d
        self.data = display.Display()
        none = (0, 0)
        ranges = [dict(core_requests=r, core_replies=none, ext_requests=(0, 0, 0, 0), ext_replies=(0, 0, 0, 0),
                       delivered_events=none, device_events=none, errors=none, client_started=False,
                       client_died=False) for r in self.RANGES]
        self.context = self.control.record_create_context(0, [extension.AllClients], ranges)
        self.control.sync()
        self.started = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()
        # Every request the server carries out after this is recorded.
        if not self.started.wait(30):
            raise RuntimeError('the RECORD extension did not start')

    def run(self):
        try:
            self.data.record_enable_context(self.context, self.took)
        except Exception:
            self.fault = traceback.format_exc()
        finally:
            self.started.set()

    def stop(self):
        """Ends the recording once every request carried out before is in; false when it did not end."""
        self.control.record_disable_context(self.context)
        self.control.sync()
        self.thread.join(30)
        if self.thread.is_alive():
            self.fault = self.fault or 'the recording did not end'
        else:
            self.control.record_free_context(self.context)
        return self.fault is None

    def took(self, reply):
        if reply.category == extension.StartOfData:
            self.started.set()
        if reply.category != extension.FromClient:
            return
        for opcode, body, order, _ in client_requests(reply):
            try:
                self.request(opcode, body, order)
            except Exception:
                self.fault = self.fault or traceback.format_exc()

    def current(self, wid):
        instances = self.instances.get(wid)
        return instances[-1] if instances and instances[-1].alive else None

    def request(self, opcode, body, order):
        if len(body) < 8:
            return
        wid = struct.unpack(order + 'I', body[4:8])[0]
        if opcode == self.CREATE:
            parent = struct.unpack(order + 'I', body[8:12])[0]
            self.instances.setdefault(wid, []).append(Instance(wid, parent))
            return
        w = self.current(wid)
        if w is None:
            return  # made before the recording: the recorder's questions tell
        if opcode in (self.DESTROY, self.DESTROY_ALL):
            for c in self.inside(w):
                c.alive = False
            w.alive = opcode == self.DESTROY_ALL
        elif opcode == self.REPARENT:
            w.parent = struct.unpack(order + 'I', body[8:12])[0]
        elif opcode in (self.MAP, self.MAP_ALL):
            for c in [w] if opcode == self.MAP else [c for c in self.inside(w) if c.parent == w.id]:
                if c.first_map is None:
                    c.first_map = self.recorder.now()
                    c.map_props = dict(c.props)
                    self.recorder.tell(c, 'first-map watched', c.first_map)
        elif opcode == self.CHANGE and len(body) >= 24:
            atom, kind = struct.unpack(order + 'II', body[8:16])
            if atom not in self.followed:
                return
            mode, form = body[1], body[16]
            count = struct.unpack(order + 'I', body[20:24])[0]
            if form == 8:
                items = bytes(body[24:24 + count])
            elif form in (16, 32):
                size = form // 8
                items = struct.unpack('%s%d%s' % (order, count, 'H' if form == 16 else 'I'),
                                      body[24:24 + count * size])
            else:
                return
            old = w.props.get(atom)
            if mode != X.PropModeReplace and old is not None:
                if old[:2] != (kind, form):
                    return  # refused by the server (BadMatch)
                items = items + old[2] if mode == X.PropModePrepend else old[2] + items
            self.changed(w, atom, (kind, form, items))
        elif opcode == self.DELETE and len(body) >= 12:
            atom = struct.unpack(order + 'I', body[8:12])[0]
            if atom in self.followed and atom in w.props:
                self.changed(w, atom, None)

    def changed(self, w, atom, prop):
        if prop is None:
            del w.props[atom]
        else:
            w.props[atom] = prop
        if w.first_map is not None:
            w.changes.append((self.recorder.now(), atom, prop))

    def inside(self, w):
        """The windows in w, at any depth."""
        found, level = [], {w.id}
        while level:
            deeper = [i[-1] for i in self.instances.values() if i[-1].alive and i[-1].parent in level]
            found += deeper
            level = {c.id for c in deeper}
        return found

    def of(self, windows):
        """The instance of each of the window records given (of windows made after the recording began), by
        id: the last instances of an id with the records of that id, in order (an instance of a window made
        before the recorder listened comes first)."""
        paired = {}
        by_id = {}
        for w in windows:
            by_id.setdefault(w.id, []).append(w)
        for wid, records in by_id.items():
            instances = self.instances.get(wid, [])
            if len(instances) >= len(records):
                for w, i in zip(records, instances[len(instances) - len(records):]):
                    paired[w] = i
        return paired


class Serials:
    """The recorder's request serials, counted past the 16 bits the protocol carries."""

    def __init__(self, d):
        self.d = d
        self.low = d.display.request_serial
        self.full = self.low

    def next(self):
        # The serial the next request gets.
        now = self.d.display.request_serial
        self.full += (now - self.low) & 0xffff
        self.low = now
        return self.full

    def of_event(self, sequence):
        # A report carries the serial of the last request handled when it was made: one sent already.
        last = self.next() - 1
        return last - ((last - sequence) & 0xffff)


class Recorder:
    def __init__(self, d, live):
        self.d = d
        self.live = live
        self.start = time.monotonic()
        self.serials = Serials(d)
        self.root = d.screen().root
        self.windows = {}  # id: the window's record (its latest, when an id came back)
        self.found = []  # every record, in the order found
        self.dead = set()  # ids named by reports but gone when asked for
        self.early = {}  # id of a window watched before its CreateNotify was handled: serial of that selection
        self.serial = 0  # of the report being handled
        self.last = None  # what the last structure report said
        self.net_wm_name = d.intern_atom('_NET_WM_NAME')
        self.names = (Xatom.WM_NAME, self.net_wm_name)
        self.utf8 = d.intern_atom('UTF8_STRING')
        self.window_type = d.intern_atom('_NET_WM_WINDOW_TYPE')
        self.icon = d.intern_atom('_NET_WM_ICON')
        # The properties followed, in the order the record tells them: the type asked for and how many 32-bit
        # units are read (of the icons only the first one's size).
        self.followed = {Xatom.WM_NORMAL_HINTS: (Xatom.WM_SIZE_HINTS, 18),
                         Xatom.WM_NAME: (X.AnyPropertyType, 1024), self.net_wm_name: (X.AnyPropertyType, 1024),
                         Xatom.WM_CLASS: (Xatom.STRING, 256), Xatom.WM_TRANSIENT_FOR: (Xatom.WINDOW, 1),
                         self.window_type: (Xatom.ATOM, 32), self.icon: (Xatom.CARDINAL, 2)}
        self.atom_names = {}
        for atom in self.followed:
            self.atom_name(atom)
        d.set_error_handler(quiet)
        self.saying = threading.Lock()  # the live lines come from the recording's thread too
        self.requests = None  # the windows' requests, where the server records them (Requests)

    def now(self):
        return int((time.monotonic() - self.start) * 1000)

    def listen(self):
        """Watches the root window and the windows there now, then says "ready"."""
        root = Window(self.root.id, None, 'root', 0)
        root.mapped = True
        self.windows[root.id] = root
        live, self.live = self.live, False
        grab = self.serials.next()
        self.d.grab_server()
        root.selected = self.serials.next()
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.ask([(child.id, root) for child in self.root.query_tree().children], grab, 'present')
        self.d.ungrab_server()
        self.d.sync()
        self.live = live
        print('ready', flush=True)
        self.serial = grab
        self.refresh(root)

    # --- windows

    def known(self, wid):
        w = self.windows.get(wid)
        return w if w and w.destroyed is None else None

    def query(self, wids):
        """Watches each window and asks for the properties followed, its geometry, map state and children:
        every request sent before any answer is awaited, one round trip for them all. An answer per window:
        None for one gone meanwhile."""
        sent = []
        for wid in wids:
            selected = self.serials.next()
            self.d.create_resource_object('window', wid).change_attributes(event_mask=WATCH, onerror=quiet)
            reads, questions = [], []
            for atom in self.followed:
                reads.append(self.serials.next())
                questions.append(self.ask_property(wid, atom, True))
            ask = dict(display=self.d.display, defer=True)
            questions += [request.GetGeometry(drawable=wid, **ask), request.GetWindowAttributes(window=wid, **ask),
                          request.QueryTree(window=wid, **ask)]
            sent.append((wid, selected, reads, questions))
        answers = {}
        for wid, selected, reads, questions in sent:
            try:
                for question in questions:
                    question.reply()
            except error.XError:
                answers[wid] = None
                continue
            answers[wid] = (selected, reads, questions)
        return answers

    def took(self, w, answer):
        """Keeps what the answer to query says of the watch and the properties."""
        selected, reads, questions = answer
        w.selected = selected
        for atom, read, prop in zip(self.followed, reads, questions):
            self.keep_property(w, atom, read, prop)

    def ask(self, level, grab, origin):
        """Learns windows, given with their parents' records, and those in them from the server (under a grab
        the caller holds), a level of the tree at a time."""
        while level:
            answers = self.query([wid for wid, _ in level])
            deeper = []
            for wid, parent in level:
                answer = answers[wid]
                if answer is None:
                    self.dead.add(wid)
                if answer is None or self.known(wid):
                    continue
                geometry, attributes, tree = answer[2][-3:]
                w = Window(wid, parent.id, origin, self.now())
                self.took(w, answer)
                w.x, w.y, w.width, w.height, w.border = (geometry.x, geometry.y, geometry.width,
                                                         geometry.height, geometry.border_width)
                w.mapped = attributes.map_state != X.IsUnmapped
                w.override = bool(attributes.override_redirect)
                if w.mapped:
                    w.first_map, w.map_props = 'unseen', dict(w.props)
                    self.tell_first_map(w, False)
                w.asked = grab
                w.watched = parent.selected
                w.gap = origin == 'asked'  # its past is not known
                self.windows[wid] = w
                self.found.append(w)
                self.dead.discard(wid)
                parent.children.add(wid)
                deeper += [(child.id, w) for child in tree.children if not self.known(child.id)]
            level = deeper

    def reask(self, w):
        """Asks again for a known window whose own reports may have gone to nobody here."""
        grab = self.serials.next()
        self.d.grab_server()
        try:
            answer = self.query([w.id])[w.id]
        finally:
            self.d.ungrab_server()
            self.d.flush()
        old = self.windows.get(w.parent)
        if old:
            old.children.discard(w.id)
        w.asked, w.watched, w.asked_again = grab, w.selected, self.now()
        self.mark_gap(w)
        if answer is None:
            w.destroyed, w.mapped = self.now(), False
            return
        selected, props = w.selected, dict(w.props)
        self.took(w, answer)
        w.selected = min(selected, w.selected)  # its changes are reported from the first selection that held
        geometry, attributes, tree = answer[2][-3:]
        w.x, w.y, w.width, w.height, w.border = (geometry.x, geometry.y, geometry.width, geometry.height,
                                                 geometry.border_width)
        mapped = attributes.map_state != X.IsUnmapped
        if mapped and w.first_map is None:
            w.first_map, w.map_props = 'unseen', props
            self.tell_first_map(w, False)
        w.mapped, w.override = mapped, bool(attributes.override_redirect)
        w.parent = tree.parent.id
        parent = self.known(w.parent) or self.learn(w.parent)
        if parent:
            parent.children.add(w.id)

    def learn(self, *wids):
        """Asks for windows no report introduced, and for the windows around them not known either: each is
        followed up to a known window, and what lies in the topmost unknown one is asked for."""
        grab = self.serials.next()
        self.d.grab_server()
        try:
            tops = {}
            level = [(wid, wid) for wid in wids if not self.known(wid)]
            while level:
                questions = [request.QueryTree(display=self.d.display, defer=True, window=top) for _, top in level]
                upper = []
                for (wid, top), question in zip(level, questions):
                    try:
                        question.reply()
                    except error.XError:
                        self.dead.add(wid)
                        continue
                    parent = question.parent.id
                    if self.known(parent):
                        tops[top] = self.known(parent)
                    elif parent not in [t for _, t in upper]:
                        upper.append((wid, parent))
                level = upper
            self.ask(list(tops.items()), grab, 'asked')
        finally:
            self.d.ungrab_server()
            self.d.flush()
        for parent in {parent.id: parent for parent in tops.values()}.values():
            self.refresh(parent)
        return self.known(wids[0])

    def missed_children(self, w, tree):
        # Children created before the selection on w took effect sent no CreateNotify; those created since are
        # reported, and their reports are in the library's queue once the answer about its children has come.
        pending = {e.window.id for e in getattr(self.d.display, 'event_queue', None) or []
                   if e.type == X.CreateNotify}
        missed = [child.id for child in tree.children if not self.known(child.id) and child.id not in pending]
        if missed:
            self.learn(*missed)

    # --- properties

    @staticmethod
    def hints_value(prop):
        # ICCCM's WM_SIZE_HINTS: flags, x, y, width, height, min width, min height, ... (18 CARDINALs; x and y
        # are signed).
        if prop.property_type == X.NONE or prop.value[0] != 32 or len(prop.value[1]) < 5:
            return None
        value = list(prop.value[1])[:18] + [0] * 18
        return [n - (1 << 32) if n >= 1 << 31 else n for n in value[:18]]

    def name_value(self, w, atom, prop):
        if prop.property_type == X.NONE or prop.value[0] != 8:
            return
        value = prop.value[1]
        if isinstance(value, bytes):
            value = value.decode('utf-8' if prop.property_type == self.utf8 else 'latin-1', 'replace')
        before = self.name(w)
        w.names[atom] = value
        if self.name(w) != before:
            self.tell(w, 'name ' + self.name(w).replace('\n', ' '))

    def tell(self, w, what, t=None):
        with self.saying:
            if self.live:
                try:
                    print(self.now() if t is None else t, hex(w.id), what, flush=True)
                except OSError:
                    self.live = False  # nobody reads them any more

    def tell_first_map(self, w, watched):
        # A window made while the requests are recorded has its first map told by them.
        if self.requests is None or w.origin == 'present':
            self.tell(w, 'first-map ' + ('watched' if watched else 'unwatched'))

    def ask_property(self, wid, atom, defer=False):
        kind, length = self.followed[atom]
        return request.GetProperty(display=self.d.display, defer=defer, delete=False, window=wid, property=atom,
                                   type=kind, long_offset=0, long_length=length)

    def read_property(self, w, atom):
        """Reads a property again; false when the window has gone meanwhile."""
        serial = self.serials.next()
        try:
            prop = self.ask_property(w.id, atom)
        except error.XError:
            return False
        self.keep_property(w, atom, serial, prop)
        return True

    def keep_property(self, w, atom, serial, prop):
        """Keeps a property's value as read by the request of that serial."""
        if atom in self.names:
            self.name_value(w, atom, prop)
        w.props[atom] = (serial, self.property_value(atom, prop))

    def property_value(self, atom, prop):
        """The value of a property followed, None when the window has none (or one of another form)."""
        if atom == Xatom.WM_NORMAL_HINTS:
            return self.hints_value(prop)
        if prop.property_type == X.NONE:
            return None
        form, value = prop.value
        if atom in self.names or atom == Xatom.WM_CLASS:
            if form != 8:
                return None
            if isinstance(value, str):
                value = value.encode('latin-1')
            if atom == Xatom.WM_CLASS:
                # Instance and class, each ended by a zero byte.
                return tuple(v.decode('latin-1', 'replace') for v in bytes(value).split(b'\0')[:2])
            return bytes(value).decode('utf-8' if prop.property_type == self.utf8 else 'latin-1', 'replace')
        if form != 32:
            return None
        if atom == Xatom.WM_TRANSIENT_FOR:
            return value[0] if len(value) else None
        if atom == self.icon:
            return (value[0], value[1]) if len(value) >= 2 else None
        return tuple(self.atom_name(a) for a in value)  # the window's types

    def atom_name(self, atom):
        if atom not in self.atom_names:
            try:
                self.atom_names[atom] = self.d.get_atom_name(atom)
            except error.XError:
                return str(atom)
        return self.atom_names[atom]

    def name(self, w):
        for atom in self.names:
            if w.names.get(atom):
                return w.names[atom]
        return None

    # --- reports

    def handle(self, e):
        if e.type == X.PropertyNotify:
            self.serial = self.serials.of_event(e.sequence_number)
            self.property(e)
            return
        if e.type not in STRUCTURE or e.send_event:
            return
        # The copies of one report (through the window, its parent, its new parent) come one after another
        # and differ only in the window they came through: a copy is no second change.
        said = (e.type, tuple(sorted((k, getattr(v, 'id', v)) for k, v in e._data.items() if k != 'event')))
        if said == self.last:
            return
        self.last = said
        self.serial = self.serials.of_event(e.sequence_number)
        wid = e.window.id
        if e.type == X.CreateNotify:
            self.created(e)
            return
        w = self.known(wid)
        if w is None:
            if e.type != X.DestroyNotify and wid not in self.dead:
                self.learn(wid)
            return  # the answer is of a later moment than this report, which it includes
        if w.asked is not None and self.serial < w.asked:
            w.stale += 1
            self.mark_gap(w)  # it changed before the answer: whatever lay in it may have shown unnoted
            return
        if e.type == X.ConfigureNotify:
            w.x, w.y, w.width, w.height, w.border = e.x, e.y, e.width, e.height, e.border_width
            w.override = bool(e.override)
        elif e.type == X.GravityNotify:
            w.x, w.y = e.x, e.y
        elif e.type == X.MapNotify:
            w.mapped = True
            if w.first_map is None:
                w.first_map = self.serial
                w.map_props = dict(w.props)
                self.tell_first_map(w, self.watched_at_map(w))
        elif e.type == X.UnmapNotify:
            w.mapped = False
        elif e.type == X.ReparentNotify:
            parent = self.known(e.parent.id) or self.learn(e.parent.id)
            if parent is None or (self.serial < w.selected and self.serial < parent.selected):
                # Moved into a window not watched yet before the selection on it took effect (or into one
                # gone before it could be asked for): what the server did with it next was reported to
                # nobody here.
                self.reask(w)
                self.refresh(w)
                return
            old = self.windows.get(w.parent)
            if old:
                old.children.discard(wid)
            parent.children.add(wid)
            w.parent, w.x, w.y, w.override = parent.id, e.x, e.y, bool(e.override)
        elif e.type == X.DestroyNotify:
            w.destroyed = self.now()
            w.mapped = False
            parent = self.windows.get(w.parent)
            if parent:
                parent.children.discard(wid)
        self.refresh(w)

    def created(self, e):
        wid = e.window.id
        early = self.early.pop(wid, NEVER)
        old = self.known(wid)
        if old:
            if old.asked is not None and self.serial < old.asked:
                old.stale += 1
                self.mark_gap(old)
            return  # a stale or repeated report of a window known already
        parent = self.known(e.parent.id)
        if parent is None:
            return
        w = Window(wid, parent.id, 'created', self.now())
        w.x, w.y, w.width, w.height, w.border = e.x, e.y, e.width, e.height, e.border_width
        w.override = bool(e.override)
        self.windows[wid] = w
        self.found.append(w)
        self.dead.discard(wid)
        parent.children.add(wid)
        answer = self.query([wid])[wid]
        if answer is not None:
            self.took(w, answer)
            w.selected = min(w.selected, early)
            self.missed_children(w, answer[2][-1])
        else:
            w.unwatched = True

    def property(self, e):
        w = self.known(e.window.id)
        if w is None:
            return
        if e.atom not in self.followed:
            return
        read = w.map_props.get(e.atom)
        if isinstance(w.first_map, int) and read and self.serial < read[0]:
            w.map_unsure.add(e.atom)  # changed after the map, before the value standing then was read
        present = self.read_property(w, e.atom)
        if w.first_map is not None:
            for before in reversed(w.changes):
                if before[1] == e.atom:
                    if self.serial < before[2]:
                        before[3] = False  # changed again before the change before was read
                    break
            serial, value = w.props[e.atom] if present else (0, None)
            w.changes.append([self.now(), e.atom, serial, present, value])

    # --- places on the screen

    def mark_gap(self, w):
        w.gap = True
        for cid in w.children:
            c = self.windows.get(cid)
            if c is not None and c.parent == w.id:
                self.mark_gap(c)

    def refresh(self, w):
        """Notes where w and the windows in it are now, where that changed."""
        if w is None:
            return
        view, x, y, deps = True, 0, 0, []
        chain = []
        p = self.windows.get(w.parent) if w.parent is not None else None
        while p is not None and p.parent is not None:
            chain.append(p)
            p = self.windows.get(p.parent)
        if w.parent is not None and (p is None or p.id != self.root.id):
            view = False  # not (or no longer) in the known tree
        for a in chain:
            view = view and a.mapped and a.destroyed is None
            x += a.x + a.border
            y += a.y + a.border
            if a.asked is not None and self.serial < a.asked:
                deps.append(a)
        self.visit(w, view, x, y, deps, self.now())

    def visit(self, w, view, x, y, deps, t):
        if w.parent is not None:
            view = view and w.mapped and w.destroyed is None
            x += w.x + w.border
            y += w.y + w.border
            if w.asked is not None and self.serial < w.asked:
                deps = deps + [w]
            if any(self.serial < a.watched for a in deps):
                w.gap = True  # a window around it changed unreported meanwhile, maybe
            rect = (x, y, w.width, w.height) if view else None
            if rect != w.shown:
                w.shown = rect
                w.history.append((t, rect, self.serial, [(a, a.stale) for a in deps]))
                self.tell(w, ' '.join(map(str, rect)) if rect else 'unmapped', t)
        for cid in list(w.children):
            c = self.windows.get(cid)
            if c is not None and c.parent == w.id:
                self.visit(c, view, x, y, deps, t)

    # --- the record

    def drain(self):
        while self.d.pending_events():
            self.watch_soon()
            self.handle(self.d.next_event())
        self.d.flush()

    def watch_soon(self):
        """Watches the windows whose CreateNotify waits in the queue, before the reports ahead of it are handled:
        a program may name and show a window a moment after making it, and a burst of reports (windows closing)
        would otherwise keep the recorder from watching it in time."""
        queue = getattr(self.d.display, 'event_queue', None) or []
        fresh = [e.window.id for e in queue if e.type == X.CreateNotify and not e.send_event
                 and e.window.id not in self.early and self.known(e.parent.id)]
        for wid in fresh:
            self.early[wid] = self.serials.next()
            self.d.create_resource_object('window', wid).change_attributes(event_mask=WATCH, onerror=quiet)
        if fresh:
            self.d.flush()

    def finish(self):
        try:
            self.d.sync()  # every report made before this moment is in the queue after it
            self.drain()
            # The names now, asked for all at once.
            questions = [(w, atom, request.GetProperty(display=self.d.display, defer=True, delete=False,
                                                       window=w.id, property=atom, type=X.AnyPropertyType,
                                                       long_offset=0, long_length=1024))
                         for w in self.found if w.destroyed is None for atom in self.names]
            for w, atom, question in questions:
                try:
                    question.reply()
                except error.XError:
                    continue
                self.name_value(w, atom, question)
            if self.requests is not None:
                self.requests.stop()
        except (error.ConnectionClosedError, OSError):
            pass  # the server has gone: what was seen is kept
        return self.requests is None or self.requests.fault is None

    @staticmethod
    def exact_line(entry):
        _, _, serial, deps = entry
        return all(serial >= a.watched and a.stale == stale for a, stale in deps)

    def watched_at_map(self, w):
        # Every change of the window since its first map has been reported.
        return isinstance(w.first_map, int) and w.first_map >= w.selected

    def at_map(self, w, atom):
        """A property's value at the first map, and whether that is sure."""
        read = w.map_props.get(atom)
        sure = self.watched_at_map(w) and read is not None and atom not in w.map_unsure
        return (read[1] if read else None), sure

    def hints_line(self, w):
        if w.first_map is None:
            return None
        value, sure = self.at_map(w, Xatom.WM_NORMAL_HINTS)
        return 'hints %s %s' % ('sure' if sure else 'unsure', self.hints_text(value))

    @staticmethod
    def hints_text(value):
        if value is None:
            return 'none'
        flags = ','.join(name for bit, name in HINT_FLAGS if value[0] & bit) or '-'
        return 'flags=%s x=%d y=%d w=%d h=%d min=%dx%d' % (flags, value[1], value[2], value[3], value[4], value[5],
                                                            value[6])

    def text(self, atom, value):
        """A value of a property followed as the record writes it."""
        if value is None:
            return 'none'
        if atom == Xatom.WM_NORMAL_HINTS:
            return self.hints_text(value)
        if atom in self.names:
            return json.dumps(value, ensure_ascii=False)
        if atom == Xatom.WM_CLASS:
            return ' '.join(json.dumps(v, ensure_ascii=False) for v in value)
        if atom == Xatom.WM_TRANSIENT_FOR:
            return hex(value)
        if atom == self.icon:
            return '%dx%d' % value
        return ' '.join(value) or 'none'

    def map_lines(self, w):
        """The properties at the first map, and their changes since."""
        if w.first_map is None:
            return []
        lines = []
        for atom in self.followed:
            if atom != Xatom.WM_NORMAL_HINTS:
                value, sure = self.at_map(w, atom)
                lines.append('map %s %s %s' % (self.atom_name(atom), 'sure' if sure else 'unsure',
                                               self.text(atom, value)))
        lines.append('changes %s' % ('whole' if self.watched_at_map(w) else 'partial'))
        for t, atom, _, sure, value in w.changes:
            word = 'renamed' if atom in self.names else 'changed'
            lines.append('%s %d %s %s %s' % (word, t, self.atom_name(atom), 'sure' if sure else 'unsure',
                                             self.text(atom, value)))
        return lines

    def recorded_value(self, atom, prop):
        """A recorded property's value as a question reads it (of the type asked for, that many units)."""
        kind, length = self.followed[atom]
        if prop is None:
            return self.property_value(atom, Reading(X.NONE, (0, b'')))
        ptype, form, items = prop
        if kind != X.AnyPropertyType and ptype != kind:
            items = items[:0]
        return self.property_value(atom, Reading(ptype, (form, items[:length * 32 // form])))

    def recorded_lines(self, i):
        """The hints and the properties at the first map, and their changes since, as the requests tell."""
        if i.first_map is None:
            return []
        at_map = {atom: self.recorded_value(atom, i.map_props.get(atom)) for atom in self.followed}
        lines = ['hints sure %s' % self.hints_text(at_map[Xatom.WM_NORMAL_HINTS])]
        lines += ['map %s sure %s' % (self.atom_name(atom), self.text(atom, at_map[atom]))
                  for atom in self.followed if atom != Xatom.WM_NORMAL_HINTS]
        lines.append('changes whole')
        for t, atom, prop in i.changes:
            word = 'renamed' if atom in self.names else 'changed'
            value = self.text(atom, self.recorded_value(atom, prop))
            lines.append('%s %d %s sure %s' % (word, t, self.atom_name(atom), value))
        return lines

    def write(self, out):
        blocks = []
        recorded = {}
        if self.requests is not None and self.requests.fault is None:
            recorded = self.requests.of([w for w in self.found if w.origin != 'present'])
        for w in self.found:
            name = self.name(w)
            if not w.history and name is None:
                continue
            parents = []
            p = self.windows.get(w.parent)
            while p is not None:
                parents.append(hex(p.id))
                p = self.windows.get(p.parent) if p.parent is not None else None
            lines = ['window %s' % hex(w.id)]
            if name is not None:
                lines.append('name %s' % name.replace('\n', ' '))
            lines.append('parents %s' % ' '.join(parents))
            lines.append('origin %s %d' % (w.origin, w.found_at))
            if w.asked_again is not None:
                lines.append('asked-again %d' % w.asked_again)
            if w.unwatched:
                lines.append('unwatched')
            exact = not w.gap and all(self.exact_line(h) for h in w.history)
            lines.append('record %s' % ('exact' if exact else 'patched'))
            if w in recorded:
                lines += self.recorded_lines(recorded[w])
            else:
                hints = self.hints_line(w)
                if hints:
                    lines.append(hints)
                lines += self.map_lines(w)
            if w.destroyed is not None:
                lines.append('destroyed %d' % w.destroyed)
            lines.append('history')
            for h in w.history:
                text = '%d %s' % (h[0], ' '.join(map(str, h[1])) if h[1] else 'unmapped')
                lines.append(text if self.exact_line(h) else text + ' patched')
            lines.append('end')
            blocks.append('\n'.join(lines) + '\n')
        temporary = '%s.%d.tmp' % (out, os.getpid())
        with open(temporary, 'w') as f:
            f.write('\n'.join(blocks))
        os.replace(temporary, out)


def show_title(title, path):
    histories = []
    for block in open(path).read().split('\n\n'):
        lines = block.strip('\n').split('\n')
        if 'name %s' % title in lines and 'history' in lines:
            histories.append(lines[lines.index('history') + 1:-1])
    if len(histories) != 1:
        print('window_history: %d windows named "%s" in %s' % (len(histories), title, path), file=sys.stderr)
        return 1
    for line in histories[0]:
        print(line)
    return 0


def record(out, live):
    d = display.Display()
    recorder = Recorder(d, live)
    wake_read, wake_write = os.pipe()
    os.set_blocking(wake_write, False)
    stop = []

    def stopping(signum, frame):
        stop.append(signum)

    signal.signal(signal.SIGTERM, stopping)
    signal.signal(signal.SIGINT, stopping)
    signal.set_wakeup_fd(wake_write)
    watched = [d.fileno(), wake_read]
    # Standard input ends the recording only when it is a pipe: a shell starts a job in the background with
    # its input from /dev/null, which ends at once.
    try:
        mode = os.fstat(0).st_mode
    except OSError:
        mode = 0
    if stat.S_ISFIFO(mode) or stat.S_ISSOCK(mode):
        watched.append(0)
    if d.has_extension(extension.extname):
        recorder.requests = Requests(recorder)
        if recorder.requests.fault is not None:
            print('window_history: no requests recorded: %s' % recorder.requests.fault, file=sys.stderr)
            recorder.requests = None
    recorder.listen()
    status = 0
    try:
        while not stop:
            recorder.drain()
            if d.pending_events():
                continue
            readable = select.select(watched, [], [])[0]
            if 0 in readable and not os.read(0, 4096):
                break
            if wake_read in readable:
                os.read(wake_read, 64)
        if not recorder.finish():
            print('window_history: %s' % recorder.requests.fault, file=sys.stderr)
            status = 1
    except (error.ConnectionClosedError, OSError):
        pass  # the server has gone: what was seen is kept
    except Exception:
        # A fault of the recorder's own: what was seen is written all the same, and the status tells.
        traceback.print_exc()
        status = 1
    recorder.write(out)
    return status


def main(args):
    if len(args) == 3 and args[0] == '--title':
        return show_title(args[1], args[2])
    live = bool(args) and args[0] == '--live'
    if live:
        args = args[1:]
    if len(args) != 1:
        print('usage: window_history.py [--live] OUT | --title TITLE OUT', file=sys.stderr)
        return 2
    return record(args[0], live)


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
