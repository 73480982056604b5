/*
 * Parses the tarvel-run command line into TRunnerOptions and builds its usage text. Numbers go
 * through ToNumber, which takes a value only when the whole string parses and fits the target
 * type. The --keys and --break lists are split at commas by their own parsers. The --task forms in
 * the usage come from TaskSpecForms and are wrapped to width by counting code points rather than
 * bytes.
 */
#include "RunnerOptions.h"

#include <algorithm>
#include <charconv>

#include "tasks/TaskCatalogue.h"
#include "tasks/TaskKinds.h"

namespace tarvel {

namespace {
// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx), so a Cyrillic letter counts
// once: "ЗАДАНИЕ" is 14 bytes but 7 columns.
size_t Columns(const std::string& s) {
  size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The --task forms from the kind table, laid out under the option's description.
std::string TaskFormsText() {
  // Continuation lines start at 21 columns, the column where the other options' descriptions
  // begin.
  const std::string indent(21, ' ');
  std::string out, line = "  --task ЗАДАНИЕ     проверить запуск по заданию:";
  std::string forms = TaskSpecForms();
  // Forms are split at ", " and each keeps its comma: "a, b" gives "a," and "b".
  for (size_t start = 0; start < forms.size();) {
    size_t end = forms.find(", ", start);
    std::string form = forms.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (end != std::string::npos) form += ",";
    start = end == std::string::npos ? forms.size() : end + 2;
    // A form that would push the line past 92 columns starts a new indented line. A form is never
    // broken, so one wider than the limit stands on a line of its own.
    if (Columns(line) + 1 + Columns(form) > 92) {
      out += line + "\n";
      line = indent;
    } else {
      line += " ";
    }
    line += form;
  }
  return out + line + "\n";
}
} // namespace

// The kinds and their --task forms come from the table, so a new kind needs no change here.
const std::string RunnerUsage =
    "Запуск: tarvel-run [параметры] ПРОГРАММА.asm [ПРОГРАММА.asm...]\n"
    "        tarvel-run [--ini ФАЙЛ] --new-task ВИД [--seed S] [--client-ip АДРЕС]\n"
    "  --ini ФАЙЛ         файл настроек (по умолчанию tarvel.ini рядом с программой, а если\n"
    "                     его нет, но есть tarvel-run.ini, - tarvel-run.ini; у установленной\n"
    "                     программы без них - /etc/tarvel/tarvel.ini)\n"
    "  --font ФАЙЛ        файл шрифта (по умолчанию 8X8WIN1251.FNT здесь, иначе рядом с "
    "программой)\n"
    "  --max-lines N      остановить после N выполненных строк (по умолчанию 100000000)\n"
    "  --keys СТРОКИ:КОД[,СТРОКИ:КОД...]  нажатая клавиша КОД (0 - никакой) после того, как\n"
    "                     выполнено СТРОКИ строк\n"
    "  --port-every N     порт 3DAH получает 8 после каждых N выполненных строк (по умолчанию "
    "1000)\n"
    "  --break СТРОКА[,СТРОКА...]  остановиться перед первой из этих строк программы и вывести\n"
    "                     состояние (комментарий или пустая строка: следующая выполняемая)\n"
    "  --no-delay         задержки INT 21 не ждать\n"
    "  --json             вывести один объект JSON (массив для нескольких программ)\n" +
    TaskFormsText() +
    "  --new-task ВИД     составить задание вида 1.." +
    std::to_string(LastTaskID) +
    " и вывести его вместе с ЗАДАНИЕМ для --task\n"
    "  --seed S           начальное число случайного выбора для --new-task (по умолчанию от "
    "часов)\n"
    "  --client-ip АДРЕС  адрес этого компьютера для заданий, привязанных к компьютерам\n"
    "Коды завершения: 0 выполнено (и задание решено), 1 остановлено на ошибке, 2 неверный вызов\n"
    "или настройки, 3 предел строк, 4 выполнено, но задание не решено, 5 точка останова,\n"
    "130 остановлено по Ctrl+C или сигналу завершения; для нескольких программ - худший.\n";

namespace {
template <typename T> bool ToNumber(const std::string& s, T& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // Rejects empty text, trailing characters, a minus sign for unsigned types and values out of
  // range; for uint16_t, "65536" fails.
  return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

// Each item must be LINES:CODE. An empty item, such as one after a trailing comma, has no colon
// and fails the whole list.
bool ParseKeys(const std::string& list, std::vector<std::pair<uint64_t, uint16_t>>& keys) {
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    std::string item =
        list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    size_t colon = item.find(':');
    uint64_t line = 0;
    uint16_t code = 0;
    if (colon == std::string::npos || !ToNumber(item.substr(0, colon), line) ||
        !ToNumber(item.substr(colon + 1), code))
      return false;
    // Keys are appended, so a repeated --keys adds to the earlier ones, and items added before a
    // failing item stay.
    keys.emplace_back(line, code);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // The stable sort by line keeps the given order among keys for the same line:
  // "500:13,100:0,100:1" becomes (100,0), (100,1), (500,13).
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return true;
}

// Every item must be a number of at least 1, so "3,,4" fails at the empty item; lines are appended
// across repeated --break options.
bool ParseLines(const std::string& list, std::vector<int32_t>& lines) {
  size_t start = 0;
  for (;;) {
    size_t comma = list.find(',', start);
    int32_t line = 0;
    if (!ToNumber(
            list.substr(start, comma == std::string::npos ? std::string::npos : comma - start),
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
    // Consumes the next argument whatever it looks like, so "--ini --json" takes "--json" as the
    // file name.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = "не указано значение параметра " + a;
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
      if (!value(v) || !ToNumber(v, o.MaxLines))
        return error = "неверное значение --max-lines", false;
    } else if (a == "--port-every") {
      // Zero is refused for --port-every.
      if (!value(v) || !ToNumber(v, o.PortEvery) || o.PortEvery == 0)
        return error = "неверное значение --port-every", false;
    } else if (a == "--keys") {
      if (!value(v) || !ParseKeys(v, o.Keys)) return error = "неверное значение --keys", false;
    } else if (a == "--break") {
      if (!value(v) || !ParseLines(v, o.Breaks)) return error = "неверное значение --break", false;
    } else if (a == "--no-delay") {
      o.NoDelay = true;
    } else if (a == "--json") {
      o.Json = true;
    } else if (a == "--task") {
      if (!value(o.Task)) return false;
    } else if (a == "--new-task") {
      if (!value(v) || !ToNumber(v, o.NewTask) || o.NewTask < 1 || o.NewTask > LastTaskID)
        return error = "неверное значение --new-task (1.." + std::to_string(LastTaskID) + ")",
               false;
    } else if (a == "--seed") {
      if (!value(v) || !ToNumber(v, o.Seed)) return error = "неверное значение --seed", false;
      o.SeedGiven = true;
    } else if (a == "--client-ip") {
      if (!value(o.ClientIP)) return false;
    } else if (a == "--help" || a == "-h") {
      // Help returns false with an empty error, which sets it apart from a real error.
      error = "";
      return false;
    } else if (!a.empty() && a[0] == '-') {
      error = "неизвестный параметр " + a;
      return false;
    } else {
      o.Programs.push_back(a);
      // Program keeps the first file, and later files only extend Programs.
      if (o.Program.empty()) o.Program = a;
    }
  }
  // Checked after the loop, so option order does not matter: --new-task must stand alone, and any
  // other run needs a program.
  if (o.NewTask != 0) {
    if (o.Programs.empty() && o.Task.empty()) return true;
    error = "--new-task не принимает ни программы, ни --task";
    return false;
  }
  if (o.Program.empty()) {
    error = "не указан файл программы";
    return false;
  }
  return true;
}

} // namespace tarvel
