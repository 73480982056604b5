// Letter and word tasks: the letters drawn, and the search of video memory for them.
#include "tasks/kinds/Drawn.h"

#include <algorithm>
#include <tuple>

#include "interpreter/Instructions.h"
#include "lib/Utf8.h"
#include "statistics/Statistics.h"
#include "tasks/NearMiss.h"

namespace tarvel {

namespace {

// The count of letters DrawLetter picks from Alphabet, by positions 0 to 31.
constexpr int32_t AlphabetLength = 32;

// Tries every pixel row y whose eight rows fit on the monitor (0 to MonitorHeight - 8) and every
// byte column x, top to bottom and left to right; letter k must match at column x + k. The first
// matching position is returned; otherwise the result is false with both coordinates -1.
bool WordCoords(const TAssignments& a, const TMemory& mem, int32_t& letterX, int32_t& letterY) {
  const TMachine& machine = a.Machine();
  letterX = -1;
  letterY = -1;
  const auto letters = static_cast<int32_t>(a.TaskCharRasters.size());
  for (int32_t y = 0; y <= machine.MonitorHeight - 8; ++y)
    for (int32_t x = 0; x < machine.MonitorWidthBytes; ++x) {
      bool match = true;
      // A position near the right edge compares its last letters with the next pixel row,
      // exactly as the addresses say; a position reaching past the memory does not match.
      for (int32_t k = 0; k < letters && match; ++k) match = LetterAt(a, mem, k, x + k, y);
      if (match) {
        letterX = x;
        letterY = y;
        return true;
      }
    }
  return false;
}

bool UsedVideoInterrupt(const TAssignments& a) {
  // A found CatCommand property under InterruptCounter(16), with an index of 0 or more, is taken
  // as the program having used INT 16.
  return a.Statistics().PropertyIndex(CatCommand, std::string(InterruptCounter(16))) >= 0;
}

// Letter and word tasks alike: drawn in pixels, found on the screen and, with coordinates, found
// first in the task's cell.
TTaskResult DrawnTaskComplete(const TAssignments& a, bool word, bool inCell) {
  // This runs before the screen search, so a letter drawn with INT 16 is refused even when its
  // pixels are right.
  if (UsedVideoInterrupt(a))
    return Refused(word ? "слово нарисовано командой INT 16 — его нужно нарисовать пикселями"
                        : "буква нарисована командой INT 16 — её нужно нарисовать пикселями");
  const TMachine& machine = a.Machine();
  const TTaskCharRasters& rasters = a.TaskCharRasters;
  const TDrawnTask& task = a.Drawn();
  const std::string what =
      word ? "слово " + task.Letters : "буква " + utf8::Substr(task.Letters, 0, 1);
  const std::string ending = word ? "о" : "а";
  int32_t x = 0, y = 0;
  // x comes back as a byte column and y as a pixel row, not a cell row.
  const bool found =
      word ? WordCoords(a, machine.TheMemory, x, y) : LetterCoords(a, machine.TheMemory, 0, x, y);
  if (!found) {
    // Almost drawn: where, and which row or column differs.
    const size_t asked = std::min(rasters.size(), word ? rasters.size() : 1);
    const TNearMiss miss =
        FindNearMiss(machine.TheMemory, machine.MonitorWidthBytes, machine.MonitorHeight,
                     {rasters.begin(), rasters.begin() + long(asked)});
    if (miss.Found) return Refused(NearMissText(what, word, miss));
    return Refused(what + " на экране не найден" + ending);
  }
  // Without a cell, any position is accepted. With one, the pixel row must equal the cell row
  // times eight, widened to 64 bits so that a large Y from a SPEC cannot overflow: Y = 3 needs y =
  // 24.
  if (!inCell || (x == task.X && y == int64_t{task.Y} * 8)) return Accepted();
  // A y on a cell boundary is reported as a cell, so y = 24 reads as y=3; y = 20 reads as column x
  // from pixel row 20.
  const std::string where =
      y % 8 == 0 ? "в клетке x=" + std::to_string(x) + ", y=" + std::to_string(y / 8)
                 : "в столбце x=" + std::to_string(x) + " со строки точек " + std::to_string(y);
  return Refused(what + " нарисован" + ending + " " + where +
                 ", а нужно x=" + std::to_string(task.X) + ", y=" + std::to_string(task.Y));
}

Status NextWordTask(TAssignments& a, bool atCell) {
  const TTask& task = a.CurrentTask();
  const std::string kindName =
      atCell ? "Слово в указанных координатах" : "Слово в произвольных координатах";
  if (task.Strings.empty())
    return "Не удается сформировать задание \"" + kindName + "\" - словарь пуст";
  const std::string& previous = a.PreviousLetters();
  TDrawnTask word;
  // A fixed word in Data is used only for the kind without coordinates; otherwise a word is drawn
  // from the dictionary.
  if (atCell || task.Data.empty()) {
    // Only an entry that differs from the current text can be drawn; an empty line of the
    // dictionary is no word at all.
    std::vector<size_t> admissible;
    // Admissible only proves that the draw below can end. The draw itself picks among all entries
    // and retries the empty and repeated ones.
    for (size_t i = 0; i < task.Strings.size(); ++i)
      if (!task.Strings[i].empty() && task.Strings[i] != previous) admissible.push_back(i);
    if (admissible.empty())
      return "Не удается сформировать задание \"" + kindName +
             "\" - в словаре нет слова, отличного от предыдущего";
    do {
      word.Letters =
          task.Strings[static_cast<size_t>(a.RandomInt(static_cast<int32_t>(task.Strings.size())))];
    } while (word.Letters.empty() || word.Letters == previous);
  } else {
    word.Letters = task.Data;
  }
  if (atCell && !task.Data.empty()) return "Не реализовано";
  const TTaskCatalogue& plan = a.Catalogue();
  if (atCell) {
    const int32_t width = a.Machine().MonitorWidthBytes;
    const auto letters = static_cast<int32_t>(utf8::Length(word.Letters));
    // The cell is WordTaskXMin plus a random offset over the range's width. A word that would run
    // past the right edge is moved left to end at the edge, or to 0 when it is wider than the
    // monitor: with width 32 and a five-letter word, X = 30 becomes 27.
    word.X = plan.WordTaskXMin + a.RandomInt(plan.WordTaskXMax - plan.WordTaskXMin + 1);
    if (word.X + letters > width) word.X = std::max(0, width - letters);
    word.Y = plan.WordTaskYMin + a.RandomInt(plan.WordTaskYMax - plan.WordTaskYMin + 1);
  }
  const Status s = a.SetState(word);
  if (!IsOk(s)) return s + " Слово " + word.Letters;
  if (!atCell)
    a.Log("Задано слово " + word.Letters);
  else
    a.Log("Задано слово " + word.Letters + " в координатах: x=" + std::to_string(word.X) +
          ", y=" + std::to_string(word.Y));
  a.Present();
  return kOk;
}

std::string Coordinates(const TAssignments& a) {
  return "в координатах: x=" + std::to_string(a.Drawn().X) + ", y=" + std::to_string(a.Drawn().Y);
}

std::string CellSpec(const TDrawnTask& task) {
  // Forms the ",X,Y" tail of the cell specs: X = 3 and Y = 4 give ",3,4".
  return "," + std::to_string(task.X) + "," + std::to_string(task.Y);
}

void ReadInteger(ITaskSettings& settings, const char* key, int32_t& value) {
  // The current value is the default, so a missing key keeps it.
  value = settings.ReadInteger(key, value);
}

// A cell range a pupil can draw in: x from 0 to the catalogue's own largest (the monitor width's
// formula), y whose 8 rows are on the monitor.
Status CheckCells(const std::string& prefix, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                  const TMonitorSize& monitor) {
  // xMax is the byte column of the last pixel and yMax the last cell row whose eight pixel rows
  // fit. Width 256 gives xMax 31, and Height 200 gives yMax 24.
  const int32_t xMax = (monitor.Width - 1) / 8, yMax = monitor.Height / 8 - 1;
  // A range is bad when it starts below 0, runs backwards or ends past the top.
  auto bad = [](int32_t lo, int32_t hi, int32_t top) { return lo < 0 || lo > hi || hi > top; };
  // X is checked before Y, and only the first bad axis is reported, with its key names built from
  // Prefix.
  for (const auto& [axis, lower, lo, hi, top] :
       {std::tuple{"X", "x", x0, x1, xMax}, std::tuple{"Y", "y", y0, y1, yMax}})
    if (bad(lo, hi, top))
      return "Урок не принят: клетки " + prefix + std::string(axis) + "Min=" + std::to_string(lo) +
             ", " + prefix + axis + "Max=" + std::to_string(hi) + " не на мониторе (" + lower +
             " от 0 до " + std::to_string(top) + ", Min не больше Max)";
  return kOk;
}

// The dictionary name is remembered: the next dictionary key defaults to it.
Status ReadDictionary(ITaskSettings& settings, TTaskCatalogue& tasks, const char* key,
                      int32_t taskId) {
  // An absent key keeps the last name read; an empty name reads no dictionary and still succeeds.
  tasks.WordsFileName = settings.ReadString(key, tasks.WordsFileName);
  if (tasks.WordsFileName.empty()) return kOk;
  return tasks.ReadWordsFile(taskId, settings.FindDataFile(tasks.WordsFileName),
                             tasks.WordsFileName);
}

} // namespace

Status DrawLetter(TAssignments& a, const std::string& exceptOf, std::string& letters) {
  // Looks for any of the 32 letters that does not occur in exceptOf, compared as text.
  bool any = false;
  for (int32_t p = 0; p < AlphabetLength && !any; ++p)
    any = exceptOf.find(utf8::Substr(Alphabet, static_cast<size_t>(p), 1)) == std::string::npos;
  // Without this guard the draw below would never end.
  if (!any) return "Не удается выбрать букву: все буквы алфавита были в предыдущем задании";
  std::string letter;
  // The draw repeats until it lands on a letter outside exceptOf, then appends that letter to
  // Letters rather than replacing them.
  do {
    letter = utf8::Substr(Alphabet, static_cast<size_t>(a.RandomInt(AlphabetLength)), 1);
  } while (exceptOf.find(letter) != std::string::npos);
  letters += letter;
  return kOk;
}

// Compares eight consecutive bytes, one per pixel row, with the letter's raster; row i is at (y +
// i) * width + x. With width 32, x = 3 and y = 10, the rows are at 323, 355 and so on to 547. A
// letter number without a raster, or any address outside the memory, gives false.
bool LetterAt(const TAssignments& a, const TMemory& mem, int32_t letterNum, int32_t x, int32_t y) {
  const TTaskCharRasters& rasters = a.TaskCharRasters;
  if (letterNum < 0 || static_cast<size_t>(letterNum) >= rasters.size()) return false;
  const TTaskCharRaster& raster = rasters[static_cast<size_t>(letterNum)];
  const int32_t width = a.Machine().MonitorWidthBytes;
  for (int32_t i = 0; i < 8; ++i) {
    const int64_t address = (int64_t{y} + i) * width + x; // y from a SPEC
    if (address < 0 || static_cast<size_t>(address) >= mem.size()) return false;
    if (mem[static_cast<size_t>(address)] != raster[static_cast<size_t>(i)]) return false;
  }
  return true;
}

bool LetterCoords(const TAssignments& a, const TMemory& mem, int32_t letterNum, int32_t& letterX,
                  int32_t& letterY) {
  const TMachine& machine = a.Machine();
  letterX = -1;
  letterY = -1;
  // Same scan order as WordCoords, for a single raster.
  for (int32_t y = 0; y <= machine.MonitorHeight - 8; ++y)
    for (int32_t x = 0; x < machine.MonitorWidthBytes; ++x)
      if (LetterAt(a, mem, letterNum, x, y)) {
        letterX = x;
        letterY = y;
        return true;
      }
  return false;
}

Status ParseDrawnSpec(const std::string& letters, size_t count, const TSpecText& t, bool cell,
                      TTaskSpec& spec) {
  TDrawnTask task;
  // The letters are checked first, and the coordinates only when the letters pass. The coordinates
  // come from Parts[1] and Parts[2] of the cell forms (letters,X,Y).
  Status s = SpecLetters(letters, count, task.Letters);
  if (IsOk(s) && cell &&
      (!SpecNumber(t.Parts[1], task.X) || !SpecNumber(t.Parts[2], task.Y) || task.X < 0 ||
       task.Y < 0))
    s = "Координаты должны быть целыми числами не меньше 0";
  // The state is stored even when the spec is refused.
  spec.State = std::move(task);
  return s;
}

namespace kinds {

// The kind number is unused; every key left out of the settings keeps the catalogue's current
// value.
Status ReadLetterCells(ITaskSettings& settings, TTaskCatalogue& tasks, int32_t) {
  ReadInteger(settings, "LetterTaskXMin", tasks.LetterTaskXMin);
  ReadInteger(settings, "LetterTaskXMax", tasks.LetterTaskXMax);
  ReadInteger(settings, "LetterTaskYMin", tasks.LetterTaskYMin);
  ReadInteger(settings, "LetterTaskYMax", tasks.LetterTaskYMax);
  return kOk;
}

Status ReadWordInAnyCoordsDictionary(ITaskSettings& settings, TTaskCatalogue& tasks, int32_t kind) {
  return ReadDictionary(settings, tasks, "WordInAnyCoordsFile", kind);
}

Status ReadWordCellsAndDictionary(ITaskSettings& settings, TTaskCatalogue& tasks, int32_t kind) {
  ReadInteger(settings, "WordTaskXMin", tasks.WordTaskXMin);
  ReadInteger(settings, "WordTaskXMax", tasks.WordTaskXMax);
  ReadInteger(settings, "WordTaskYMin", tasks.WordTaskYMin);
  ReadInteger(settings, "WordTaskYMax", tasks.WordTaskYMax);
  return ReadDictionary(settings, tasks, "WordAtSpecifiedCoordsFile", kind);
}

Status CheckLetterCells(const TTaskCatalogue& plan, int32_t, const TMonitorSize& monitor) {
  return CheckCells("LetterTask", plan.LetterTaskXMin, plan.LetterTaskXMax, plan.LetterTaskYMin,
                    plan.LetterTaskYMax, monitor);
}

// Every word fits within one row of cells.
Status CheckWords(const TTaskCatalogue& plan, int32_t kind, const TMonitorSize& monitor) {
  // Each letter takes one byte column, so Width 256 allows 32 letters. The fixed word in Data is
  // checked along with every dictionary entry, and a refusal shows the word cut by CutUtf8 at 20.
  const int32_t columns = std::max(monitor.Width / 8, 0);
  const TTask& t = plan.Tasks[size_t(kind)];
  std::vector<const std::string*> words{&t.Data};
  for (const std::string& w : t.Strings) words.push_back(&w);
  for (const std::string* w : words)
    if (utf8::Length(*w) > size_t(columns))
      return "Урок не принят: слово " + CutUtf8(*w, 20) + " длиннее строки монитора (не больше " +
             std::to_string(columns) + " букв)";
  return kOk;
}

Status CheckWordCellsAndWords(const TTaskCatalogue& plan, int32_t kind,
                              const TMonitorSize& monitor) {
  const Status s = CheckCells("WordTask", plan.WordTaskXMin, plan.WordTaskXMax, plan.WordTaskYMin,
                              plan.WordTaskYMax, monitor);
  // Cell ranges are checked before the words, and only the first refusal is returned.
  return IsOk(s) ? CheckWords(plan, kind, monitor) : s;
}

Status GenerateLetter(TAssignments& a) {
  const std::string& data = a.CurrentTask().Data;
  // Letters starts as Data; only an empty Data draws a letter, avoiding the previous task's
  // letters.
  TDrawnTask task{data};
  if (data.empty()) {
    const Status s = DrawLetter(a, a.PreviousLetters(), task.Letters);
    if (!IsOk(s)) return s;
  }
  const Status s = a.SetState(task);
  if (!IsOk(s)) return s;
  a.Log("Задана буква " + task.Letters);
  a.Present();
  return kOk;
}

Status GenerateLetterAt(TAssignments& a) {
  if (!a.CurrentTask().Data.empty()) return "Не реализовано";
  const TTaskCatalogue& plan = a.Catalogue();
  TDrawnTask task;
  Status s = DrawLetter(a, a.PreviousLetters(), task.Letters);
  if (!IsOk(s)) return s;
  // The cell is the range minimum plus a random offset over the range's width, with none of the
  // edge adjustment that words get.
  task.X = plan.LetterTaskXMin + a.RandomInt(plan.LetterTaskXMax - plan.LetterTaskXMin + 1);
  task.Y = plan.LetterTaskYMin + a.RandomInt(plan.LetterTaskYMax - plan.LetterTaskYMin + 1);
  if (!IsOk(s = a.SetState(task))) return s;
  a.Log("Задана буква " + task.Letters + " в координатах: x=" + std::to_string(task.X) +
        ", y=" + std::to_string(task.Y));
  a.Present();
  return kOk;
}

// Both word kinds share NextWordTask; only the cell flag differs.
Status GenerateWord(TAssignments& a) { return NextWordTask(a, false); }
Status GenerateWordAt(TAssignments& a) { return NextWordTask(a, true); }

// The four judgements differ only in the word and cell flags.
TTaskResult JudgeLetter(TAssignments& a) { return DrawnTaskComplete(a, false, false); }
TTaskResult JudgeLetterAt(TAssignments& a) { return DrawnTaskComplete(a, false, true); }
TTaskResult JudgeWord(TAssignments& a) { return DrawnTaskComplete(a, true, false); }
TTaskResult JudgeWordAt(TAssignments& a) { return DrawnTaskComplete(a, true, true); }

void LetterLines(const TAssignments& a, TTaskView& v) {
  v.Lines[0] = "Напишите программу, изображающую букву " + utf8::Substr(a.Drawn().Letters, 0, 1);
}

void LetterAtLines(const TAssignments& a, TTaskView& v) {
  LetterLines(a, v);
  v.Lines[1] = Coordinates(a);
}

void WordLines(const TAssignments& a, TTaskView& v) {
  v.Lines[0] = "Напишите программу, изображающую слово " + a.Drawn().Letters;
  const auto letters = static_cast<int32_t>(utf8::Length(a.Drawn().Letters));
  if (letters > 1) v.Width = InitialTaskFormWidth + (letters - 1) * 361;
}

void WordAtLines(const TAssignments& a, TTaskView& v) {
  WordLines(a, v);
  v.Lines[1] = Coordinates(a);
}

Status ParseLetterSpec(const TSpecText& t, TTaskSpec& spec) {
  // The forms without a cell read all of Rest; the cell forms take the letters from Parts[0].
  return InSpec(ParseDrawnSpec(t.Rest, 1, t, false, spec), t);
}
Status ParseLetterAtSpec(const TSpecText& t, TTaskSpec& spec) {
  return InSpec(ParseDrawnSpec(t.Parts[0], 1, t, true, spec), t);
}
Status ParseWordSpec(const TSpecText& t, TTaskSpec& spec) {
  return InSpec(ParseDrawnSpec(t.Rest, 0, t, false, spec), t);
}
Status ParseWordAtSpec(const TSpecText& t, TTaskSpec& spec) {
  return InSpec(ParseDrawnSpec(t.Parts[0], 0, t, true, spec), t);
}

// Each printer writes its arguments in the form the matching parser reads; the letter forms print
// only the first letter.
std::string PrintLetterSpec(const TAssignments& a) { return utf8::Substr(a.Drawn().Letters, 0, 1); }
std::string PrintLetterAtSpec(const TAssignments& a) {
  return utf8::Substr(a.Drawn().Letters, 0, 1) + CellSpec(a.Drawn());
}
std::string PrintWordSpec(const TAssignments& a) { return a.Drawn().Letters; }
std::string PrintWordAtSpec(const TAssignments& a) {
  return a.Drawn().Letters + CellSpec(a.Drawn());
}

} // namespace kinds
} // namespace tarvel
