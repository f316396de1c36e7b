/*
 * Defines runMoreFigures as a no-op: a call ignores its root and prints nothing.
 */
#include "bench/bench_parts.h"

void runMoreFigures(const std::string&) {}
