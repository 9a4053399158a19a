#!/bin/bash
# A newcomer's first run, as the README tells it: on a machine where the Debian packages are missing and no
# display is set, scripts/run installs them first (xvfb-run comes with one of them) and then says the one
# command that starts the editor without a display; as a user who is not root, it says what to install and
# how. With a display, scripts/run builds and starts the editor: its main window shows and File, Exit ends it
# with status 0. The package tools (dpkg-query, apt-get) and id stand in for the machine's own, so nothing
# is installed; scripts/run and scripts/setup run from a copy of the repository's scripts whose build folder
# is this build, and cmake only records what it was asked (the build is there already).
# $1 is the build folder.
# Budget: 60 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
REPO=$(cd "$HERE/../.." && pwd)
source "$HERE/lib/editor_check.sh"
editor_prepare "${1:-}" xvfb-run

mkdir -p "$W/repo/scripts" "$W/bin" "$W/state"
cp "$REPO/scripts/run" "$REPO/scripts/setup" "$W/repo/scripts/"
ln -s "$BUILD" "$W/repo/build"
# dpkg-query -W -f='${Package} ${Status}\n' PACKAGE...: a package is installed once the stand-in apt-get has
# "installed" it.
cat >"$W/bin/dpkg-query" <<'STUB'
#!/bin/bash
declare -A installed=()
if [ -f "$STUB_STATE/installed" ]; then
    while read -r package; do installed[$package]=1; done <"$STUB_STATE/installed"
fi
status=0
for package in "${@:3}"; do
    if [ -n "${installed[$package]:-}" ]; then
        echo "$package install ok installed"
    else
        echo "dpkg-query: no packages found matching $package" >&2
        status=1
    fi
done
exit $status
STUB
cat >"$W/bin/apt-get" <<'STUB'
#!/bin/bash
echo "apt-get $*" >>"$STUB_STATE/apt-get.log"
if [ "$1" = install ]; then
    for a in "${@:2}"; do [[ $a == -* ]] || echo "$a" >>"$STUB_STATE/installed"; done
fi
STUB
printf '#!/bin/bash\n[ "$1" = -u ] && { echo "$STUB_UID"; exit 0; }\nexec /usr/bin/id "$@"\n' >"$W/bin/id"
printf '#!/bin/bash\necho "cmake $*" >>"$STUB_STATE/cmake.log"\n' >"$W/bin/cmake"
chmod +x "$W/bin"/*
export STUB_STATE=$W/state
newcomer() { # UID: scripts/run as a newcomer without a display, its output in $W/run.out and $W/run.err
    (cd "$W/repo" && env -u DISPLAY -u WAYLAND_DISPLAY STUB_UID="$1" PATH="$W/bin:$PATH" scripts/run \
        >"$W/run.out" 2>"$W/run.err")
}
show() { echo "--- output"; cat "$W/run.out" "$W/run.err"; echo "--- apt-get"; cat "$W/state/apt-get.log" 2>/dev/null; }

# Not root: nothing installed, the missing packages named and the way to install them said.
newcomer 1000
status=$?
[ "$status" = 1 ] || { show; editor_fail "as a user, scripts/run ended with status $status, not 1"; }
grep -q "xvfb" "$W/run.err" && grep -q "Run scripts/setup as root" "$W/run.err" ||
    { show; editor_fail "as a user, scripts/run did not name the missing packages and how to install them"; }
[ ! -e "$W/state/apt-get.log" ] || { show; editor_fail "as a user, scripts/run ran apt-get"; }
echo "as a user: $(grep -c "^  " "$W/run.err") packages named, and how to install them"

# Root: everything installed first, then the command for a machine without a display.
newcomer 0
status=$?
[ "$status" = 2 ] || { show; editor_fail "without a display, scripts/run ended with status $status, not 2"; }
grep -q "^apt-get install .* xvfb " "$W/state/apt-get.log" ||
    { show; editor_fail "scripts/run did not install the virtual display before it named it"; }
advice=$(sed -n 's/^  \(xvfb-run .*\)$/\1/p' "$W/run.err")
[ "$advice" = "xvfb-run -a scripts/run" ] || { show; editor_fail "no display: the advice is '$advice'"; }
[ ! -e "$W/state/cmake.log" ] || { show; editor_fail "scripts/run built before it knew it could start the editor"; }
# The command named comes with a package scripts/setup installs.
package=$(dpkg-query -S "$(command -v xvfb-run)" 2>/dev/null | cut -d: -f1)
grep -qx "$package" "$W/state/installed" ||
    editor_fail "xvfb-run comes with '$package', which scripts/setup does not install"
echo "as root without a display: $(wc -l <"$W/state/installed") packages installed (apt-get stood in), then \"$advice\" ($package)"

# The advice followed: with a display (this check's own server, as xvfb-run gives one) the editor starts.
: >"$W/state/apt-get.log"
(cd "$W/repo" && STUB_UID=0 PATH="$W/bin:$PATH" exec scripts/run) >>"$EDITOR_WORK/editor.out" 2>&1 &
EDITOR_PID=$!
editor_untitled
grep -q -- "--build build .*--target loomwick" "$W/state/cmake.log" || editor_fail "scripts/run did not build the editor"
[ ! -s "$W/state/apt-get.log" ] || editor_fail "the second run installed again"
editor_quit
echo "with a display: scripts/run built the editor and started it; File, Exit ended it"
