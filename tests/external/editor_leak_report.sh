#!/bin/bash
# The sanitized editor run by hand reports no leak at exit, on a virtual X display: started without
# LSAN_OPTIONS (the checks otherwise pass lib/lsan.supp), shown, and ended with File, Exit, it must end with
# status 0 and print neither a LeakSanitizer report nor a list of suppressed blocks. Qt's D-Bus library keeps
# a block for the life of the process, which the program's own suppressions cover. Skipped for a build
# without AddressSanitizer.
# $1 is the build folder.
# Budget: 60 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/editor_check.sh"
editor_prepare "${1:-}" ldd
ldd "$BUILD/loomwick" | grep -q libasan || { echo "skipped: the build has no AddressSanitizer"; exit 77; }
unset LSAN_OPTIONS
editor_start "$BUILD"
editor_untitled
editor_quit
if grep -q "LeakSanitizer\|Suppressions used" "$W/editor.out"; then
    editor_fail "the editor's exit printed a leak report: $(grep -m3 "LeakSanitizer\|Suppressions used\|leak of" "$W/editor.out")"
fi
echo "editor leak report: the sanitized editor ended without a leak report"
