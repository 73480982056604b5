#include "RunnerOptions.h"

#include <algorithm>
#include <charconv>

namespace tarvel {

const char* const RunnerUsage =
    "Usage: tarvel-run [options] PROGRAM.asm [PROGRAM.asm...]\n"
    "       tarvel-run [--ini FILE] --new-task KIND [--seed S] [--client-ip IP]\n"
    "  --ini FILE         settings file (default: tarvel.ini beside the executable)\n"
    "  --font FILE        font file (default: 8X8WIN1251.FNT here, else beside the executable)\n"
    "  --max-lines N      stop after N executed lines (default 100000000)\n"
    "  --keys LINE:CODE[,LINE:CODE...]  held key CODE (0 = none) from executed line LINE on\n"
    "  --port-every N     set port 3DAH to 8 after every N executed lines (default 1000)\n"
    "  --break LINE[,LINE...]  stop before the first of these program lines reached and print\n"
    "                     the state (a comment or empty line: the next executable line)\n"
    "  --no-delay         INT 21 waits do not sleep\n"
    "  --json             print one JSON object (an array for several programs)\n"
    "  --task SPEC        judge the run against an assignment: letter:Ж, letter-at:Ж,X,Y,\n"
    "                     word:КОТ, word-at:КОТ,X,Y, expr:EXPRESSION->REG[;subs=N], game1,\n"
    "                     game2:Ж, game3:Ж,Ф, effect:N\n"
    "  --new-task KIND    generate an assignment of kind 1..22 and print it with its SPEC\n"
    "  --seed S           random seed of --new-task (default: from the clock)\n"
    "  --client-ip IP     this computer's address for tasks bound to computers\n"
    "Exit codes: 0 finished (and the assignment met), 1 stopped on an error, 2 bad usage or\n"
    "settings, 3 line limit, 4 finished but the assignment not met, 5 stopped at a breakpoint,\n"
    "130 stopped by Ctrl+C or a termination request; several programs: the worst.\n";

namespace {
template <typename T> bool ToNumber(const std::string& s, T& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

bool ParseKeys(const std::string& list, std::vector<std::pair<uint64_t, uint16_t>>& keys) {
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    size_t colon = item.find(':');
    uint64_t line = 0;
    uint16_t code = 0;
    if (colon == std::string::npos || !ToNumber(item.substr(0, colon), line) ||
        !ToNumber(item.substr(colon + 1), code))
      return false;
    keys.emplace_back(line, code);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return true;
}

bool ParseLines(const std::string& list, std::vector<int32_t>& lines) {
  size_t start = 0;
  for (;;) {
    size_t comma = list.find(',', start);
    int32_t line = 0;
    if (!ToNumber(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start),
                  line) ||
        line < 1)
      return false;
    lines.push_back(line);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}
} // namespace

bool ParseRunnerOptions(int argc, char** argv, TRunnerOptions& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = "missing value for " + a;
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--ini") {
      if (!value(o.IniFile)) return false;
    } else if (a == "--font") {
      if (!value(o.FontFile)) return false;
    } else if (a == "--max-lines") {
      if (!value(v) || !ToNumber(v, o.MaxLines)) return error = "bad --max-lines value", false;
    } else if (a == "--port-every") {
      if (!value(v) || !ToNumber(v, o.PortEvery) || o.PortEvery == 0)
        return error = "bad --port-every value", false;
    } else if (a == "--keys") {
      if (!value(v) || !ParseKeys(v, o.Keys)) return error = "bad --keys value", false;
    } else if (a == "--break") {
      if (!value(v) || !ParseLines(v, o.Breaks)) return error = "bad --break value", false;
    } else if (a == "--no-delay") {
      o.NoDelay = true;
    } else if (a == "--json") {
      o.Json = true;
    } else if (a == "--task") {
      if (!value(o.Task)) return false;
    } else if (a == "--new-task") {
      if (!value(v) || !ToNumber(v, o.NewTask) || o.NewTask < 1 || o.NewTask > 22)
        return error = "bad --new-task value (1..22)", false;
    } else if (a == "--seed") {
      if (!value(v) || !ToNumber(v, o.Seed)) return error = "bad --seed value", false;
      o.SeedGiven = true;
    } else if (a == "--client-ip") {
      if (!value(o.ClientIP)) return false;
    } else if (a == "--help" || a == "-h") {
      error = "";
      return false;
    } else if (!a.empty() && a[0] == '-') {
      error = "unknown option " + a;
      return false;
    } else {
      o.Programs.push_back(a);
      if (o.Program.empty()) o.Program = a;
    }
  }
  if (o.NewTask != 0) {
    if (o.Programs.empty() && o.Task.empty()) return true;
    error = "--new-task takes no program and no --task";
    return false;
  }
  if (o.Program.empty()) {
    error = "no program file given";
    return false;
  }
  return true;
}

} // namespace tarvel
