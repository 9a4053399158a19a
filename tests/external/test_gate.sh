#!/bin/bash
# The suite's load gate (scripts/test-gate) under CTest: a small project of entries made with
# loomwick_add_test (cmake/Loomwick.cmake) runs with CTest as scripts/test runs the suite, beside a load that
# stays above the gate (the gate reads a load file this check writes: 50, against a gate of 2), then under
# it (0). Above the gate, the entries still all run, one at a time; an entry's wait there is not charged to
# its budget (the last one waits longer than its budget). Under the gate, they run side by side. The budget
# is processor time: an entry that sleeps past its budget passes; one whose processes use it up (busy children,
# or busy daemons whose parent has ended) is ended with status 124 before its wall-clock limit, and its
# processes with it; one that sleeps on (a hang) is ended by that limit, eight times its budget. The
# gate lists what an entry it ended was still running. A budget scaled for the machine
# (LOOMWICK_TEST_BUDGET_SCALE) holds for both: an entry that uses more than its stated budget but less than the
# scaled one passes, one that goes on is ended at the scaled budget, and the gate says so.
# $1 is the build folder (unused: the project is built here).
# Budget: 150 s
set -u
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
for tool in cmake ctest python3; do
    command -v "$tool" > /dev/null || { echo "skip: $tool is missing"; exit 77; }
done
source "$ROOT/tests/external/lib/wait.sh"
# The project's entries have the budgets they state: the scale scripts/test sets for this machine would
# change the limits this check holds the gate to (the two entries that test the scale set their own).
unset LOOMWICK_TEST_BUDGET_SCALE
TMP=$(mktemp -d)
# Busy processes a gate failed to end bear this check's folder in their command line.
leftovers() { ps -eo pid=,args= | awk -v tmp="$TMP/" 'index($0, tmp) && !/awk/ { print $1 }'; }
trap 'kill $(leftovers) 2>/dev/null; rm -rf "$TMP"' EXIT
cd "$TMP" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir project
cat > project/entry.sh << 'EOF'
#!/bin/bash
# entry.sh LOG NAME SECONDS: notes its start and end in LOG around a sleep. An entry the gate ends notes its
# end when told to: on a busy machine its start is noted late, and its start plus the gate's running time
# would end it after the next entry began. The time is bash's own clock, read without starting a process: the
# gate ends the entry's whole session, and a date(1) the trap started could be ended with it before it
# printed, which left a line without its time.
echo "start $2 $EPOCHREALTIME" >> "$1"
trap 'echo "end $2 $EPOCHREALTIME" >> "$1"; exit 143' TERM
sleep "$3"
echo "end $2 $EPOCHREALTIME" >> "$1"
EOF
cat > project/busy.sh << 'EOF'
#!/bin/bash
# busy.sh LOG KIND: four busy processes, then a sleep. KIND "children": children of this script; "daemons":
# processes whose parent ends at once, which only the gate's adoption finds. Each is a session of its own:
# where the scheduler shares the processor between sessions first, busy processes in one session get as much
# as one, too little on a busy machine to use the budget before the wall-clock limit. They bear the log's
# name, which is this check's own.
echo "start busy-$2 $EPOCHREALTIME" >> "$1"
trap 'echo "end busy-$2 $EPOCHREALTIME" >> "$1"; exit 143' TERM
for _ in 1 2 3 4; do
    if [ "$2" = children ]; then
        setsid sh -c 'while :; do :; done' "$1" &
    else
        (setsid sh -c 'while :; do :; done' "$1" &)
    fi
done
sleep 30
echo "end busy-$2 $EPOCHREALTIME" >> "$1"
EOF
cat > project/busy_for.sh << 'EOF'
#!/bin/bash
# busy_for.sh LOG NAME SECONDS: busy until it has used SECONDS of processor time.
echo "start $2 $EPOCHREALTIME" >> "$1"
trap 'echo "end $2 $EPOCHREALTIME" >> "$1"; exit 143' TERM
python3 -c 'import sys, time
while time.process_time() < float(sys.argv[1]):
    pass' "$3"
echo "end $2 $EPOCHREALTIME" >> "$1"
EOF
cat > project/CMakeLists.txt << EOF
cmake_minimum_required(VERSION 3.25)
project(gate NONE)
include($ROOT/cmake/Loomwick.cmake)
enable_testing()
foreach(i RANGE 1 4)
    loomwick_add_test(NAME entry_\${i} BUDGET 4 COMMAND bash \${CMAKE_SOURCE_DIR}/entry.sh \${LOG} entry_\${i} 1.5)
endforeach()
loomwick_add_test(NAME overrun BUDGET 1 COMMAND bash \${CMAKE_SOURCE_DIR}/entry.sh \${LOG} overrun 30)
loomwick_add_test(NAME slow BUDGET 2 COMMAND bash \${CMAKE_SOURCE_DIR}/entry.sh \${LOG} slow 3)
loomwick_add_test(NAME busy-children BUDGET 2 COMMAND bash \${CMAKE_SOURCE_DIR}/busy.sh \${LOG} children)
loomwick_add_test(NAME busy-daemons BUDGET 2 COMMAND bash \${CMAKE_SOURCE_DIR}/busy.sh \${LOG} daemons)
loomwick_add_test(NAME scaled BUDGET 1 COMMAND bash \${CMAKE_SOURCE_DIR}/busy_for.sh \${LOG} scaled 1.5)
set_tests_properties(scaled PROPERTIES ENVIRONMENT LOOMWICK_TEST_BUDGET_SCALE=3)
loomwick_add_test(NAME scaled-over BUDGET 1 COMMAND bash \${CMAKE_SOURCE_DIR}/busy_for.sh \${LOG} scaled-over 60)
set_tests_properties(scaled-over PROPERTIES ENVIRONMENT LOOMWICK_TEST_BUDGET_SCALE=2)
EOF

# run NAME LOAD: the project's entries under CTest with the gate at 2 and the load file at LOAD; the
# entries' log in NAME.log, CTest's output in NAME.out. A run takes some 25 s on an idle machine; its
# time-out is stretched (lib/wait.sh): beside 40 busy workers and builds a sleep of 1.5 s took an entry 14 s.
run() {
    rm -rf "build-$1" "gate-$1"
    mkdir "gate-$1"
    echo "$2 $2 $2 1/100 1" > "load-$1"
    cmake -S project -B "build-$1" -DLOG="$TMP/$1.log" -DLOOMWICK_TEST_PYTHON="$python" > "$1.configure" 2>&1 ||
        { fail "$1: configure"; return; }
    (cd "build-$1" && LOOMWICK_TEST_GATE_LOAD=2 LOOMWICK_TEST_GATE_DIR="$TMP/gate-$1" \
        LOOMWICK_TEST_GATE_LOADAVG="$TMP/load-$1" timeout "$(stretch 60)" ctest --output-on-failure -j 4 > "../$1.out" 2>&1)
    echo "$?" > "$1.status"
    ps -eo args > "$1.ps"
}

# The gate's interpreter as the suite's (tests/CMakeLists.txt): python3 itself, not a version manager's shim.
python=$(python3 -c 'import sys; print(sys.executable)')
run above 50.00
run under 0.00

python3 - "$TMP" << 'EOF' || failures=$((failures + 1))
import re, sys
tmp = sys.argv[1]
failed = 0

def check(what, ok):
    global failed
    print(("ok: " if ok else "FAIL: ") + what)
    failed += not ok

def spans(name):
    times = {}
    for line in open(f"{tmp}/{name}.log"):
        fields = line.split()
        # Each line is "start|end NAME TIME", written whole by one echo of bash's.
        if len(fields) != 3 or fields[0] not in ("start", "end"):
            check(f"{name}: the entries' log holds only whole lines (not {line.strip()!r})", False)
            continue
        kind, entry, at = fields
        times.setdefault(entry, {})[kind] = float(at)
    # An entry the gate ended logged no end: it ended when the gate says it had run that long.
    for line in open(f"{tmp}/gate-{name}/times"):
        entry, run = line.split()[:2]
        if entry in times and "end" not in times[entry]:
            times[entry]["end"] = times[entry]["start"] + float(run)
    return times

def most_at_once(times):
    events = sorted([(t["start"], 1) for t in times.values()] + [(t["end"], -1) for t in times.values() if "end" in t])
    now = most = 0
    for _, step in events:
        now += step
        most = max(most, now)
    return most

for name in ("above", "under"):
    out = open(f"{tmp}/{name}.out").read()
    status = open(f"{tmp}/{name}.status").read().strip()
    check(f"{name}: CTest ended by itself (status {status}; 124 is the check's time limit)", status != "124")
    for i in range(1, 5):
        check(f"{name}: entry_{i} passed", re.search(rf"entry_{i} \.+\s+Passed", out) is not None)
    check(f"{name}: the entry that slept past its budget passed", re.search(r"slow \.+\s+Passed", out) is not None)
    check(f"{name}: the entry that slept on failed", re.search(r"overrun \.+\*+Failed", out) is not None)
    check(f"{name}: the gate said it ended it at its wall-clock limit", "ran past its wall-clock limit of 8 s" in out)
    check(f"{name}: the gate listed what the entry was still running",
          re.search(r"test-gate: +\d+ +[\d.]+ s +[\d.]+ s cpu  sleep 30", out) is not None)
    for kind in ("children", "daemons"):
        check(f"{name}: busy-{kind} failed", re.search(rf"busy-{kind} \.+\*+Failed", out) is not None)
    check(f"{name}: the gate said both used their processor time",
          out.count("used its budget of 2 s of processor time in") == 2)
    check(f"{name}: an entry within its scaled budget passed", re.search(r"scaled \.+\s+Passed", out) is not None)
    check(f"{name}: one past it failed", re.search(r"scaled-over \.+\*+Failed", out) is not None)
    check(f"{name}: the gate named the budget and its scale",
          "used its budget of 2 s of processor time (1 s scaled by 2 for this machine)" in out)
    charged, budgets = {}, {}
    for line in open(f"{tmp}/gate-{name}/times"):
        entry, _, _, cpu, budget = line.split()
        charged[entry] = float(cpu)
        budgets[entry] = float(budget)
    check(f"{name}: the times name each entry's budget as scaled ({budgets.get('scaled')} s, "
          f"{budgets.get('scaled-over')} s, {budgets.get('slow')} s)",
          (budgets.get("scaled"), budgets.get("scaled-over"), budgets.get("slow")) == (3, 2, 2))
    check(f"{name}: the entry past its scaled budget was charged it ({charged.get('scaled-over')} s)",
          2 <= charged.get("scaled-over", 0) < 8)
    for kind in ("children", "daemons"):
        check(f"{name}: busy-{kind} was charged its processes' time ({charged.get('busy-' + kind)} s)",
              2 <= charged.get("busy-" + kind, 0) < 8)
    check(f"{name}: the sleeping entries were charged next to nothing ({charged.get('slow')} s, "
          f"{charged.get('overrun')} s)", charged.get("slow", 9) < 1 and charged.get("overrun", 9) < 1)
    left = [line for line in open(f"{tmp}/{name}.ps") if f"{tmp}/{name}.log" in line]
    check(f"{name}: the busy processes ended with their entries {left}", not left)

above = spans("above")
check("above the gate: every entry started", len(above) == 10)
check(f"above the gate: one entry at a time (at most {most_at_once(above)})", most_at_once(above) == 1)
under = spans("under")
check(f"under the gate: side by side (at most {most_at_once(under)} at once)", most_at_once(under) >= 2)
sys.exit(1 if failed else 0)
EOF
if ((failures)); then
    for f in above.out under.out; do
        echo "--- $f"
        cat "$f"
    done
    exit 1
fi
echo "test_gate: passed"
