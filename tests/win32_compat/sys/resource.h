// SPDX-License-Identifier: GPL-3.0-or-later
// Windows has no file size limit for a process: the calls fail, and the
// tests that need the limit are left out of the Windows suite.
#pragma once
typedef unsigned long long rlim_t;
struct rlimit {
    rlim_t rlim_cur;
    rlim_t rlim_max;
};
#define RLIMIT_FSIZE 1
#ifndef SIGXFSZ
#define SIGXFSZ 25
#endif
inline int getrlimit(int, struct rlimit* r) {
    r->rlim_cur = r->rlim_max = ~0ULL;
    return -1;
}
inline int setrlimit(int, const struct rlimit*) { return -1; }
