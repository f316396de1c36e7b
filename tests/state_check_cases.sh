#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Shows that the state check (tests/state_check.sh) passes a small backend
# that keeps its state in its record, and fails, naming the file and line,
# on each kind of state kept outside it.
# Run as: tests/state_check_cases.sh [scratch folder]
set -eu
check=$(cd "$(dirname "$0")" && pwd)/state_check.sh
work=${1:-$(mktemp -d)}
rm -rf "$work"
mkdir -p "$work"

# A backend that keeps to the rule: its state in the record, and beside it
# constants, functions, types, and text that only looks like braces.
base() {
    dir=$1
    mkdir -p "$dir/platform/qt" "$dir/platform/win32"
    cat >"$dir/platform/qt/qt_state.h" <<'EOF'
#pragma once
#include <atomic>
#include <string>
namespace plat::qt {
struct BackendState {
    int shown = 0;
    std::atomic<int> signals{0};
    static int& lastError() {
        thread_local int e = 0;
        return e;
    }
};
inline BackendState& backend() {
    static auto* s = new BackendState;
    return *s;
}
}  // namespace plat::qt
EOF
    cat >"$dir/platform/qt/plain_qt.cpp" <<'EOF'
#include <functional>
#include <string>
#include "platform/qt/qt_state.h"
extern "C" {
int cCall(int);
}
namespace plat::qt {
namespace {
constexpr int Rows = 3;
const std::string Name = "a } b { c";  // a brace in a comment: {
const char* const Text = "}";
static const int Table[] = {1, 2, 3};
using Handler = std::function<void(const std::string&)>;
std::function<void(const std::string&)> makeHandler();
struct Pair {
    int a = 0, b{1};
    static int count();
    static constexpr int Max = 9;
};
static int twice(int x) { return 2 * x; }
enum class Kind { One, Two };
constexpr struct {
    int first;
    const char* letters;
} LetterRows[] = {{24, "QWERTY"}, {38, "ASDF"}};
struct Hold : public Pair {
    bool held = false;
};
}  // namespace
/* A block comment with a static int hidden; in it. */
int shownTwice() {
    static constexpr int Factor = 2;
    static const std::string Label = "x";
    auto fn = [] { return Rows; };
    for (int i = 0; i < Rows; ++i) backend().shown += twice(i) * Factor + fn();
    return backend().shown + int(Label.size()) + Table[0] + Pair::Max + int(Name.size()) + Text[0];
}
Pair::Pair() : a{1}, b(2) {}
}  // namespace plat::qt
EOF
    cat >"$dir/platform/win32/win32_state.h" <<'EOF'
#pragma once
namespace plat::win32 {
struct Win32State {
    void* callWindow = nullptr;
};
}  // namespace plat::win32
EOF
}

failed=0
base "$work/clean"
if ! out=$(sh "$check" "$work/clean" 2>&1); then
    echo "FAILED: a backend that keeps its state in its record was refused:"
    echo "$out"
    failed=$((failed + 1))
fi

# name | file | the line the check must name | the file's text (\n for lines)
n=0
while IFS='|' read -r name file line text; do
    [ -n "$name" ] || continue
    n=$((n + 1))
    dir="$work/case$n"
    base "$dir"
    mkdir -p "$(dirname "$dir/$file")"
    printf '%b' "$text" >"$dir/$file"
    if out=$(sh "$check" "$dir" 2>&1); then
        echo "FAILED: $name ($file) passed the check"
        failed=$((failed + 1))
    elif ! printf '%s\n' "$out" | grep -q "^$file:$line: "; then
        echo "FAILED: $name: the check did not name $file:$line:"
        echo "$out"
        failed=$((failed + 1))
    else
        echo "caught: $name"
    fi
done <<'EOF'
a variable at namespace scope|platform/qt/a_qt.cpp|3|namespace plat {\nnamespace {\nint counter = 0;\n}\n}\n
an atomic at namespace scope|platform/qt/a_qt.cpp|2|#include <atomic>\nstd::atomic<int> hits{0};\n
a thread_local at namespace scope|platform/win32/a_win32.cpp|2|namespace plat {\nthread_local int lastError;\n}\n
a static in a function|platform/qt/a_qt.cpp|3|#include <string>\nconst std::string& name() {\n    static std::string cache;\n    return cache;\n}\n
a static over two lines|platform/win32/a_win32.cpp|2|int f() {\n    static auto value =\n        1 + 2;\n    return value;\n}\n
a static after a comment with a brace|platform/qt/a_qt.cpp|3|void f() {\n    // } the brace of a comment ends nothing\n    static int calls = 0;\n    ++calls;\n}\n
a pointer to constants that can change|platform/qt/a_qt.cpp|1|const char* name = nullptr;\n
a static member of a class|platform/qt/a_qt.h|3|#pragma once\nstruct Cache {\n    static int made;\n};\n
a handler at namespace scope|platform/win32/a_win32.cpp|2|#include <functional>\nstd::function<void(const char*)> sink;\n
an inline variable in a header|platform/qt/a_qt.h|2|#pragma once\ninline int shown = 0;\n
a static in a lambda|platform/qt/a_qt.cpp|2|void f() {\n    auto g = [] { static int n = 0; return ++n; };\n    g();\n}\n
a second record beside the real one|platform/qt/other_state.h|4|#pragma once\nstruct OtherState {\n    int x;\n} other;\n
a static member defined outside the record|platform/qt/a_qt.cpp|2|#include "platform/qt/qt_state.h"\nint plat::qt::BackendState::made = 0;\n
EOF

if [ "$failed" -gt 0 ]; then
    echo "$failed case(s) of the state check went wrong"
    exit 1
fi
echo "The state check caught all $n cases"
