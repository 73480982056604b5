// Letter and word tasks: the letters drawn, their patterns from the font, and the search of
// video memory for them.
#include <algorithm>

#include "interpreter/Instructions.h"
#include "lib/Utf8.h"
#include "statistics/Statistics.h"
#include "tasks/NearMiss.h"
#include "tasks/Assignments.h"

namespace tarvel {

namespace {

constexpr int32_t AlphabetLength = 32;
constexpr int32_t FirstCapitalCode = 192; // А in the font's code page

const std::string& WordKindName(int32_t kind) {
  static const std::string anyCoords = "Слово в произвольных координатах";
  static const std::string atCoords = "Слово в указанных координатах";
  return kind == WordInAnyCoordsID ? anyCoords : atCoords;
}

} // namespace

Status TAssignments::AddLettersToTaskCharRasters(const std::string& letters) {
  for (char32_t cp : utf8::Decode(letters)) {
    const size_t p = utf8::CharPos(Alphabet, cp);
    if (p == 0) return "Буква " + utf8::Encode(cp) + " не найдена в алфавите.";
    TTaskCharRaster raster{};
    // Each character takes 8 font bytes, one per pixel row. CharPos is 1-based, so the first
    // alphabet letter (p = 1) starts at byte (0 + 192) * 8 = 1536.
    const size_t start = (p - 1 + FirstCapitalCode) * 8;
    for (size_t i = 0; i < 8; ++i) raster[i] = machine_.Font8x8[start + i];
    TaskCharRasters.push_back(raster);
  }
  return kOk;
}

Status TAssignments::DrawLetter(const std::string& exceptOf, std::string& letters) {
  bool any = false;
  // The loop stops at the first of the 32 letters that is missing from ExceptOf.
  for (int32_t p = 0; p < AlphabetLength && !any; ++p)
    any = exceptOf.find(utf8::Substr(Alphabet, static_cast<size_t>(p), 1)) == std::string::npos;
  // Without this guard the draw below would never end.
  if (!any) return "Не удается выбрать букву: все буквы алфавита были в предыдущем задании";
  std::string letter;
  do {
    // This is a rejection draw: it retries until the letter is not among the previous ones, so
    // each admissible letter has the same chance. The check above guarantees that such a letter
    // exists.
    letter = utf8::Substr(Alphabet, static_cast<size_t>(RandomInt(AlphabetLength)), 1);
  } while (exceptOf.find(letter) != std::string::npos);
  letters += letter;
  return kOk;
}

Status TAssignments::NextLetterInAnyCoordsTask() {
  const std::string& data = catalogue_.Tasks[LetterInAnyCoordsID].Data;
  TDrawnTask task{data};
  // A non-empty Data is the letter bound to this computer in the settings. It is used as given,
  // without avoiding the previous letters.
  if (data.empty()) {
    const Status s = DrawLetter(PreviousLetters(), task.Letters);
    if (!IsOk(s)) return s;
  }
  const Status s = SetState(task);
  if (!IsOk(s)) return s;
  Log("Задана буква " + task.Letters);
  Present();
  return kOk;
}

Status TAssignments::NextLetterAtSpecifiedCoordsTask() {
  if (!catalogue_.Tasks[LetterAtSpecifiedCoordsID].Data.empty()) return "Не реализовано";
  TDrawnTask task;
  Status s = DrawLetter(PreviousLetters(), task.Letters);
  if (!IsOk(s)) return s;
  // Min + RandomInt(Max - Min + 1) spans Min … Max inclusive when RandomInt(n) draws 0 … n-1, as
  // the alphabet index above needs. With the defaults, x runs 0 … 9.
  task.X = catalogue_.LetterTaskXMin +
           RandomInt(catalogue_.LetterTaskXMax - catalogue_.LetterTaskXMin + 1);
  task.Y = catalogue_.LetterTaskYMin +
           RandomInt(catalogue_.LetterTaskYMax - catalogue_.LetterTaskYMin + 1);
  if (!IsOk(s = SetState(task))) return s;
  Log("Задана буква " + task.Letters + " в координатах: x=" + std::to_string(task.X) +
      ", y=" + std::to_string(task.Y));
  Present();
  return kOk;
}

Status TAssignments::NextWordTask(int32_t kind) {
  const TTask& task = catalogue_.Tasks[static_cast<size_t>(kind)];
  if (task.Strings.empty())
    return "Не удается сформировать задание \"" + WordKindName(kind) + "\" - словарь пуст";
  const std::string& previous = PreviousLetters();
  TDrawnTask word;
  // A word at given coordinates is always drawn from the dictionary. A word anywhere uses the
  // bound Data when there is one.
  if (kind == WordAtSpecifiedCoordsID || task.Data.empty()) {
    // Only an entry that differs from the current text can be drawn; an empty line of the
    // dictionary is no word at all.
    std::vector<size_t> admissible;
    for (size_t i = 0; i < task.Strings.size(); ++i)
      if (!task.Strings[i].empty() && task.Strings[i] != previous) admissible.push_back(i);
    if (admissible.empty())
      return "Не удается сформировать задание \"" + WordKindName(kind) +
             "\" - в словаре нет слова, отличного от предыдущего";
    // The draw covers the whole dictionary and retries on blank or repeated entries. The non-empty
    // admissible list shows such a draw can succeed.
    do {
      word.Letters =
          task.Strings[static_cast<size_t>(RandomInt(static_cast<int32_t>(task.Strings.size())))];
    } while (word.Letters.empty() || word.Letters == previous);
  } else {
    word.Letters = task.Data;
  }
  if (kind == WordAtSpecifiedCoordsID && !task.Data.empty()) return "Не реализовано";
  if (kind == WordAtSpecifiedCoordsID) {
    // Each letter takes one byte column, so the word's length in characters is its width. On a
    // 10-byte screen, a 5-letter word drawn at x = 7 is moved to x = 5. A word wider than the
    // screen starts at 0.
    const auto letters = static_cast<int32_t>(utf8::Length(word.Letters));
    word.X =
        catalogue_.WordTaskXMin + RandomInt(catalogue_.WordTaskXMax - catalogue_.WordTaskXMin + 1);
    if (word.X + letters > machine_.MonitorWidthBytes)
      word.X = std::max(0, machine_.MonitorWidthBytes - letters);
    // Y counts 8-pixel cells, not pixel rows: the judgement expects the word at pixel row Y * 8.
    word.Y =
        catalogue_.WordTaskYMin + RandomInt(catalogue_.WordTaskYMax - catalogue_.WordTaskYMin + 1);
  }
  const Status s = SetState(word);
  // The word is appended to SetState's message, so the refusal names the dictionary entry.
  if (!IsOk(s)) return s + " Слово " + word.Letters;
  if (kind == WordInAnyCoordsID)
    Log("Задано слово " + word.Letters);
  else
    Log("Задано слово " + word.Letters + " в координатах: x=" + std::to_string(word.X) +
        ", y=" + std::to_string(word.Y));
  Present();
  return kOk;
}

Status TAssignments::NextWordInAnyCoordsTask() { return NextWordTask(WordInAnyCoordsID); }
Status TAssignments::NextWordAtSpecifiedCoordsTask() {
  return NextWordTask(WordAtSpecifiedCoordsID);
}

// X is a byte column and Y a pixel row; raster row i must equal the byte i rows below. A letter
// index outside the drawn rasters, or any row past the memory, is no match.
bool TAssignments::LetterAt(const TMemory& mem, int32_t letterNum, int32_t x, int32_t y) const {
  if (letterNum < 0 || static_cast<size_t>(letterNum) >= TaskCharRasters.size()) return false;
  const TTaskCharRaster& raster = TaskCharRasters[static_cast<size_t>(letterNum)];
  for (int32_t i = 0; i < 8; ++i) {
    const int64_t address = (int64_t{y} + i) * machine_.MonitorWidthBytes + x; // y from a SPEC
    if (address < 0 || static_cast<size_t>(address) >= mem.size()) return false;
    if (mem[static_cast<size_t>(address)] != raster[static_cast<size_t>(i)]) return false;
  }
  return true;
}

bool TAssignments::LetterCoords(const TMemory& mem, int32_t letterNum, int32_t& letterX,
                                int32_t& letterY) const {
  letterX = -1;
  letterY = -1;
  // The scan goes through pixel rows from top to bottom and, in each, byte columns from left to
  // right, returning the first match. A letter may start on any pixel row, not only on a cell
  // boundary. Y stops at Height - 8 so that all 8 rows fit.
  for (int32_t y = 0; y <= machine_.MonitorHeight - 8; ++y)
    for (int32_t x = 0; x < machine_.MonitorWidthBytes; ++x)
      if (LetterAt(mem, letterNum, x, y)) {
        letterX = x;
        letterY = y;
        return true;
      }
  return false;
}

bool TAssignments::WordCoords(const TMemory& mem, int32_t& letterX, int32_t& letterY) const {
  letterX = -1;
  letterY = -1;
  // Letter k of the word is sought at column x + k, directly to the right of the previous letter.
  const auto letters = static_cast<int32_t>(TaskCharRasters.size());
  for (int32_t y = 0; y <= machine_.MonitorHeight - 8; ++y)
    for (int32_t x = 0; x < machine_.MonitorWidthBytes; ++x) {
      bool match = true;
      // A position near the right edge compares its last letters with the next pixel row,
      // exactly as the addresses say; a position reaching past the memory does not match.
      for (int32_t k = 0; k < letters && match; ++k) match = LetterAt(mem, k, x + k, y);
      if (match) {
        letterX = x;
        letterY = y;
        return true;
      }
    }
  return false;
}

bool TAssignments::UsedVideoInterrupt() const {
  // True when the run's statistics hold a command property for interrupt 16.
  return stats_.PropertyIndex(CatCommand, std::string(InterruptCounter(16))) >= 0;
}

// Letter and word tasks alike: drawn in pixels, found on the screen and, with coordinates, found
// first in the task's cell.
TTaskResult TAssignments::DrawnTaskComplete(bool word, bool inCell) const {
  // This is checked before the screen, so a picture made with INT 16 is refused even when its
  // pixels match.
  if (UsedVideoInterrupt())
    return Refused(word ? "слово нарисовано командой INT 16 — его нужно нарисовать пикселями"
                        : "буква нарисована командой INT 16 — её нужно нарисовать пикселями");
  const TDrawnTask& task = Drawn();
  const std::string what =
      word ? "слово " + task.Letters : "буква " + utf8::Substr(task.Letters, 0, 1);
  const std::string ending = word ? "о" : "а";
  int32_t x = 0, y = 0;
  const bool found =
      word ? WordCoords(machine_.TheMemory, x, y) : LetterCoords(machine_.TheMemory, 0, x, y);
  if (!found) {
    // Almost drawn: where, and which row or column differs.
    const size_t asked = std::min(TaskCharRasters.size(), word ? TaskCharRasters.size() : 1);
    const TNearMiss miss = FindNearMiss(machine_.TheMemory, machine_.MonitorWidthBytes,
                                        machine_.MonitorHeight,
                                        {TaskCharRasters.begin(), TaskCharRasters.begin() + long(asked)});
    if (miss.Found) return Refused(NearMissText(what, word, miss));
    return Refused(what + " на экране не найден" + ending);
  }
  // The found place is the first one from the top left. task.Y is in cells, so Y = 1 needs pixel
  // row 8. Without coordinates, any found place is accepted.
  if (!inCell || (x == task.X && y == int64_t{task.Y} * 8)) return Accepted();
  const std::string where =
      y % 8 == 0 ? "в клетке x=" + std::to_string(x) + ", y=" + std::to_string(y / 8)
                 : "в столбце x=" + std::to_string(x) + " со строки точек " + std::to_string(y);
  return Refused(what + " нарисован" + ending + " " + where +
                 ", а нужно x=" + std::to_string(task.X) + ", y=" + std::to_string(task.Y));
}

// The flags are (word, inCell): a letter or a word, found anywhere or at the drawn coordinates.
TTaskResult TAssignments::LetterInAnyCoordsTaskComplete() {
  return DrawnTaskComplete(false, false);
}
TTaskResult TAssignments::LetterAtSpecifiedCoordsTaskComplete() {
  return DrawnTaskComplete(false, true);
}
TTaskResult TAssignments::WordInAnyCoordsTaskComplete() { return DrawnTaskComplete(true, false); }
TTaskResult TAssignments::WordAtSpecifiedCoordsTaskComplete() {
  return DrawnTaskComplete(true, true);
}

} // namespace tarvel
