# What a user compares a monitor's cost with: the least a watcher of this host's processors does,
# reading /proc/stat and /proc/cpuinfo every PERIOD seconds (default 0.1) until it is ended.
import sys
import time

period = float(sys.argv[1]) if len(sys.argv) > 1 else 0.1
while True:
    with open("/proc/stat") as stat, open("/proc/cpuinfo") as cpuinfo:
        busy = [line.split()[1:4] for line in stat if line.startswith("cpu")]
        mhz = [line.split(":")[1] for line in cpuinfo if line.startswith("cpu MHz")]
    time.sleep(period)
