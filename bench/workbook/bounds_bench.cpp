// bounds_bench [CASE...]
//
// Workbooks that are small or ordinary but were once costly out of all
// proportion to what they hold (bounds_workbooks.h), each read in a process
// of its own on the program's path (list the sheets, read the first one into
// a table, copy up to four of its columns as the role handlers do) or dumped
// by workbook-dump, with the wall time and the peak resident size against
// the bars the reader is held to. Rows written bottom-up are timed against
// the same rows in order. The workbooks are made once into
// $VELORIN_BENCH_CACHE or /tmp/velorin-bench (making the largest unpacks
// 1 GiB). With CASE names (or prefixes) only those run. Exits non-zero when a
// bar is missed.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/workbook/bench_files.h"
#include "bench/workbook/bounds_workbooks.h"
#include "platform/workbook/workbook_reader.h"

namespace wb = velorin::workbook;
namespace vb = velorin::bench;

namespace {

// A child that runs longer than this is stopped and counted as over its bar.
constexpr unsigned kChildSeconds = 120;
// The address space a child may take, so that a runaway case cannot take the
// shared machine down with it.
constexpr rlim_t kChildAddressSpace = rlim_t{8} << 30;
// Rows written bottom-up may cost at most this many times the same rows in order.
constexpr double kMaxOrderRatio = 1.5;

enum class Action { Read, Dump };
enum class Expect { Table, CleanError };

struct Case {
    const char* name;
    const char* what;
    std::function<std::string()> make;
    Action action;
    Expect expect;
    double maxSeconds;  // 0: no bar of its own (one half of an order pair)
    double maxMB;
};

struct Result {
    bool finished = false;  // ended by itself, not stopped
    int status = 0;
    double seconds = 0, cpuSeconds = 0, peakMB = 0;
    std::string message;
};

// The program's path: list, read the first sheet, copy up to four columns.
int readInChild(const std::string& path, int out) {
    std::string msg;
    int rc = 0;
    try {
        const auto sheets = wb::listSheets(path);
        if (sheets.empty()) throw wb::WorkbookError("no worksheet listed");
        const wb::WorksheetTable t = wb::readSheet(path, sheets.front().name);
        std::vector<wb::Column> roles;
        for (std::size_t i = 0; i < std::min<std::size_t>(4, t.columns.size()); ++i) roles.push_back(t.columns[i]);
        msg = "table of " + std::to_string(t.rowCount) + " rows by " + std::to_string(t.columns.size()) + " columns";
    } catch (const wb::WorkbookError& e) {
        msg = std::string("error: ") + e.what();
        rc = 3;
    }
    if (write(out, msg.data(), msg.size()) < 0) rc = 4;
    return rc;
}

// workbook-dump FILE > a scratch file; its standard error goes to `out`.
[[noreturn]] void dumpInChild(const std::string& path, int out) {
    const std::string scratch = vb::cacheDir() + "/dump-output.json";
    const int fd = open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    dup2(out, 2);
    execl(VELORIN_WORKBOOK_DUMP, "workbook-dump", path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

Result run(const Case& c, const std::string& path) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const rlimit as{kChildAddressSpace, kChildAddressSpace};
        setrlimit(RLIMIT_AS, &as);
        alarm(kChildSeconds);
        if (c.action == Action::Dump) dumpInChild(path, fds[1]);
        _exit(readInChild(path, fds[1]));
    }
    close(fds[1]);
    Result r;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) r.message.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peakMB = static_cast<double>(ru.ru_maxrss) / 1024.0;
    r.cpuSeconds = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                   static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    r.finished = WIFEXITED(status);
    r.status = r.finished ? WEXITSTATUS(status) : -WTERMSIG(status);
    while (!r.message.empty() && r.message.back() == '\n') r.message.pop_back();
    if (c.action == Action::Dump && r.finished && r.status == 0) {
        struct stat st {};
        stat((vb::cacheDir() + "/dump-output.json").c_str(), &st);
        r.message = "JSON of " + std::to_string(st.st_size / 1024) + " KiB";
    }
    if (!r.finished) r.message = "stopped (signal " + std::to_string(-r.status) + ")";
    return r;
}

bool meetsBar(const Case& c, const Result& r) {
    if (!r.finished) return false;
    const bool clean = c.expect == Expect::Table ? r.status == 0 : (r.status == 3 || r.status == 1);
    const bool inTime = c.maxSeconds == 0 || r.seconds <= c.maxSeconds;
    return clean && inTime && r.peakMB <= c.maxMB;
}

std::vector<Case> cases() {
    using vb::Gib;
    const auto T = Expect::Table;
    const auto E = Expect::CleanError;
    const auto R = Action::Read;
    const auto D = Action::Dump;
    // clang-format off
    return {
        {"distinct", "10,000 x 200 cells, each a different shared string", [] { return vb::distinctStrings(10000, 200); }, R, T, 4, 400},
        {"high-indexes", "2^24 one-letter shared strings, one high index per column (32)", vb::highIndexes, R, T, 10, 400},
        {"nested", "20,000,000 elements nested in one cell", [] { return vb::nested(20000000); }, R, E, 2, 100},
        {"headers", "16,384 header cells all holding 1", vb::repeatedHeaders, R, T, 1, 100},
        {"order-200k-in-order", "200,000 rows in order", [] { return vb::seriesRows(200000, false); }, R, T, 0, 400},
        {"order-200k-bottom-up", "200,000 rows bottom-up", [] { return vb::seriesRows(200000, true); }, R, T, 0, 400},
        {"order-1m-in-order", "1,048,575 rows in order", [] { return vb::seriesRows(1048575, false); }, R, T, 0, 400},
        {"order-1m-bottom-up", "1,048,575 rows bottom-up", [] { return vb::seriesRows(1048575, true); }, R, T, 0, 400},
        {"order-xls-in-order", ".xls, 65,536 rows x 256 columns in order", [] { return vb::fullXls(false); }, R, T, 0, 1000},
        {"order-xls-bottom-up", ".xls, 65,536 rows x 256 columns bottom-up", [] { return vb::fullXls(true); }, R, T, 0, 1000},
        {"sparse", "90 header cells and one cell in row 1,048,576", vb::sparse, R, T, 1, 100},
        {"caps-empty-si", "1 GiB of empty shared strings", [] { return vb::gibibyte(Gib::EmptyItems); }, R, E, 5, 300},
        {"caps-long-si", "one shared string of 1 GiB", [] { return vb::gibibyte(Gib::LongItem); }, R, E, 5, 300},
        {"caps-long-str", "one t=\"str\" value of 1 GiB", [] { return vb::gibibyte(Gib::LongValue); }, R, E, 5, 300},
        {"bare-zeros", "a bare BIFF stream followed by 1 GiB of zeros", vb::bareZeros, R, E, 1, 100},
        {"dump-long-string", "workbook-dump: a 1 MB shared string in 1,500 cells", vb::longStringCells, D, T, 10, 300},
        {"dump-sheets-xlsx", "workbook-dump: 20,000 sheets (.xlsx)", vb::manySheetsXlsx, D, T, 2, 300},
        {"dump-sheets-xls", "workbook-dump: 20,000 sheets (.xls)", vb::manySheetsXls, D, T, 2, 300},
        {"ods-blanks-500", ".ods, a 1 MB text over 500 columns", [] { return vb::odsBlankColumns(500); }, R, T, 2, 150},
        {"ods-blanks-2000", ".ods, a 1 MB text over 2,000 columns", [] { return vb::odsBlankColumns(2000); }, R, T, 2, 150},
        {"ods-blanks-16384", ".ods, a 1 MB text over 16,384 columns", [] { return vb::odsBlankColumns(16384); }, R, T, 2, 150},
        {"xlsx-inline-500", ".xlsx, 500 columns of one inline 1 MB text", [] { return vb::xlsxInlineColumns(500); }, R, T, 0, 150},
        {"ods-repeat-numbers", ".ods, a number over 16,384 columns x 6,000 rows", [] { return vb::odsRepeats(vb::OdsRepeat::Numbers); }, R, E, 5, 300},
        {"ods-repeat-texts", ".ods, a 1,000-character text over 16,384 columns x 6,000 rows", [] { return vb::odsRepeats(vb::OdsRepeat::Texts); }, R, E, 5, 300},
        {"ods-repeat-long-texts", ".ods, 16 texts of 1 MB in a row repeated 1,000,000 times", [] { return vb::odsRepeats(vb::OdsRepeat::LongTexts); }, R, E, 5, 300},
        {"ods-repeat-rows", ".ods, a number over 999,999 rows x 100 columns", [] { return vb::odsRepeats(vb::OdsRepeat::Rows); }, R, E, 5, 300},
    };
    // clang-format on
}

bool wanted(const char* name, int argc, char** argv) {
    if (argc < 2) return true;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(name, argv[i], std::strlen(argv[i])) == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::printf("%-22s %9s %9s %9s  %-6s %s\n", "case", "seconds", "cpu s", "peak MB", "bar", "outcome");
    std::fflush(stdout);
    bool allMet = true;
    std::map<std::string, double> cpuSeconds;
    for (const Case& c : cases()) {
        if (!wanted(c.name, argc, argv)) continue;
        const std::string path = c.make();
        const Result r = run(c, path);
        const bool met = meetsBar(c, r);
        allMet = allMet && met;
        cpuSeconds[c.name] = r.cpuSeconds;
        std::printf("%-22s %9.2f %9.2f %9.1f  %-6s %s: %s\n", c.name, r.seconds, r.cpuSeconds, r.peakMB,
                    met ? "met" : "MISSED", c.what, r.message.c_str());
        std::fflush(stdout);
    }
    // Order in the file: bottom-up against in order, in processor time (the
    // wall time of one run on a shared machine says less).
    for (const char* pair : {"order-200k", "order-1m", "order-xls"}) {
        const std::string p(pair);
        const auto a = cpuSeconds.find(p + "-in-order"), b = cpuSeconds.find(p + "-bottom-up");
        if (a == cpuSeconds.end() || b == cpuSeconds.end()) continue;
        const double ratio = b->second / a->second;
        const bool met = ratio <= kMaxOrderRatio;
        allMet = allMet && met;
        std::printf("%-22s %9s %9.2f %9s  %-6s bottom-up takes %.2f times the processor time in order (bar %.1f)\n",
                    pair, "", ratio, "", met ? "met" : "MISSED", ratio, kMaxOrderRatio);
    }
    return allMet ? 0 : 1;
}
