#!/usr/bin/env bash
# The editor's image-tag dialog checked with a parser nobody here wrote (part "tag"): test_app's
# HtmlTagExternal test (run with LOOMWICK_APP_EXTERNAL_DIR) types attributes into the dialog, quotes, markup,
# entities and text outside ASCII among them, for file names with &, <, >, ', %, #, ? and :, and writes the
# tags it makes to tags.txt; Python's html.parser must read every tag back as one img element (inside one a
# element when a link was typed) whose attributes are src, height, width, alt and border in that order, each
# with the value typed (an entity typed is read as the entity it is), and no attribute more; urllib must
# resolve src against a page's folder to that folder's file of the name given, without query or fragment.
#
# Then the wizards on a virtual X display, driven with xdotool as a user would, with a fresh configuration.
# Part "new": the new-animation wizard: Ctrl+N, a click on Next (its place from the wizard's layout), Alt+A
# and in Qt's file dialog the folder of three PNG files of 80 x 60 made by ImageMagick (gradients, so more
# than 16 colours each), then their names as one quoted list and Return, Next and Finish by clicks; the first
# image's palette question is answered with "Make this the Default" ticked (Alt+D, Return), so the others are
# not asked. The list shows three rows (screenshot kept), Ctrl+S and a path save it: gifsicle --info shows 3
# frames of delay 1.00s and "loop forever", and ImageMagick reads them as three of 80 x 60.
# Part "optimise": a GIF made by ImageMagick (three frames of 80 x 60, gradients of more than 16 colours each,
# delays of 1 s, looping forever) opened with Ctrl+O, the optimisation wizard (Alt+T, Up, Return: the Tools
# menu's last item; Next, Next and Finish by clicks) and Ctrl+S: the saved file's coalesced frames equal those
# of the file before (compare -metric AE 0).
# Part "copy": with a GIF made by ImageMagick opened, the image-tag dialog (Alt+T, Up, Up, Return) is walked
# with the keyboard: Shift+Tab, then the arrows between its buttons, and Return copies the tag (xclip reads
# it back).
# Part "keys": the new-animation wizard from the keyboard alone, from its first page: Ctrl+N, Alt+D and "0.5" typed
# into the delay box, Return (Next, the default button), Alt+A and in Qt's file dialog two PNG files, Return (Next),
# Return (Finish), the palette question answered with Alt+D, Return; Ctrl+S saves: gifsicle shows 2 frames of
# delay 0.50s. Ctrl+N again and Esc (Cancel) close the wizard and keep the animation.
# Usage: editor_wizards.sh BUILD_DIR [PART] (CTest runs each part as an entry of its own; without a part the
# script runs them all). Exits 77 when a tool is missing.
# Budget: 90 s
# Parts: tag new optimise copy keys
set -u

build=${1:?usage: editor_wizards.sh BUILD_DIR [PART]}
part=${2:-}
if [[ -z $part ]]; then
    status=0
    for part in tag new optimise copy keys; do
        bash "$0" "$build" "$part" || status=1
    done
    exit $status
fi
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

if [[ $part == tag ]]; then
build=$(cd "$build" 2>/dev/null && pwd) || { echo "skip: no build folder $1"; exit 77; }
program=$build/tests/test_app
command -v python3 >/dev/null 2>&1 || { echo "skip: python3 is missing"; exit 77; }
[[ -x $program ]] || { echo "skip: $program is not built"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/loomwick-wizards-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0

# ---- The image tag, read back by Python's HTML parser ------------------------------------------------------
if ! LOOMWICK_APP_EXTERNAL_DIR=$work "$program" --gtest_filter='HtmlTagExternal.*' >tags.log 2>&1 ||
    grep -q "SKIPPED" tags.log; then
    echo "FAIL: test_app's HtmlTagExternal test failed"
    cat tags.log
    exit 1
fi

python3 - <<'PY' || fail=1
import html
from html.parser import HTMLParser
from urllib.parse import unquote, urljoin, urlsplit

class Tags(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.events = []
    def handle_starttag(self, tag, attrs):
        self.events.append(("start", tag, attrs))
    def handle_startendtag(self, tag, attrs):
        self.events.append(("start", tag, attrs))
    def handle_endtag(self, tag):
        self.events.append(("end", tag))
    def handle_data(self, data):
        self.events.append(("data", data))

bad = 0
records = open("tags.txt", encoding="utf-8").read().split("\n\n")
cases = [dict(line.split("=", 1) for line in r.split("\n")) for r in records if r.strip()]
if len(cases) < 2:
    print("FAIL tags.txt holds too few cases:", len(cases))
    bad += 1
for case in cases:
    # What a browser makes of the typed text: itself, with any entity typed read as that entity. The file
    # name is a name, not typed HTML.
    typed = {k: html.unescape(case[k]) for k in ("hint", "border", "link")}
    typed["file"] = case["file"]
    img = [("src", None), ("height", "60"), ("width", "120")]
    if case["hint"]:
        img.append(("alt", typed["hint"]))
    if case["border"]:
        img.append(("border", typed["border"]))
    expected = [("start", "img", img)]
    if case["link"]:
        expected = [("start", "a", [("href", typed["link"])])] + expected + [("end", "a")]
    parser = Tags()
    parser.feed(case["tag"])
    parser.close()
    # src is checked as the URL a browser resolves it to: the file of that name in the page's folder.
    events, src = [], None
    for event in parser.events:
        if event[:2] == ("start", "img") and event[2] and event[2][0][0] == "src":
            src = event[2][0][1]
            event = ("start", "img", [("src", None)] + event[2][1:])
        events.append(event)
    url = urlsplit(urljoin("http://example.com/page/index.html", src)) if src is not None else None
    ok = (events == expected and url is not None and
          (unquote(url.path), url.query, url.fragment) == ("/page/" + typed["file"], "", ""))
    print(("ok   " if ok else "FAIL ") + "read back as typed: " + case["tag"])
    if not ok:
        print("     parsed:  ", parser.events, "src resolved:", url)
        print("     expected:", expected, "src naming", repr(typed["file"]))
        bad += 1
raise SystemExit(1 if bad else 0)
PY

    exit $fail
fi

# ---- The wizards on the desktop ----------------------------------------------------------------------------
source "$here/lib/editor_check.sh"
editor_begin "$build" xclip compare identify gifsicle

# wait_saved FILE OLD: waits until the file's time (to the nanosecond) and size differ from OLD ("" before it
# exists).
wait_saved() {
    wait_until 15 file_changed "$@" || editor_fail "$1 was not written"
}
file_changed() { [ -s "$1" ] && [ "$(stat -c %.9Y.%s "$1")" != "$2" ]; }

if [[ $part == new ]]; then
# Three pictures of one size, more than 16 colours each.
mkdir -p "$W/pictures"
convert -size 80x60 gradient:red-blue "$W/pictures/a.png" &&
    convert -size 80x60 gradient:lime-yellow "$W/pictures/b.png" &&
    convert -size 80x60 gradient:navy-white "$W/pictures/c.png" || editor_fail "ImageMagick made no pictures"

editor_untitled
editor_new_wizard "$W/pictures/" '"a.png" "b.png" "c.png"'
# The list: row 1 is selected; rows 2 and 3 hold text one and two rows below it, nothing three below.
three_rows() { editor_find_rows "$1" && editor_row_has_text 1 && editor_row_has_text 2 && editor_row_empty 3; }
wait_for_grab "$W/built.png" 20 three_rows "$W/built.png"
editor_keep "$W/built.png" editor_wizards-built.png
editor_list_rows "$W/built.png"
editor_row_has_text 1 || editor_fail "no second row"
editor_row_has_text 2 || editor_fail "no third row"
editor_row_empty 3 || editor_fail "a fourth row"

editor_key ctrl+s
editor_file_dialog "$W/new.gif"
editor_wait_title "$TITLE - $W/new.gif"
wait_saved "$W/new.gif" ""
editor_quit

gifsicle --info "$W/new.gif" >"$W/info.txt" 2>&1 || editor_fail "gifsicle cannot read the saved file"
cat "$W/info.txt"
grep -q " 3 images" "$W/info.txt" || editor_fail "the saved file has not 3 frames"
[ "$(grep -c "delay 1.00s" "$W/info.txt")" = 3 ] || editor_fail "not every frame has a delay of 1.00 s"
grep -q "loop forever" "$W/info.txt" || editor_fail "the saved file does not loop forever"
# The coalesced frames stacked into one picture, of the size of the wizard's pictures stacked.
convert "$W/new.gif" -coalesce -append "$W/new.png" &&
    convert "$W/pictures/a.png" "$W/pictures/b.png" "$W/pictures/c.png" -append "$W/pictures.png" ||
    editor_fail "ImageMagick cannot read the saved file"
identify -format '%wx%h ' "$W/new.png" "$W/pictures.png" | grep -qx "80x180 80x180 " ||
    editor_fail "the saved frames are not three of 80 x 60"
echo "editor wizards (new): a new animation of three pictures built and saved"
exit 0
fi

if [[ $part == keys ]]; then
mkdir -p "$W/pictures"
convert -size 80x60 gradient:red-blue "$W/pictures/a.png" &&
    convert -size 80x60 gradient:lime-yellow "$W/pictures/b.png" || editor_fail "ImageMagick made no pictures"

editor_untitled
editor_key ctrl+n
editor_wait_window "Animation Wizard"
wizard=$EDITOR_DIALOG
# The delay box by its mnemonic, its text replaced, then Next by Return.
editor_dialog_key alt+d
editor_type "0.5"
editor_dialog_key Return alt+a
editor_file_dialog_entries "$W/pictures/" '"a.png" "b.png"'
EDITOR_DIALOG=$wizard
# Next, then Finish, both the default button.
editor_dialog_key Return Return
editor_wait_window "Palettes"
editor_dialog_key alt+d Return
editor_wait_gone "$EDITOR_DIALOG"
editor_wait_gone "$wizard"
editor_key ctrl+s
editor_file_dialog "$W/keys.gif"
editor_wait_title "$TITLE - $W/keys.gif"
wait_saved "$W/keys.gif" ""
# Cancel by Esc keeps what is open.
editor_key ctrl+n
editor_wait_window "Animation Wizard"
editor_dialog_key Escape
editor_wait_gone "$EDITOR_DIALOG"
editor_wait_title "$TITLE - $W/keys.gif"
editor_quit

gifsicle --info "$W/keys.gif" >"$W/info.txt" 2>&1 || editor_fail "gifsicle cannot read the saved file"
cat "$W/info.txt"
grep -q " 2 images" "$W/info.txt" || editor_fail "the saved file has not 2 frames"
[ "$(grep -c "delay 0.50s" "$W/info.txt")" = 2 ] || editor_fail "not every frame has a delay of 0.50 s"
echo "editor wizards (keys): the wizard answered the keyboard from its first page"
exit 0
fi

if [[ $part == optimise ]]; then
# Three frames of gradients, more than 16 colours each, 1 s apart, looping forever; a copy kept as it was.
convert -delay 100 -loop 0 -size 80x60 gradient:red-blue gradient:lime-yellow gradient:navy-white \
    "$W/anim.gif" && cp "$W/anim.gif" "$W/before.gif" || editor_fail "ImageMagick made no animation"

editor_untitled
editor_open "$W/anim.gif"
stamp=$(stat -c %.9Y.%s "$W/anim.gif")
editor_key alt+t
editor_key Up Return
editor_wait_window "GIF Optimization Wizard"
optimize=$EDITOR_DIALOG
editor_layout_click "$optimize" TfrmGifOptimize btnNext
editor_layout_click "$optimize" TfrmGifOptimize btnNext
editor_layout_click "$optimize" TfrmGifOptimize btnNext
editor_wait_gone "$optimize"
editor_key ctrl+s
wait_saved "$W/anim.gif" "$stamp"

editor_quit

# The coalesced frames, each file's stacked into one picture: the optimised file showing what the file before
# it showed.
convert "$W/before.gif" -coalesce -append "$W/before.png" &&
    convert "$W/anim.gif" -coalesce -append "$W/after.png" ||
    editor_fail "ImageMagick cannot read the saved files"
[ "$(identify -format '%n ' "$W/anim.gif" | awk '{print $1}')" = 3 ] || editor_fail "the optimised file has not 3 frames"
differ=$(compare -metric AE "$W/before.png" "$W/after.png" null: 2>&1)
echo "optimised: $(stat -c %s "$W/before.gif") bytes before, $(stat -c %s "$W/anim.gif") after;" \
    "pixels that differ: $differ"
[ "$differ" = 0 ] || editor_fail "the optimised animation shows other pictures ($differ pixels differ)"
identify -format '%wx%h ' "$W/before.png" "$W/after.png" | grep -qx "80x180 80x180 " ||
    editor_fail "the frames are not three of 80 x 60"
echo "editor wizards (optimise): an animation optimised and saved again shows the same pictures"
exit 0
fi

# ---- Part copy: the image-tag dialog's buttons --------------------------------------------------------------
[[ $part == copy ]] || { echo "no part $part"; exit 1; }
convert -size 80x60 gradient:red-blue "$W/new.gif" || editor_fail "ImageMagick made no picture"
editor_untitled
editor_open "$W/new.gif"
# The arrows on the image-tag dialog's buttons: Shift+Tab from the first edit reaches Close, Up moves to
# "Copy To Clipboard", Down back and Up again, and Return clicks the button the arrows reached: the code is
# on the desktop's clipboard and the dialog is still open. Esc closes it.
editor_key alt+t
editor_key Up Up Return
editor_wait_window "HTML Code"
tag=$EDITOR_DIALOG
editor_dialog_key shift+Tab Up Down Up Return
editor_wait_window "Information"
editor_dialog_key Return
editor_wait_gone "$EDITOR_DIALOG"
! editor_asked_gone "$tag" ||
    editor_fail "Return closed the image-tag dialog: the arrows did not move the focus to its Copy button"
xclip -selection clipboard -o 2>/dev/null | grep -q '<img src="new.gif"' ||
    editor_fail "the clipboard holds no image tag: $(xclip -selection clipboard -o 2>&1 | head -c 200)"
EDITOR_DIALOG=$tag
editor_dialog_key Escape
editor_wait_gone "$tag"
editor_quit
echo "editor wizards: the image-tag dialog's arrows reach its Copy button, which copies the tag"
