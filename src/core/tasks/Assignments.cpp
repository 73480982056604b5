// The current assignment: the flow entry points, the view of the task window, the effect.
#include "tasks/Assignments.h"

#include "lib/LogFile.h"
#include "lib/Utf8.h"
#include "statistics/Statistics.h"

namespace tarvel {

TAssignments::TAssignments(TTaskCatalogue& catalogue, TMachine& machine, TStatistics& statistics,
                           std::mt19937& random, TLogger* logger)
    : catalogue_(catalogue), machine_(machine), stats_(statistics), random_(random),
      logger_(logger) {}

TAssignments::~TAssignments() = default;

Status TAssignments::NextTask() {
  Status s = catalogue_.SelectNextTask();
  if (!IsOk(s)) return s;
  return Generate();
}

Status TAssignments::Generate() {
  const int32_t kind = catalogue_.CurrentTaskType;
  Status s;
  switch (kind) {
  case LetterInAnyCoordsID: s = NextLetterInAnyCoordsTask(); break;
  case LetterAtSpecifiedCoordsID: s = NextLetterAtSpecifiedCoordsTask(); break;
  case WordInAnyCoordsID: s = NextWordInAnyCoordsTask(); break;
  case WordAtSpecifiedCoordsID: s = NextWordAtSpecifiedCoordsTask(); break;
  case AddID: s = NextAddTask(); break;
  case SubID: s = NextSubTask(); break;
  case MulID: s = NextMulTask(); break;
  case DivID: s = NextDivTask(); break;
  case Operations2NoSubDivID: s = NextOperations2NoSubDivTask(); break;
  case Operations2SubDivID: s = NextOperations2SubDivTask(); break;
  case Operations2ID: s = NextOperations2Task(); break;
  case Operations3ID: s = NextOperations3Task(); break;
  case Operations4ID: s = NextOperations4Task(); break;
  case Operations5ID: s = NextOperations5Task(); break;
  case Operations6ID: s = NextOperations6Task(); break;
  case Game1ID: s = NextGame1Task(); break;
  case Game2ID: s = NextGame2Task(); break;
  case Game3ID: s = NextGame3Task(); break;
  case NotID: s = NextNotTask(); break;
  case AndID: s = NextAndTask(); break;
  case OrID: s = NextOrTask(); break;
  case EffectID: s = NextEffectTask(); break;
  default: return "NexTask: Неизвестный тип задания " + std::to_string(kind);
  }
  if (IsOk(s)) Log("Задание " + std::to_string(catalogue_.TaskNumber) + " сформировано");
  return s;
}

bool TAssignments::TaskComplete(bool fullSpeed, Status* unknown) {
  if (unknown) *unknown = kOk;
  const int32_t kind = catalogue_.CurrentTaskType;
  if (kind == LetterInAnyCoordsID) return LetterInAnyCoordsTaskComplete();
  if (kind == LetterAtSpecifiedCoordsID) return LetterAtSpecifiedCoordsTaskComplete();
  if (kind == WordInAnyCoordsID) return WordInAnyCoordsTaskComplete();
  if (kind == WordAtSpecifiedCoordsID) return WordAtSpecifiedCoordsTaskComplete();
  if ((kind >= AddID && kind <= LastArithmTaskID) || (kind >= NotID && kind <= OrID))
    return ArithmComplete();
  if (kind == Game1ID) return Game1Complete(fullSpeed);
  if (kind == Game2ID) return Game2Complete(fullSpeed);
  if (kind == Game3ID) return Game3Complete(fullSpeed);
  if (kind == EffectID) return EffectComplete();
  if (unknown) *unknown = "TaskComplete: Неизвестный тип задания " + std::to_string(kind);
  return false;
}

void TAssignments::Log(const std::string& line) {
  if (logger_) logger_->WriteToLog(1, line);
}

void TAssignments::Present() {
  if (presenter_) presenter_->Execute();
}

TTaskView TAssignments::View() const {
  TTaskView v;
  const int32_t kind = catalogue_.CurrentTaskType;
  v.Kind = kind;
  v.Number = catalogue_.TaskNumber;
  v.Width = InitialTaskFormWidth;
  const std::string first = utf8::Substr(TaskChars, 0, 1);
  const std::string coords =
      "в координатах: x=" + std::to_string(TaskX) + ", y=" + std::to_string(TaskY);
  if (kind >= 1 && kind <= 4) {
    v.LetterGrid = true;
    v.Opening = toLetter;
    if (kind <= 2) {
      v.Lines[0] = "Напишите программу, изображающую букву " + first;
    } else {
      v.Lines[0] = "Напишите программу, изображающую слово " + TaskChars;
      const auto letters = static_cast<int32_t>(utf8::Length(TaskChars));
      if (letters > 1) v.Width = InitialTaskFormWidth + (letters - 1) * 361;
    }
    if (kind == 2 || kind == 4) v.Lines[1] = coords;
  } else if ((kind >= AddID && kind <= LastArithmTaskID) || (kind >= NotID && kind <= OrID)) {
    v.Opening = toDescription;
    v.Lines[0] = "Вычислите значение выражения:";
    v.Lines[1] = ArithmExpression ? ArithmExpression->AsString() : "";
    v.Lines[2] = "Можно использовать регистры " + machine_.RegistersNames(8) + ".";
    const auto reg = static_cast<size_t>(TaskResultReg);
    v.Lines[3] =
        "Результат поместите в регистр " +
        (reg < machine_.RegisterDescriptions.size() ? machine_.RegisterDescriptions[reg].Name
                                                    : std::string()) +
        ".";
    if (TaskSubroutinesCount >= 1)
      v.Lines[4] = "Использовать подпрограмм: " + std::to_string(TaskSubroutinesCount);
  } else if (kind == Game1ID) {
    v.Opening = toDescription;
    v.Lines = {"Скопируйте программный код игры", "в окно для программ.",
               "Поставьте скорость работы на максимум.", "Запустите игру и поймайте 10 бабочек.",
               "Затем остановите игру."};
  } else if (kind == Game2ID || kind == Game3ID) {
    v.Opening = toLetter;
    v.LetterGrid = true;
    v.HideMemo = true;
    v.Lines[0] = "Измените программный код так,";
    if (kind == Game2ID) {
      v.Lines[1] = "чтобы главный герой стал буквой " + first;
    } else {
      v.Lines[1] = "чтобы главный герой стал буквой " + first + ",";
      v.Lines[2] = "а бабочка - буквой " + utf8::Substr(TaskChars, 1, 1);
    }
  } else if (kind == EffectID) {
    v.Opening = toEffect;
    v.EffectButton = true;
    v.LetterGrid = true;
    v.Lines[0] = "Напишите программу, изображающую эффект:";
    v.Lines[4] = " "; // the panel then covers the button
  } else {
    v.KnownKind = false;
  }
  return v;
}

void TAssignments::SetSmileToRaster() { TaskCharRasters.assign(1, SmileRaster); }

void TAssignments::BuildEffectFase(int32_t fase) {
  if (TaskCharRasters.empty() || fase < 0 || fase > 7) return;
  if (EffectNum < 0 || EffectNum > LastEffectNum) return;
  const uint8_t mask = EffectMasks[static_cast<size_t>(EffectNum)][static_cast<size_t>(fase)];
  for (auto& row : TaskCharRasters[0]) {
    if (EffectNum == EffectInversion)
      row = static_cast<uint8_t>(~row);
    else if (EffectNum <= EffectZero43211234)
      row &= mask;
    else
      row |= mask;
  }
}

int32_t TAssignments::EffectFasesCount() const {
  if (EffectNum < 0 || EffectNum > LastEffectNum) return 0;
  return EffectFasesNum[static_cast<size_t>(EffectNum)];
}

std::string TAssignments::BinByte(uint8_t b) {
  std::string s(8, '0');
  for (int i = 0; i < 8; ++i)
    if (b & (0x80 >> i)) s[static_cast<size_t>(i)] = '1';
  return s;
}

} // namespace tarvel
