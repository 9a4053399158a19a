#!/bin/bash
# The command bars' layout store read with crudini, a program nobody here wrote: tools/barsdemo (rendered on
# the headless screen, no display) writes its bars to an ini file and to the registry file, crudini reads the
# manager's sections there (Booleans "1"/"0" in the ini file, "dword:" values in the registry file); a
# second run leaves no section of a bar that is gone and keeps another program's section; stores edited with
# crudini --set into nonsense (a count of 2,000,000,000, an enumeration of 99, a row of 10^9, a dock path
# naming a button) load at once.
# $1 is the build folder; $2, when given, is the one store to check, "ini" or "registry" (CTest runs each as
# an entry of its own; the registry's values are held against those of an ini run).
# Budget: 60 s
# Parts: ini registry
set -u
BUILD=${1:?build folder}
PART=${2:-}
DEMO=$BUILD/tools/barsdemo
[ -x "$DEMO" ] || { echo "missing $DEMO"; exit 1; }
command -v crudini >/dev/null 2>&1 || { echo "skipped: crudini is not installed"; exit 77; }
W=$(mktemp -d "${TMPDIR:-/tmp}/loomwick-barstore.XXXXXX") || exit 1
trap 'rm -rf "$W"' EXIT
export XDG_CONFIG_HOME=$W/config
fail() { echo "FAIL: $*"; exit 1; }
run() { "$DEMO" --render "$W/shot.bmp" --store "$@" >"$W/out" 2>"$W/err" || fail "barsdemo --store $* failed: $(tail -3 "$W/err")"; grep -q '^ready$' "$W/out" || fail "barsdemo --store $* printed no ready"; }
expect() { # FILE SECTION KEY VALUE
    local got
    got=$(crudini --get "$1" "$2" "$3" 2>&1) || fail "crudini finds no $3 in [$2]: $got"
    [ "$got" = "$4" ] || fail "[$2] $3 is \"$got\", not \"$4\""
}

INI=$W/layout.ini
P=BarsDemoForm.xbBarManager1.
run ini "$INI"
expect "$INI" "${P}Main" BarCount 4
expect "$INI" "${P}Main" ShowHint 1
expect "$INI" "${P}Bar0" Visible 1
for key in BeginGroup Visible; do
    value=$(crudini --get "$INI" "${P}Bar0.ItemLink3" "$key") || fail "no $key in Bar0.ItemLink3"
    [[ "$value" =~ ^[01]$ ]] || fail "Bar0.ItemLink3 $key is \"$value\", not a Boolean 1 or 0"
done
caption=$(crudini --get "$INI" "${P}Bar0" Caption) || fail "no caption of the first bar"
[ -n "$caption" ] || fail "the first bar's caption is empty"
name=$(crudini --get "$INI" "${P}Bar0.ItemLink3" ItemName) || fail "no ItemName of the fourth link"
echo "ini: Main BarCount 4, Bar0 \"$caption\", Bar0.ItemLink3 $name"

# A stale bar and another program's section: the second run removes only the first.
if [ "$PART" != registry ]; then
crudini --set "$INI" "${P}Bar7" Caption Gone
crudini --set "$INI" "${P}Bar7.ItemLink0" ItemName miNew
crudini --set "$INI" "OtherForm.Manager.Main" Kept 1
run ini "$INI"
crudini --get "$INI" "${P}Bar7" >/dev/null 2>&1 && fail "the stale Bar7 section survived a second run"
crudini --get "$INI" "${P}Bar7.ItemLink0" >/dev/null 2>&1 && fail "the stale Bar7.ItemLink0 section survived"
expect "$INI" "OtherForm.Manager.Main" Kept 1
echo "ini: no stale section after a second run, another program's section kept"

# A hostile store loads at once.
crudini --set "$INI" "${P}Main" BarCount 2000000000
crudini --set "$INI" "${P}Main" MenuAnimations 99
crudini --set "$INI" "${P}Bar0" DockingStyle 99
crudini --set "$INI" "${P}Bar0" Row 1000000000
crudini --set "$INI" "${P}Bar0" DockControl BarsDemoForm.miNew
crudini --set "$INI" "${P}Bar0" ItemLinkCount 2000000000
crudini --set "$INI" "${P}Bar1" FloatClientWidth -5
crudini --set "$INI" "${P}Bar5" Caption Gap
run ini "$INI"
echo "hostile ini store: loads at once"
fi
[ "$PART" = ini ] && { echo "bars store: the ini store as expected"; exit 0; }

REG=$XDG_CONFIG_HOME/loomwick/registry.ini
K='HKEY_CURRENT_USER\Software\Loomwick\BarsDemo'
run registry 'Software\Loomwick\BarsDemo\'
expect "$REG" "$K" BarCount dword:4
expect "$REG" "$K\\Bar0" Caption "$caption"
expect "$REG" "$K\\Bar0\\ItemLink3" ItemName "$name"
crudini --set "$REG" "$K\\Bar9" Caption Gone
crudini --set "$REG" "$K\\Someone" Kept dword:1
run registry 'Software\Loomwick\BarsDemo'
crudini --get "$REG" "$K\\Bar9" >/dev/null 2>&1 && fail "the stale Bar9 key survived a second run"
expect "$REG" "$K\\Someone" Kept dword:1
echo "registry: the same values, no stale key after a second run, another key kept"

# A hostile store loads at once.
crudini --set "$REG" "$K" BarCount dword:2000000000
crudini --set "$REG" "$K\\Bar0" DockingStyle dword:99
crudini --set "$REG" "$K\\Bar0" Row dword:1000000000
crudini --set "$REG" "$K\\Bar0" DockControl '"BarsDemoForm.miNew"'
run registry 'Software\Loomwick\BarsDemo'
echo "hostile registry store: loads at once"
echo "bars store: as expected"
