# Runs a command and reports its exit status, peak memory and processor time, read from the kernel's own
# account of the process as it is reaped (wait4), for a check that compares the processor times of runs:
#     python3 processor_time.py REPORT [--cap SECONDS] COMMAND...
# writes "STATUS KB SECONDS" to REPORT: the command's exit status (128 plus the signal when a signal ended
# it, 127 when it could not be started), its peak resident memory in kB (at least this interpreter's ten or
# so, which the process shares until its exec) and its user and system time together, in seconds to the
# microsecond. The command's own output goes where this script's goes; the script exits 0 once REPORT is
# written.
#
# The clock is fine enough for runs of some hundredths of a second: the kernel keeps each task's run time in
# nanoseconds and hands out user and system times that add up to it, in microseconds (not in clock ticks),
# while GNU time prints them in hundredths. Processes the command waited for count with it (a "timeout"
# before the program: its own share is a millisecond).
#
# --cap SECONDS limits the processor time of the command and of each process it starts (RLIMIT_CPU, whole
# seconds): past it the kernel ends the process, so that a run working far more than it should ends within
# the check's budget; such a run reports at least the cap.
import os
import resource
import sys


def main():
    args = sys.argv[1:]
    if len(args) < 2:
        sys.exit("usage: processor_time.py REPORT [--cap SECONDS] COMMAND...")
    report, args = args[0], args[1:]
    cap = None
    if args[0] == "--cap":
        cap, args = int(args[1]), args[2:]
    if cap is not None:
        # Set here and inherited: this script's own share is a few hundredths of a second. The hard limit
        # equal to the soft one has the kernel end the process with SIGKILL (no core file).
        resource.setrlimit(resource.RLIMIT_CPU, (cap, cap))
    # Spawned, not forked: a forked interpreter would charge the run the pages it copies before the exec.
    try:
        pid = os.posix_spawnp(args[0], args, os.environ)
    except OSError as error:
        print("processor_time.py: %s: %s" % (args[0], error.strerror), file=sys.stderr)
        code, kb, seconds = 127, 0, 0.0
    else:
        _, status, usage = os.wait4(pid, 0)
        code = os.waitstatus_to_exitcode(status)
        if code < 0:
            code = 128 - code
        kb, seconds = usage.ru_maxrss, usage.ru_utime + usage.ru_stime
    with open(report, "w") as out:
        out.write("%d %d %.6f\n" % (code, kb, seconds))


main()
