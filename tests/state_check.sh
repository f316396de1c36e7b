#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a backend keeps state of its own outside its one state record:
# a variable at namespace scope that is not constant, or a `static` or
# `thread_local` one in a function or a class, in any .cpp or .h of the
# backend folders other than their record files. An std::atomic or a
# thread_local counts as state like any other variable; constants
# (constexpr, const objects, pointers that are const themselves) do not.
# Each fault is named by file and line.
#
# Run as: tests/state_check.sh [tree]   (default: the tree this script is in)
# The folders and their records are listed below; a tree given for a test
# has the same layout.
set -eu
tree=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$tree"

folders="platform/win32 platform/qt platform/posix platform/common"
records="platform/win32/win32_state.h platform/qt/qt_state.h platform/posix/posix_state.h"

files=$(for f in $folders; do [ -d "$f" ] && find "$f" -type f \( -name '*.cpp' -o -name '*.h' \); done | sort)
checked=""
for f in $files; do
    skip=0
    for r in $records; do [ "$f" = "$r" ] && skip=1; done
    [ $skip -eq 0 ] && checked="$checked $f"
done
[ -n "$checked" ] || { echo "no backend files found under $tree"; exit 1; }

# A small reader of the code as the compiler sees its scopes: strings,
# characters, comments and preprocessor lines are blanked out, braces are
# followed to know whether a statement stands at namespace scope, in a class
# or in a function, and each statement is judged once it ends (at its ";",
# or at the "{" of its initializer).
# shellcheck disable=SC2086
awk '
function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t]+$/, "", s); return s }
function kind() { return depth == 0 ? "ns" : k[depth] }
# The declaration part of a statement (before its initializer) when it
# declares a variable, else "".
function variable(t,    d, dd) {
    t = trim(t)
    while (t ~ /^\[\[[^]]*\]\][ \t]*/) sub(/^\[\[[^]]*\]\][ \t]*/, "", t)
    if (t ~ /^(using|typedef|namespace|template|friend|static_assert|return|case|default|goto|delete|throw)([^A-Za-z0-9_]|$)/) return ""
    if (t ~ /^extern ""/) return ""
    if (t ~ /(^|[^A-Za-z0-9_])operator([^A-Za-z0-9_]|$)/) return ""
    d = t
    sub(/=.*/, "", d)
    d = trim(d)
    # Template arguments may hold a function type (std::function<void()>).
    dd = d
    while (dd ~ /<[^<>]*>/) gsub(/<[^<>]*>/, "", dd)
    if (dd ~ /[()]/) return ""                       # a function
    if (dd ~ /^(struct|class|union|enum)( class)?[ \t]+[A-Za-z0-9_:]+$/) return ""  # named, not defined
    # A type, then the name (qualified where it defines a member of a class).
    if (dd !~ /[A-Za-z0-9_>*&][ \t*&]+(::)?([A-Za-z_][A-Za-z0-9_]*::)*[A-Za-z_][A-Za-z0-9_]*([ \t]*\[[^]]*\])*$/) return ""
    return d
}
function constant(d,    rest) {
    while (d ~ /<[^<>]*>/) gsub(/<[^<>]*>/, "", d)  # std::function<void(const T&)> is no constant
    if (d ~ /(^|[^A-Za-z0-9_])constexpr([^A-Za-z0-9_]|$)/) return 1
    if (d !~ /(^|[^A-Za-z0-9_])const([^A-Za-z0-9_]|$)/) return 0
    # const after the last "*": the variable itself cannot change.
    rest = d
    while (match(rest, /\*/)) rest = substr(rest, RSTART + 1)
    return rest ~ /(^|[^A-Za-z0-9_])const([^A-Za-z0-9_]|$)/
}
function bare(t) {
    t = trim(t)
    while (t ~ /^(Q_OBJECT|Q_GADGET|public|private|protected|signals|Q_SIGNALS|slots|Q_SLOTS)([ \t:]|$)/) {
        sub(/^[A-Za-z_]+[ \t]*/, "", t)
        sub(/^:[ \t]*/, "", t)
        t = trim(t)
    }
    return t
}
function judge(t,    s, d) {
    s = kind()
    t = bare(t)
    if (t == "") return
    if (s != "ns" && t !~ /^(static|thread_local|inline static|static inline)[ \t]/) return
    d = variable(t)
    if (d == "" || constant(d)) return
    printf "%s:%d: state outside the record: %s\n", FILENAME, headLine, d
    faults++
}
FNR == 1 { depth = 0; head = ""; inComment = 0; continued = 0 }
{
    line = $0
    # Preprocessor lines and their continuations.
    if (continued || line ~ /^[ \t]*#/) { continued = line ~ /\\$/; next }
    gsub(/\\\\/, "", line)
    gsub(/\\"/, "", line)
    gsub(/"[^"]*"/, "\"\"", line)
    gsub(/\\'\''/, "", line)
    gsub(/'\''[^'\'']*'\''/, "'\'''\''", line)
    out = ""
    while (line != "") {
        if (inComment) {
            if (match(line, /\*\//)) { line = substr(line, RSTART + 2); inComment = 0 } else line = ""
            continue
        }
        c2 = substr(line, 1, 2)
        if (c2 == "//") break
        if (c2 == "/*") { inComment = 1; line = substr(line, 3); continue }
        out = out substr(line, 1, 1)
        line = substr(line, 2)
    }
    n = length(out)
    for (i = 1; i <= n; i++) {
        c = substr(out, i, 1)
        if (c == "{") {
            t = bare(head)
            s = kind()
            if (s == "ns" && (t ~ /(^|[^A-Za-z0-9_])namespace([^A-Za-z0-9_]|$)/ || t ~ /^extern ""/)) nk = "ns"
            else if ((s == "ns" || s == "class") && t ~ /(^|[ \t>])(struct|class|union|enum)([ \t]|$)/ && t !~ /[=(]/) nk = "class"
            else if (variable(t) != "") { judge(t); nk = "init" }
            else nk = "fn"
            k[++depth] = nk
            # What the closing brace of a class hands on: "struct { ... } name;"
            # declares a variable, with the words before "struct".
            if (nk == "class") {
                if (match(t, /[^:]:[^:]/)) t = substr(t, 1, RSTART)  # no base classes
                if (t ~ /(struct|class|union|enum)$/) t = t " unnamed"
                opened[depth] = t " "
            }
            head = ""
        } else if (c == "}") {
            closed = kind()
            if (depth > 0) depth--
            head = ""
            if (closed == "class") { head = opened[depth + 1]; headLine = FNR }
        } else if (c == ";") {
            judge(head)
            head = ""
        } else {
            if (trim(head) == "" && c !~ /[ \t]/) headLine = FNR
            head = head c
        }
    }
    head = head " "
}
END { exit faults > 0 ? 1 : 0 }
' $checked && status=0 || status=$?
if [ "$status" -ne 0 ]; then
    echo "The backends keep state outside their records ($records): move it into the record."
    exit 1
fi
echo "Every backend keeps its state in its record"
