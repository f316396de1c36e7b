// Further figures of the benchmark, one function per area.
#pragma once
#include <string>

void runMoreFigures(const std::string& root);
