// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/dialogs/settings.h"
#include "app/files/month_stats.h"
#include "app/state/app.h"
#include "platform/files.h"

namespace {

constexpr const char* HelpText =
    "Usage: klemmora [OPTION]\n"
    "A sheet of paper for working by the Pomodoro method. Without an option\n"
    "Klemmora opens its window.\n"
    "\n"
    "  --export-csv YEAR-MONTH  print that month's statistics as CSV, one row a day\n"
    "                           (for example: klemmora --export-csv 2026-05)\n"
    "  --help                   print this help and exit\n"
    "  --version                print the version and exit\n"
    "\n"
    "CSV columns: date, Pomodoros started (completed + abandoned), completed,\n"
    "internal interruptions, external interruptions, per cent abandoned.\n";

// Exit code 2 marks a wrong command line, 1 a failure of data or output. Messages go to standard
// error, so a redirected CSV never contains them.
int fail(const std::string& message) {
    std::fprintf(stderr, "klemmora: %s\nTry 'klemmora --help' for more information.\n", message.c_str());
    return 2;
}

// A failure of the data rather than of the arguments.
int failData(const std::string& message) {
    std::fprintf(stderr, "klemmora: %s\n", message.c_str());
    return 1;
}

// What the program prints on standard output counts as its answer: a full
// disk or a closed output means nothing was answered, and the exit code says so.
int finishOutput(const char* what) {
    // Output is buffered, so a full disk may show up only at the flush, while ferror remembers an
    // earlier failed write. This is why the callers can ignore the results of printf, fputs and
    // fwrite.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    return failData(std::string("cannot write ") + what + " to the standard output: " + std::strerror(errno));
}

int printVersion() {
    // Skips the first character, so "v1.5.1" prints as "1.5.1".
    std::printf("klemmora %s\n", ProductVersion + 1);
    return finishOutput("the version");
}

// Accepts digits only, with no sign or blank. The length is checked first, which keeps the sum
// within an int for the short limits used here. On a false return out may hold a partial number:
// "12a" leaves 12.
bool readNumber(const std::string& text, int digitsMin, int digitsMax, int& out) {
    if (text.size() < std::size_t(digitsMin) || text.size() > std::size_t(digitsMax)) return false;
    out = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

// Every check comes before the first byte of output, so a failure up to there prints no partial
// CSV. A file that cannot be read and one that does not exist get different messages, hence the
// separate found flag.
int exportCsv(const std::string& arg) {
    int year = 0, month = 0;
    if (!parseYearMonth(arg, year, month))
        return fail("'" + arg + "' is not a month; give it as YEAR-MONTH, for example 2026-05");
    std::string workDir;
    if (readSetupValue("wkdir", workDir, 32768) != 0 || workDir.empty())
        return failData("no working directory is set up yet; start Klemmora once or run klemmora-setup");
    const std::string path = monthStatsFileName(workDir, year, month);
    MonthStats m;
    bool found = false;
    if (!readMonthStatsFile(path, m, found))
        return failData("cannot read " + path + ": " + plat::errorText(plat::lastError()));
    if (!found) return failData("no statistics for " + arg + ": " + path + " does not exist");
    std::string csv = monthStatsCsv(m, year, month);
    std::fwrite(csv.data(), 1, csv.size(), stdout);
    return finishOutput("the statistics");
}

// "--name=value" or "--name value": the option's value, or nullopt when
// there is none.
std::optional<std::string> optionValue(int argc, char** argv, const char* name, int& used) {
    // Looks at argv[1] only and sets used to the index of the first argument not consumed: 2 for
    // "--name=value", 3 for "--name value". "--name=" yields an empty string rather than nullopt;
    // for the export, parseYearMonth then refuses it.
    const std::size_t n = std::strlen(name);
    if (std::strncmp(argv[1], name, n) == 0 && argv[1][n] == '=') {
        used = 2;
        return std::string(argv[1] + n + 1);
    }
    if (std::strcmp(argv[1], name) != 0 || argc < 3) return std::nullopt;
    used = 3;
    return std::string(argv[2]);
}

}  // namespace

bool parseYearMonth(const std::string& text, int& year, int& month) {
    const auto dash = text.find('-');
    if (dash == std::string::npos) return false;
    // The year needs exactly four digits, so "26-05" is refused while "0026-05" is the year 26.
    // The split is at the first dash, so "2026-5-1" fails on the month text "5-1".
    return readNumber(text.substr(0, dash), 4, 4, year) && readNumber(text.substr(dash + 1), 1, 2, month) &&
           year >= 1 && month >= 1 && month <= 12;
}

std::optional<int> runCommandLine(int argc, char** argv) {
    if (argc < 2) return std::nullopt;
    const std::string first = argv[1];
    const bool help = first == "--help" || first == "-h", version = first == "--version";
    // "--export-csv" has 12 characters, so index 12 must be the end or '='. "--export-csvx" is
    // thus reported as an unknown option.
    const bool csv = first.rfind("--export-csv", 0) == 0 && (first.size() == 12 || first[12] == '=');
    if (!help && !version && !csv)
        return fail(first.rfind("-", 0) == 0 ? "unknown option '" + first + "'" : "unexpected argument '" + first + "'");
    // Stays 2 for --help and --version, which take no value, so "--help x" is refused below.
    int used = 2;
    std::optional<std::string> month;
    if (csv && !(month = optionValue(argc, argv, "--export-csv", used)))
        return fail("--export-csv needs a month, for example --export-csv 2026-05");
    // Nothing is answered while the command line is wrong.
    if (argc > used) return fail("unexpected argument '" + std::string(argv[used]) + "'");
    if (csv) return exportCsv(*month);
    if (version) return printVersion();
    std::fputs(HelpText, stdout);
    return finishOutput("the help");
}
