# What the programs on an X display ask the server to show, and when, by the server's own clock: a record of
# the requests the server carries out (its RECORD extension), in its order, so that a state a program shows
# only for a while (a frame of a play, a hint, a window that comes and goes) is judged from the request that
# showed it, however late a check would have looked and however busy the machine is.
#
#     python3 screen_record.py [--images PREFIX] [--paint WINDOW WxH+X+Y COLOUR...]... >OUT
#         prints "ready" once it records, then a line for each thing below as the server carries it out,
#         until SIGTERM or SIGINT (or until its standard input ends, when that is a pipe); status 1 after a
#         fault of its own. T is the server's time in milliseconds (the time stamps of its events). With
#         --images, each area followed ends as the picture PREFIX.WINDOW.pam (WINDOW as 0x...): the pixels
#         known opaque, the others see-through, for a check to hold against a grab of the screen.
#
#     T motion X Y                  the pointer moved to X, Y on the screen (from any source: XTEST, a warp)
#     T press B / T release B       pointer button B pressed or released
#     T map ID X Y W H KIND NAME    a window was mapped: its place in its parent, its size, KIND "override"
#                                   (override-redirect) or "managed", its name (WM_NAME, else _NET_WM_NAME;
#                                   "" for none)
#     T unmap ID                    a window was unmapped or destroyed
#     T paint ID N1 N2 ... U        the area WxH+X+Y (in the window's own coordinates) of a window followed
#                                   with --paint now holds N1 pixels of the first COLOUR, N2 of the second ...
#                                   and U pixels not known (not drawn since the record began, or drawn by a
#                                   request this record does not read): written whenever the counts change
#
# A COLOUR is "rgb(R,G,B)". The pixels come from the PutImage requests that draw into the window (a program on
# Qt's X11 platform draws its back buffer that way when Qt does not use shared memory: start it with
# QT_XCB_NO_MITSHM=1, or its pictures reach the server through shared memory, which no request carries): Qt
# puts the parts it repaints into a pixmap and copies them into the window, and the record follows both. What
# the server shows in the window is what those requests put there, in the server's order; a check holds the
# record's picture at the end (--images) against a grab of the screen where the program stands still.
#
# A window made after the record began is known from its requests (its place, size, kind and names; a name
# the record does not hold is asked for at the map); one made before is asked for when it is first mapped.
import array
import collections
import contextlib
import heapq
import os
import select
import signal
import stat
import struct
import sys
import threading
import time
import traceback

from Xlib import X, display, error
from Xlib.ext import record as extension
from Xlib.protocol import request

from window_history import client_requests

CREATE, CHANGE_ATTRIBUTES, DESTROY, DESTROY_ALL, MAP, MAP_ALL, UNMAP, UNMAP_ALL, CONFIGURE = 1, 2, 4, 5, 8, 9, 10, \
    11, 12
CHANGE_PROPERTY, CREATE_PIXMAP, FREE_PIXMAP, CLEAR, COPY_AREA, PUT_IMAGE, NO_OPERATION = 18, 53, 54, 61, 62, 72, 127
FROM_CLIENT_SEQUENCE = 0x04  # RECORD's element header: each request after its sequence number
DEVICE = -1  # an element that is a device event
# The core requests that draw into a drawable, by opcode: where in the request its drawable lies. Those this
# record does not read (lines, arcs, text, fills, plane copies) make the area they may touch unknown.
DRAWING = {61: 4, 62: 8, 63: 8, 64: 4, 65: 4, 66: 4, 67: 4, 68: 4, 69: 4, 70: 4, 71: 4, 72: 4, 74: 4, 75: 4,
           76: 4, 77: 4}
UNKNOWN = 0xff000000  # a pixel not known: every known pixel is stored without its top byte
CW_OVERRIDE_REDIRECT = 1 << 9


class Window:
    def __init__(self, parent, x, y, w, h, override):
        self.parent, self.x, self.y, self.w, self.h, self.override = parent, x, y, w, h, override
        self.names = {}


class Image:
    """The pixels of a rectangle of a drawable (w x h at x, y of it), as the requests that draw there leave them:
    each known pixel its colour alone, UNKNOWN where no request read here tells."""

    def __init__(self, w, h, x=0, y=0):
        self.w, self.h, self.x, self.y = w, h, x, y
        self.pixels = array.array('I', [UNKNOWN]) * (w * h)

    def clip(self, x, y, w, h):
        """The part of the drawable's rectangle inside this one, in this one's coordinates (x0, y0, x1, y1), or
        None."""
        x0, y0 = max(x - self.x, 0), max(y - self.y, 0)
        x1, y1 = min(x + w - self.x, self.w), min(y + h - self.y, self.h)
        return (x0, y0, x1, y1) if x0 < x1 and y0 < y1 else None

    def unknown(self, x, y, w, h):
        part = self.clip(x, y, w, h)
        if part is None:
            return False
        x0, y0, x1, y1 = part
        row = array.array('I', [UNKNOWN]) * (x1 - x0)
        for r in range(y0, y1):
            self.pixels[r * self.w + x0:r * self.w + x1] = row
        return True

    def put(self, x, y, w, h, data, big):
        """A ZPixmap image of 32 bits a pixel at x, y, in the server's image byte order (big: MSBFirst)."""
        part = self.clip(x, y, w, h)
        if part is None:
            return False
        x0, y0, x1, y1 = part
        stride = w * 4
        for r in range(y0, y1):
            at = (r + self.y - y) * stride + (x0 + self.x - x) * 4
            row = bytearray(data[at:at + (x1 - x0) * 4])
            # The top byte (in the server's order) goes: a known pixel is its colour alone.
            row[0 if big else 3::4] = bytes(x1 - x0)
            row = array.array('I', row)
            if big != (sys.byteorder == 'big'):
                row.byteswap()
            self.pixels[r * self.w + x0:r * self.w + x1] = row
        return True

    def copy(self, source, sx, sy, x, y, w, h):
        """CopyArea from source (an Image of a whole drawable, or None when not known) at sx, sy to x, y."""
        part = self.clip(x, y, w, h)
        if part is None:
            return False
        if source is None:
            return self.unknown(x, y, w, h)
        x0, y0, x1, y1 = part
        for r in range(y0, y1):
            fy, fx = sy + r + self.y - y, sx + x0 + self.x - x
            row = array.array('I', [UNKNOWN]) * (x1 - x0)
            if 0 <= fy < source.h:
                a, b = max(fx, 0), min(fx + x1 - x0, source.w)
                if a < b:
                    row[a - fx:b - fx] = source.pixels[fy * source.w + a:fy * source.w + b]
            self.pixels[r * self.w + x0:r * self.w + x1] = row
        return True


class Paint:
    """An area of a window followed with --paint: its pixels and the colours counted there."""

    def __init__(self, window, geometry, colours):
        size, _, place = geometry.partition('+')
        w, h = (int(v) for v in size.split('x'))
        x, y = (int(v) for v in place.split('+'))
        self.window = window
        self.image = Image(w, h, x, y)
        self.colours = colours
        self.said = None

    def write(self, path):
        """The area as a PAM picture (RGB_ALPHA): each pixel known opaque in its colour, the others see-through."""
        pixels = array.array('I', self.image.pixels)
        if sys.byteorder == 'big':
            pixels.byteswap()
        raw = pixels.tobytes()  # B, G, R and the top byte (0 when known), pixel by pixel
        rgba = bytearray(len(raw))
        rgba[0::4], rgba[1::4], rgba[2::4] = raw[2::4], raw[1::4], raw[0::4]
        rgba[3::4] = raw[3::4].translate(bytes([255]) + bytes(255))
        with open(path + '.part', 'wb') as f:
            f.write(b'P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n'
                    % (self.image.w, self.image.h))
            f.write(rgba)
        os.replace(path + '.part', path)

    def counts(self):
        pixels = self.image.pixels
        return [pixels.count(c) for c in self.colours] + [pixels.count(UNKNOWN)]


def colour_value(text):
    r, g, b = (int(v) for v in text.strip()[len('rgb('):-1].split(','))
    return r << 16 | g << 8 | b


class RecordReply:
    """A reply of RECORD's EnableContext, with the fields client_requests() reads."""

    def __init__(self, raw, order):
        self.category, self.element_header, self.client_swapped = raw[1], raw[8], bool(raw[9])
        self.id_base, self.server_time = struct.unpack(order + 'II', raw[12:20])
        self.data = bytes(raw[32:])


class Context:
    """A RECORD context on a connection of its own, read by a thread of its own: what it records, in the server's
    order, in pieces cut at the barriers (the control connection's NoOperation, recorded by every context).

    The replies are read from the connection's socket here, not by python-xlib, whose reader lost the reply
    that followed one of some hundred kilobytes. And no context records a request that may be large (an image,
    a property) beside others: the X server left out of the record a small request that a client sent right
    after a large one of the same context (the CopyArea after a PutImage, three times in four)."""

    def __init__(self, record, ranges):
        self.record = record
        none = (0, 0)
        core = dict(core_requests=none, core_replies=none, ext_requests=(0, 0, 0, 0), ext_replies=(0, 0, 0, 0),
                    device_events=none, delivered_events=none, errors=none, client_started=False,
                    client_died=False)
        ranges = [dict(core, **r) for r in ranges + [dict(core_requests=(NO_OPERATION, NO_OPERATION))]]
        self.id = record.control.record_create_context(extension.FromServerTime | FROM_CLIENT_SEQUENCE,
                                                       [extension.AllClients], ranges)
        record.control.sync()
        self.data = display.Display()
        self.lock = threading.Lock()
        self.piece = []  # what came since the last barrier: (client, sequence, time, what ...)
        self.pieces = collections.deque()  # the pieces before each barrier not merged yet
        self.fault = None
        self.started = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        try:
            self.read()
        except Exception:
            self.fault = traceback.format_exc()
        finally:
            self.started.set()

    def read(self):
        self.data.sync()
        sock = self.data.display.socket
        order = '<' if sys.byteorder == 'little' else '>'  # python-xlib speaks the machine's order
        major = self.data.display.get_extension_major(extension.extname)
        sock.sendall(struct.pack(order + 'BBHI', major, 5, 2, self.id))
        pending = bytearray()
        while True:
            while len(pending) < 32 or len(pending) < 32 + 4 * struct.unpack(order + 'I', pending[4:8])[0]:
                chunk = sock.recv(1 << 20)
                if not chunk:
                    return  # the X server has gone
                pending += chunk
            if pending[0] != 1:
                raise RuntimeError('not a reply on the record connection: %s' % bytes(pending[:32]).hex())
            length = 32 + 4 * struct.unpack(order + 'I', pending[4:8])[0]
            reply = RecordReply(pending[:length], order)
            del pending[:length]
            if reply.category == extension.StartOfData:
                self.started.set()
            elif reply.category == extension.EndOfData:
                return
            elif reply.category == extension.FromClient:
                for opcode, body, order, sequence in client_requests(reply):
                    if opcode == NO_OPERATION and reply.id_base == self.record.base:
                        with self.lock:
                            self.pieces.append(self.piece)
                            self.piece = []
                    else:
                        self.piece.append((reply.id_base, sequence, reply.server_time, opcode, body, order))
            elif reply.category == extension.FromServer:
                # Each event after the time the server recorded it at.
                data = reply.data
                for at in range(4, len(data) - 31, 36):
                    t = struct.unpack('=I', data[at - 4:at])[0]
                    self.piece.append((None, 0, t, DEVICE, data[at:at + 32], None))


class Record:
    def __init__(self, paints):
        self.control = display.Display()
        self.base = self.control.display.info.resource_id_base
        self.asking = display.Display()
        self.paints = paints
        self.windows = {}
        self.pixmaps = {}  # the pixmaps of 24 or 32 bits made since the record began, as drawn
        self.big = self.control.display.info.image_byte_order == X.MSBFirst
        self.names = {self.control.intern_atom(n): n for n in ('WM_NAME', '_NET_WM_NAME')}
        self.fault = None
        small = [dict(core_requests=(CREATE, CONFIGURE)), dict(core_requests=(CREATE_PIXMAP, FREE_PIXMAP)),
                 dict(device_events=(X.ButtonPress, X.MotionNotify))]
        if paints:
            small += [dict(core_requests=(CLEAR, PUT_IMAGE - 1)), dict(core_requests=(74, 77))]
        self.contexts = [Context(self, small), Context(self, [dict(core_requests=(CHANGE_PROPERTY,
                                                                                   CHANGE_PROPERTY))])]
        if paints:
            self.contexts.append(Context(self, [dict(core_requests=(PUT_IMAGE, PUT_IMAGE))]))
        for c in self.contexts:
            if not c.started.wait(30) or c.fault:
                raise RuntimeError(c.fault or 'the RECORD extension did not start')
        self.barriers = 0  # sent
        self.merged = 0  # barriers every context has passed and whose pieces are handled
        print('ready', flush=True)

    def barrier(self):
        """Sends a barrier: every request the server carries out before it is handled once merge() has
        passed it."""
        request.NoOperation(display=self.control.display)
        # A round trip: the server flushes what it holds for the record's connections as it answers.
        self.control.sync()
        self.barriers += 1

    def merge(self):
        """Handles the pieces every context has recorded before a barrier, in the server's order: each client's
        requests by their sequence numbers, the clients (and the device's events) by time."""
        while True:
            with contextlib.ExitStack() as locks:
                for c in self.contexts:
                    locks.enter_context(c.lock)
                if not all(c.pieces for c in self.contexts):
                    return
                elements = [e for c in self.contexts for e in c.pieces.popleft()]
            self.merged += 1
            clients = collections.defaultdict(list)
            for e in elements:
                clients[e[0]].append(e)
            for client, items in clients.items():
                if client is not None:
                    items.sort(key=lambda e: e[1])
            for client, sequence, t, what, body, order in heapq.merge(*clients.values(), key=lambda e: e[2]):
                if what == DEVICE:
                    self.device(t, body)
                else:
                    self.request(t, what, body, order)

    def stop(self):
        """Ends the record once every request carried out before is handled; false after a fault."""
        self.barrier()
        wanted = self.barriers
        for _ in range(300):
            self.merge()
            if self.merged >= wanted or any(not c.thread.is_alive() for c in self.contexts):
                break
            time.sleep(0.1)
        else:
            self.fault = self.fault or 'the record did not reach its end'
        for c in self.contexts:
            self.control.record_disable_context(c.id)
        self.control.sync()
        for c in self.contexts:
            c.thread.join(30)
            if c.thread.is_alive() or c.fault:
                self.fault = self.fault or c.fault or 'the record did not end'
        return self.fault is None

    def say(self, t, text):
        sys.stdout.write('%d %s\n' % (t, text))
        sys.stdout.flush()

    def device(self, t, event):
        kind, detail = event[0] & 0x7f, event[1]
        root_x, root_y = struct.unpack('=hh', event[20:24])
        if kind == X.MotionNotify:
            self.say(t, 'motion %d %d' % (root_x, root_y))
        elif kind == X.ButtonPress:
            self.say(t, 'press %d' % detail)
        elif kind == X.ButtonRelease:
            self.say(t, 'release %d' % detail)

    def request(self, t, opcode, body, order):
        if len(body) < 8:
            return
        wid = struct.unpack(order + 'I', body[4:8])[0]
        if opcode in DRAWING:
            self.draw(t, opcode, body, order)
        elif opcode == CREATE_PIXMAP and len(body) >= 16:
            w, h = struct.unpack(order + 'HH', body[12:16])
            if body[1] in (24, 32):
                self.pixmaps[wid] = Image(w, h)
        elif opcode == FREE_PIXMAP:
            self.pixmaps.pop(wid, None)
        elif opcode == CREATE and len(body) >= 32:
            parent, x, y, w, h = struct.unpack(order + 'IhhHH', body[8:20])
            mask = struct.unpack(order + 'I', body[28:32])[0]
            self.windows[wid] = Window(parent, x, y, w, h, self.override(mask, body[32:], order))
        elif opcode == CHANGE_ATTRIBUTES and wid in self.windows and len(body) >= 12:
            mask = struct.unpack(order + 'I', body[8:12])[0]
            if mask & CW_OVERRIDE_REDIRECT:
                self.windows[wid].override = self.override(mask, body[12:], order)
        elif opcode == CONFIGURE and wid in self.windows and len(body) >= 12:
            mask = struct.unpack(order + 'H', body[8:10])[0]
            values = struct.unpack(order + '%dI' % ((len(body) - 12) // 4), body[12:])
            w, k = self.windows[wid], 0
            for bit, name in ((1, 'x'), (2, 'y'), (4, 'w'), (8, 'h')):
                if mask & bit:
                    v = values[k] & 0xffff if name in 'wh' else struct.unpack('=i', struct.pack('=I', values[k]))[0]
                    setattr(w, name, v)
                    k += 1
        elif opcode == CHANGE_PROPERTY and wid in self.windows and len(body) >= 24:
            atom = struct.unpack(order + 'I', body[8:12])[0]
            if atom in self.names and body[16] == 8:
                count = struct.unpack(order + 'I', body[20:24])[0]
                self.windows[wid].names[self.names[atom]] = bytes(body[24:24 + count]).decode('utf-8', 'replace')
        elif opcode == MAP:
            self.mapped(t, wid)
        elif opcode in (UNMAP, DESTROY):
            self.say(t, 'unmap 0x%x' % wid)
        elif opcode in (MAP_ALL, UNMAP_ALL, DESTROY_ALL):
            for c, w in list(self.windows.items()):
                if w.parent == wid:
                    if opcode == MAP_ALL:
                        self.mapped(t, c)
                    else:
                        self.say(t, 'unmap 0x%x' % c)

    @staticmethod
    def override(mask, values, order):
        """The override-redirect value of a window attribute list (False when the list does not set it)."""
        if not mask & CW_OVERRIDE_REDIRECT:
            return False
        k = bin(mask & (CW_OVERRIDE_REDIRECT - 1)).count('1')
        return bool(struct.unpack(order + 'I', values[k * 4:k * 4 + 4])[0])

    def mapped(self, t, wid):
        w = self.windows.get(wid)
        if w is None:
            w = self.ask(wid)
            if w is None:
                return
            self.windows[wid] = w
        name = w.names.get('WM_NAME', w.names.get('_NET_WM_NAME'))
        if name is None:
            # No name in the record: the server's, as it stands now (a window that has gone has none).
            asked = self.ask(wid)
            name = asked.names.get('WM_NAME', '') if asked else ''
        self.say(t, 'map 0x%x %d %d %d %d %s %s' % (wid, w.x, w.y, w.w, w.h,
                                                    'override' if w.override else 'managed', name))

    def ask(self, wid):
        """A window made before the record began, as the server has it now."""
        try:
            window = self.asking.create_resource_object('window', wid)
            g = window.get_geometry()
            a = window.get_attributes()
            w = Window(window.query_tree().parent.id, g.x, g.y, g.width, g.height, bool(a.override_redirect))
            name = window.get_wm_name()
            if name:
                w.names['WM_NAME'] = name if isinstance(name, str) else name.decode('utf-8', 'replace')
            return w
        except error.XError:
            return None

    def ask_pixmap(self, drawable):
        """A pixmap made before the record began, as large as the server says (None when it is gone or not of
        24 or 32 bits): what is drawn into it from now on is known."""
        try:
            g = self.asking.create_resource_object('pixmap', drawable).get_geometry()
        except error.XError:
            return None
        return Image(g.width, g.height) if g.depth in (24, 32) else None

    def draw(self, t, opcode, body, order):
        at = DRAWING[opcode]
        drawable = struct.unpack(order + 'I', body[at:at + 4])[0]
        images = [p.image for p in self.paints if p.window == drawable]
        if opcode == PUT_IMAGE and not images and drawable not in self.pixmaps and drawable not in self.windows:
            self.pixmaps[drawable] = self.ask_pixmap(drawable)
        if self.pixmaps.get(drawable) is not None:
            images.append(self.pixmaps[drawable])
        changed = False
        for image in images:
            if opcode == PUT_IMAGE and body[1] == 2 and len(body) >= 24 and body[21] in (24, 32):
                w, h, x, y = struct.unpack(order + 'HHhh', body[12:20])
                if len(body) - 24 >= w * h * 4:
                    changed |= image.put(x, y, w, h, memoryview(body)[24:], self.big)
                    continue
            elif opcode == CLEAR and len(body) >= 16:
                x, y, w, h = struct.unpack(order + 'hhHH', body[8:16])
                changed |= image.unknown(x, y, w or 65535, h or 65535)
                continue
            elif opcode == COPY_AREA and len(body) >= 28:
                source = struct.unpack(order + 'I', body[4:8])[0]
                sx, sy, x, y, w, h = struct.unpack(order + 'hhhhHH', body[16:28])
                changed |= image.copy(self.pixmaps.get(source), sx, sy, x, y, w, h)
                continue
            changed |= image.unknown(-32768, -32768, 65535, 65535)
        for p in self.paints:
            if changed and p.window == drawable:
                counts = p.counts()
                if counts != p.said:
                    p.said = counts
                    self.say(t, 'paint 0x%x %s' % (p.window, ' '.join(str(c) for c in counts)))


def main(args):
    paints, images = [], None
    while args:
        if args[0] == '--images' and len(args) >= 2:
            images, args = args[1], args[2:]
            continue
        if args[0] != '--paint' or len(args) < 4:
            print('usage: screen_record.py [--images PREFIX] [--paint WINDOW WxH+X+Y COLOUR...]...', file=sys.stderr)
            return 2
        window, geometry = int(args[1], 0), args[2]
        k = 3
        while k < len(args) and not args[k].startswith('--'):
            k += 1
        paints.append(Paint(window, geometry, [colour_value(c) for c in args[3:k]]))
        args = args[k:]
    wake_read, wake_write = os.pipe()
    os.set_blocking(wake_write, False)
    stop = []
    signal.signal(signal.SIGTERM, lambda signum, frame: stop.append(signum))
    signal.signal(signal.SIGINT, lambda signum, frame: stop.append(signum))
    signal.set_wakeup_fd(wake_write)
    watched = [wake_read]
    try:
        mode = os.fstat(0).st_mode
    except OSError:
        mode = 0
    if stat.S_ISFIFO(mode) or stat.S_ISSOCK(mode):
        watched.append(0)
    record = Record(paints)
    # A barrier a tenth of a second: the lines lag the server by that much. The record also ends with the X
    # server (its connections closed).
    while not stop and all(c.thread.is_alive() for c in record.contexts):
        readable = select.select(watched, [], [], 0.1)[0]
        if 0 in readable and not os.read(0, 4096):
            break
        if record.merged == record.barriers:
            record.barrier()
        record.merge()
    if not all(c.thread.is_alive() for c in record.contexts):
        return 0
    if not record.stop():
        print('screen_record: %s' % record.fault, file=sys.stderr)
        return 1
    for p in paints if images else []:
        p.write('%s.0x%x.pam' % (images, p.window))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
