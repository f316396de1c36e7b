// SPDX-License-Identifier: GPL-3.0-or-later
// The peak resident memory of this process, as its own address space saw it.
// A parent's rusage cannot give this: the child's count starts from the
// parent's memory it was forked with, so a benchmark that has grown would
// pass its own size on to every program it measures.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

inline long peakMemoryKb() {
    long kb = -1;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atol(line + 6);
        std::fclose(f);
    }
    return kb;
}

// Printed by every measured program just before it quits.
inline void printPeakMemory() {
    std::printf("PEAKKB %ld\n", peakMemoryKb());
    std::fflush(stdout);
}
