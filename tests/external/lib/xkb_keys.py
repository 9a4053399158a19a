# What a keyboard layout types, key by key, as xkbcommon (libxkbcommon.so.0, through ctypes) compiles it from
# the same rules and names that setxkbmap hands the X server: the keys a check sends through XTEST (keycodes,
# never key names, so that the layout decides what they type) and the characters they give. A layout is named
# as setxkbmap takes it: "de", "us(intl)" (layout and variant), "us,ru" (two groups), and options after a
# slash ("us/compose:ralt", "us,ru/grp:caps_toggle"); "@2" at its end makes the second group the active one
# (as the group-switching key leaves it). A chord is keycodes joined by "+", pressed in that order and released
# the other way round (lib/window_questions.py's "codes" command). One line a question on standard output:
#
#     levels LAYOUT...     for each layout and level (plain, shift, altgr, shift+altgr) one line
#                              LAYOUT<TAB>LEVEL<TAB>CHORDS<TAB>TEXT<TAB>DEAD
#                          CHORDS the chords, one a key of a 105-key keyboard's typing block and the space
#                          bar that types a character at that level, a key that is a dead key there followed
#                          by the space bar (where the compose table has a character for the two; the others
#                          are left out); TEXT what they type; DEAD the dead keys' keysym names, " " between
#                          them ("(NAME left out)"), "-" for none
#     find LAYOUT KEYSYM...  the chords that type those keysyms one after another (each the first key and level
#                          that gives it) and what they type: "CHORDS<TAB>TEXT", or "none KEYSYM"
#     shortcut LAYOUT LETTER...  for each letter, the key a shortcut of it takes: the key that types that letter
#                          at the plain level of the active group, else (a layout without it: Cyrillic, Greek)
#                          the letter's key on a US keyboard; its keycode, " " between them
#     text LAYOUT CHORD... what the chords type, the compose table over their keysyms
# Several questions are asked at once with "--" between them, a line each answered in their order.
#
#     python3 xkb_keys.py levels de fr pl -- find de dead_circumflex e
import ctypes
import os
import sys

XKB = ctypes.CDLL('libxkbcommon.so.0')
# The keys that set the levels (Shift, AltGr), and the space bar: the evdev keycodes of the X server's keymaps.
SHIFT, ALTGR, SPACE = 50, 108, 65
LEVELS = (('plain', ()), ('shift', (SHIFT,)), ('altgr', (ALTGR,)), ('shift+altgr', (SHIFT, ALTGR)))


class RuleNames(ctypes.Structure):
    _fields_ = [(name, ctypes.c_char_p) for name in ('rules', 'model', 'layout', 'variant', 'options')]


XKB.xkb_context_new.restype = ctypes.c_void_p
XKB.xkb_keymap_new_from_names.restype = ctypes.c_void_p
XKB.xkb_keymap_new_from_names.argtypes = [ctypes.c_void_p, ctypes.POINTER(RuleNames), ctypes.c_int]
XKB.xkb_state_new.restype = ctypes.c_void_p
XKB.xkb_state_new.argtypes = [ctypes.c_void_p]
XKB.xkb_state_unref.argtypes = [ctypes.c_void_p]
XKB.xkb_state_update_key.argtypes = [ctypes.c_void_p, ctypes.c_uint32, ctypes.c_int]
XKB.xkb_state_update_mask.argtypes = [ctypes.c_void_p] + [ctypes.c_uint32] * 6
XKB.xkb_state_key_get_one_sym.restype = ctypes.c_uint32
XKB.xkb_state_key_get_one_sym.argtypes = [ctypes.c_void_p, ctypes.c_uint32]
XKB.xkb_keysym_to_utf32.restype = ctypes.c_uint32
XKB.xkb_keysym_to_utf32.argtypes = [ctypes.c_uint32]
XKB.xkb_keysym_get_name.argtypes = [ctypes.c_uint32, ctypes.c_char_p, ctypes.c_size_t]
XKB.xkb_keysym_from_name.restype = ctypes.c_uint32
XKB.xkb_keysym_from_name.argtypes = [ctypes.c_char_p, ctypes.c_int]
XKB.xkb_compose_table_new_from_locale.restype = ctypes.c_void_p
XKB.xkb_compose_table_new_from_locale.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
XKB.xkb_compose_state_new.restype = ctypes.c_void_p
XKB.xkb_compose_state_new.argtypes = [ctypes.c_void_p, ctypes.c_int]
XKB.xkb_compose_state_feed.argtypes = [ctypes.c_void_p, ctypes.c_uint32]
XKB.xkb_compose_state_get_status.argtypes = [ctypes.c_void_p]
XKB.xkb_compose_state_get_utf8.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
XKB.xkb_compose_state_reset.argtypes = XKB.xkb_compose_state_unref.argtypes = [ctypes.c_void_p]
XKB.xkb_keymap_key_by_name.restype = ctypes.c_uint32
XKB.xkb_keymap_key_by_name.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
CONTEXT = XKB.xkb_context_new(0)
# The compose table of the locale the programs run in, as a toolkit finds it.
LOCALE = next((os.environ[v] for v in ('LC_ALL', 'LC_CTYPE', 'LANG') if os.environ.get(v)), 'C')
COMPOSE = XKB.xkb_compose_table_new_from_locale(CONTEXT, LOCALE.encode(), 0)
# The typing block of a 105-key keyboard by the keys' names in the keymap, row by row, and the space bar.
BLOCK = ' '.join(['TLDE'] + ['AE%02d' % n for n in range(1, 13)] + ['AD%02d' % n for n in range(1, 13)] +
                 ['AC%02d' % n for n in range(1, 12)] + ['BKSL', 'LSGT'] + ['AB%02d' % n for n in range(1, 11)] +
                 ['SPCE'])


def keymap(spec):
    """The keymap of a layout named as setxkbmap takes it, and the group that is active (0 or 1)."""
    spec, _, group = spec.partition('@')
    names, _, options = spec.partition('/')
    layouts, variants = [], []
    for name in names.split(','):
        layout, _, variant = name.partition('(')
        layouts.append(layout)
        variants.append(variant.rstrip(')'))
    rules = RuleNames(b'evdev', b'pc105', ','.join(layouts).encode(), ','.join(variants).encode(), options.encode())
    made = XKB.xkb_keymap_new_from_names(CONTEXT, ctypes.byref(rules), 0)
    if not made:
        sys.exit('xkbcommon made no keymap of %s' % spec)
    return made, int(group or 1) - 1


def name(sym):
    buffer = ctypes.create_string_buffer(64)
    XKB.xkb_keysym_get_name(sym, buffer, 64)
    return buffer.value.decode()


def typed(made, group, code, chord):
    """The keysym the key gives while the chord's keys are held, in that group."""
    state = XKB.xkb_state_new(made)
    XKB.xkb_state_update_mask(state, 0, 0, 0, 0, 0, group)
    for held in chord:
        XKB.xkb_state_update_key(state, held, 1)
    sym = XKB.xkb_state_key_get_one_sym(state, code)
    XKB.xkb_state_unref(state)
    return sym


def character(sym):
    """The character a keysym types, or None (a control character or none)."""
    point = XKB.xkb_keysym_to_utf32(sym)
    return chr(point) if point >= 0x20 and point != 0x7f else None


def typing_block(made, group):
    """The typing block of a 105-key keyboard, row by row, and the space bar: the keys of it whose plain level
    types a character or is a dead key."""
    block = []
    for key in BLOCK.split():
        code = XKB.xkb_keymap_key_by_name(made, key.encode())
        sym = typed(made, group, code, ())
        if code and (character(sym) or name(sym).startswith('dead_')):
            block.append(code)
    return block


def typist(made, group):
    """Types chords as a toolkit does, the locale's compose table (dead keys, Multi_key) over each key's
    keysym: a function of the chords, giving the text."""
    def type_chords(chords):
        state = XKB.xkb_compose_state_new(COMPOSE, 0) if COMPOSE else None
        text = []
        for chord in chords:
            sym = typed(made, group, chord[-1], chord[:-1])
            status = 0
            if state:
                XKB.xkb_compose_state_feed(state, sym)
                status = XKB.xkb_compose_state_get_status(state)
            if status == 2:  # composed
                buffer = ctypes.create_string_buffer(64)
                XKB.xkb_compose_state_get_utf8(state, buffer, 64)
                text.append(buffer.value.decode())
                XKB.xkb_compose_state_reset(state)
            elif status == 0 and character(sym):  # no sequence under way
                text.append(character(sym))
            elif status == 3:  # cancelled: the sequence's keys give nothing
                XKB.xkb_compose_state_reset(state)
        if state:
            XKB.xkb_compose_state_unref(state)
        return ''.join(text)
    return type_chords


def spelt(chords):
    return ' '.join('+'.join(str(c) for c in chord) for chord in chords)


def levels(spec):
    made, group = keymap(spec)
    block = typing_block(made, group)
    type_chords = typist(made, group)
    for level, held in LEVELS:
        chords, dead = [], []
        for code in block:
            sym = typed(made, group, code, held)
            if name(sym).startswith('dead_'):
                # Followed by the space bar where the compose table gives the dead key a spacing form, else
                # left out (toolkits differ on what else it gives).
                if type_chords([held + (code,), (SPACE,)]):
                    chords += [held + (code,), (SPACE,)]
                    dead.append(name(sym))
                else:
                    dead.append('(%s left out)' % name(sym))
            elif character(sym):
                chords.append(held + (code,))
        print('%s\t%s\t%s\t%s\t%s' % (spec, level, spelt(chords), type_chords(chords), ' '.join(dead) or '-'))


def find(spec, wanted):
    made, group = keymap(spec)
    chords = []
    for label in wanted:
        sym = XKB.xkb_keysym_from_name(label.encode(), 0)
        found = [held + (code,) for _, held in LEVELS for code in range(8, 256)
                 if sym and typed(made, group, code, held) == sym]
        if not found:
            print('none %s' % label)
            return
        chords.append(found[0])
    print('%s\t%s' % (spelt(chords), typist(made, group)(chords)))


def shortcut(spec, letters):
    made, group = keymap(spec)
    us, _ = keymap('us')
    codes = []
    for letter in letters:
        sym = XKB.xkb_keysym_from_name(letter.encode(), 0)
        here = [code for code in range(8, 256) if typed(made, group, code, ()) == sym]
        place = [code for code in range(8, 256) if typed(us, 0, code, ()) == sym]
        codes.append(str((here or place)[0]))
    print(' '.join(codes))


def text(spec, chords):
    made, group = keymap(spec)
    print(typist(made, group)([tuple(int(c) for c in chord.split('+')) for chord in chords]))


COMMANDS = {'levels': lambda a: [levels(spec) for spec in a], 'find': lambda a: find(a[0], a[1:]),
            'shortcut': lambda a: shortcut(a[0], a[1:]), 'text': lambda a: text(a[0], a[1:])}
words = sys.argv[1:]
while words:
    cut = words.index('--') if '--' in words else len(words)
    if words[0] not in COMMANDS:
        sys.exit('no command %s' % words[0])
    COMMANDS[words[0]](words[1:cut])
    words = words[cut + 1:]
