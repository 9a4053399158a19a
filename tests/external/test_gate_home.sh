#!/bin/bash
# The suite keeps off the user's own settings: scripts/test-gate, through which every entry runs, gives each
# entry a HOME and XDG_CONFIG_HOME of its own, fresh and removed when it ends. A user's home here holds the
# editor's settings as a user leaves them (its main window stored at 244,238 at 792 x 547 and maximised, the
# palette and frame-size questions answered for good), and the gate runs, as CTest runs an entry (NAME BUDGET
# COMMAND) in a gate folder of this check's:
#   - the editor's check tests/external/loomwick_window.sh, with the user's HOME and no XDG_CONFIG_HOME: its
#     window must stand centred, as on a first start, and File, Exit saves its placement;
#   - two probes at once, one with the user's XDG_CONFIG_HOME naming a folder without the editor's and
#     XDG_CACHE_HOME a cache folder: each notes its HOME and what it holds, writes settings where a program
#     finds them (XDG_CONFIG_HOME, and HOME's .config without it), a log in its cache folder (as openbox
#     does), a read-only folder and a link to the user's settings.
# Afterwards the user's folders are as they were, byte for byte and with their times (a missing one still
# missing); each entry's home was its own, empty but for .config at its start, inside the gate's folder, and
# none is left.
# $1 is the build folder.
# Budget: 60 s
set -u
BUILD=${1:?build folder}
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
command -v python3 >/dev/null || { echo "skip: python3 is missing"; exit 77; }
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

USER_HOME=$W/user
SETTINGS=$USER_HOME/.config/loomwick
mkdir -p "$SETTINGS" "$W/xdg" "$W/cache" "$W/gate"
printf '[frmGifMainPosition]\nLeft=244\nTop=238\nRight=1036\nBottom=785\nState=1\n' >"$SETTINGS/forminfo.ini"
printf '%s\n' '[HKEY_CURRENT_USER\Software\Quorvane Software\Loomwick\Settings]' PaletteType=2 MaxColorCount=16 \
    DitherMethod=1 MaxImportCount=8 PaletteDefaults=1 ClipDefault=1 ClipFrame=1 >"$SETTINGS/registry.ini"
: >"$SETTINGS/.forminfo.ini.lock"
: >"$SETTINGS/.registry.ini.lock"
touch -d '2020-02-02 02:02:02' "$SETTINGS"/* "$SETTINGS"/.*.lock

# The user's folders: every name with its type, mode, size, modification and change times, and every file's
# checksum.
state() {
    (cd "$W" && find user xdg cache -printf '%p %y %m %s %T@ %C@\n' | sort &&
        find user xdg cache -type f -exec sha256sum {} + | sort)
}
before=$(state)

# gated NAME XDG COMMAND...: the command through the gate, as CTest starts an entry, in the user's environment:
# HOME the user's, XDG_CONFIG_HOME as given and XDG_CACHE_HOME the user's cache folder (both unset when XDG
# is empty). The gate folder is this check's: the gate of
# the run around the check must not count it.
gated() {
    local name=$1 xdg=$2
    shift 2
    local user=(-u XDG_CONFIG_HOME HOME="$USER_HOME")
    [ -n "$xdg" ] && user=(HOME="$USER_HOME" XDG_CONFIG_HOME="$xdg" XDG_CACHE_HOME="$W/cache")
    env "${user[@]}" LOOMWICK_TEST_GATE_DIR="$W/gate" LOOMWICK_TEST_GATE_LOAD=1000 \
        python3 "$ROOT/scripts/test-gate" "$name" 45 "$@"
}

cat >"$W/probe.sh" <<'EOF'
#!/bin/bash
# probe.sh OUT USER_SETTINGS: where the entry's settings are and what its home held, then settings written
# where a program finds them, and what a removal must take away without following it.
{
    echo "home $HOME"
    echo "config $XDG_CONFIG_HOME"
    echo "held $(cd "$HOME" && find . | sort | tr '\n' ' ')"
} >"$1"
set -e
mkdir -p "$XDG_CONFIG_HOME/loomwick"
echo "[frmGifMainPosition]" >"$XDG_CONFIG_HOME/loomwick/forminfo.ini"
# As a program without XDG_CONFIG_HOME finds them.
(unset XDG_CONFIG_HOME && mkdir -p "$HOME/.config/loomwick" && echo x >"$HOME/.config/loomwick/registry.ini")
mkdir -p "${XDG_CACHE_HOME:-$HOME/.cache}/openbox"
echo log >"${XDG_CACHE_HOME:-$HOME/.cache}/openbox/openbox.log"
ln -s "$2" "$HOME/settings-link"
mkdir "$HOME/locked"
touch "$HOME/locked/file"
chmod 500 "$HOME/locked"
EOF
gated probe_home "" bash "$W/probe.sh" "$W/seen-home" "$SETTINGS" &
first=$!
gated probe_xdg "$W/xdg" bash "$W/probe.sh" "$W/seen-xdg" "$SETTINGS"
second=$?
wait "$first"
first=$?
[ "$first,$second" = 0,0 ] || fail "the probes ended with statuses $first,$second"
homes=""
for probe in home xdg; do
    seen=$(cat "$W/seen-$probe" 2>/dev/null)
    echo "probe with the user's ${probe}: $(echo "$seen" | tr '\n' ';')"
    home=$(sed -n 's/^home //p' <<<"$seen")
    case $home in
    "$W/gate/home."?*) ;;
    *) fail "the probe with the user's $probe had the home \"$home\", not one in the gate's folder" ;;
    esac
    grep -qx "config $home/.config" <<<"$seen" || fail "the probe with the user's $probe had another config folder"
    grep -qx "held \. \./\.config " <<<"$seen" || fail "the probe with the user's $probe found a home not fresh"
    homes+="$home "
done
read -r first second <<<"$homes"
[ "$first" != "$second" ] || fail "the two probes shared the home $first"

gated editor "" bash "$ROOT/tests/external/loomwick_window.sh" "$BUILD"
editor=$?
case $editor in
0) ;;
77) echo "the editor's part is skipped (loomwick_window.sh skipped)" ;;
*) fail "the editor's check loomwick_window.sh failed (status $editor) beside the user's settings" ;;
esac

after=$(state)
[ "$after" = "$before" ] || fail "the user's folders changed: $(diff <(echo "$before") <(echo "$after"))"
left=$(cd "$W/gate" && find . -mindepth 1 -maxdepth 1 -name 'home.*')
[ -z "$left" ] || fail "the entries' homes stay in the gate's folder: $left"
((failures == 0)) || exit 1
((editor == 77)) && exit 77
echo "test_gate_home: passed"
