// The game tasks: copy the game, change its hero, change hero and butterfly.
#include "tasks/kinds/Games.h"

#include "lib/FileRead.h"
#include "lib/ProgramFile.h"
#include "lib/Utf8.h"
#include "tasks/kinds/Drawn.h"

namespace tarvel {
namespace kinds {

Status ReadGame1Program(ITaskSettings& settings, TTaskCatalogue& tasks, int32_t) {
  tasks.Game1ProgramFileName = settings.ReadString("Game1Program", tasks.Game1ProgramFileName);
  // The game program ships beside the executable like the dictionaries.
  if (!tasks.Game1ProgramFileName.empty())
    tasks.Game1ProgramFileName = settings.FindDataFile(tasks.Game1ProgramFileName);
  return kOk;
}

// The game's program is read only when its task comes; a lesson that could not give it is
// refused at once (a device or a pipe is refused unread).
Status CheckGame1Program(const TTaskCatalogue& plan, int32_t, const TMonitorSize&) {
  const std::string& program = plan.Game1ProgramFileName;
  if (program.empty())
    return "Урок не принят: не задан файл программы игры (Game1Program в разделе Tasks)";
  const TFileRead probe = ProbeFile(program, MaxProgramFileBytes);
  if (!probe.Ok())
    return "Урок не принят: не удается прочитать программу игры из файла " + program + " - " +
           FileReadReason(probe, MaxProgramFileBytes);
  return kOk;
}

Status GenerateGame1(TAssignments& a) {
  if (!a.CurrentTask().Data.empty()) return "Не реализовано";
  const std::string& fileName = a.Catalogue().Game1ProgramFileName;
  if (fileName.empty()) return "Не задан файл программы игры (Game1Program в разделе Tasks)";
  // Read as a program file is, so a pipe cannot hold the window and the reason is Russian.
  std::string bytes, program;
  const TFileRead read = ReadWholeFile(fileName, MaxProgramFileBytes, bytes);
  if (!read.Ok())
    return "Не удается прочитать программу игры из файла " + fileName + " - " +
           FileReadReason(read, MaxProgramFileBytes);
  if (Status s = DecodeProgramText(bytes, fileName, program); !IsOk(s)) return s;
  std::vector<std::string> lines;
  for (size_t pos = 0, eol = 0; !program.empty() && eol != std::string::npos; pos = eol + 1) {
    eol = program.find('\n', pos);
    lines.push_back(program.substr(pos, eol == std::string::npos ? eol : eol - pos));
  }
  if (a.Presenter()) a.Presenter()->ShowGameProgram(lines);
  a.SetState(TGameTask{});
  a.Log("Задана игра 1");
  a.Present();
  return kOk;
}

Status GenerateGame2(TAssignments& a) {
  if (!a.CurrentTask().Data.empty()) return "Не реализовано";
  TDrawnTask hero;
  Status s = DrawLetter(a, a.PreviousLetters(), hero.Letters);
  if (!IsOk(s) || !IsOk(s = a.SetState(hero))) return s;
  a.Log("Задана игра 2");
  a.Present();
  return kOk;
}

Status GenerateGame3(TAssignments& a) {
  if (!a.CurrentTask().Data.empty()) return "Не реализовано";
  const std::string previous = a.PreviousLetters();
  const std::string hero = utf8::Substr(previous, 0, 1);
  // The hero stays the previous task's letter. With no earlier letter (game 3 alone in the plan,
  // or a task handed out on its own) the hero is drawn too, instead of an empty all-zero pattern
  // that any blank screen would match.
  for (int attempt = 0; attempt < 100; ++attempt) {
    TDrawnTask task{hero};
    Status s = hero.empty() ? DrawLetter(a, previous, task.Letters) : kOk;
    if (!IsOk(s)) return s;
    s = DrawLetter(a, previous + task.Letters, task.Letters);
    if (!IsOk(s)) return s;
    if (utf8::Substr(task.Letters, 1, 1) != utf8::Substr(task.Letters, 0, 1)) {
      if (!IsOk(s = a.SetState(task))) return s;
      a.Log("Задана игра 3");
      a.Present();
      return kOk;
    }
  }
  return "Не удается выбрать буквы героя и бабочки";
}

TTaskResult JudgeGame1(TAssignments& a) {
  const TMemory& memory = a.Machine().TheMemory;
  const auto address = static_cast<size_t>(GameCatchesAddress);
  if (address >= memory.size())
    return Refused("в памяти нет ячейки " + std::to_string(GameCatchesAddress) +
                   ", где игра считает бабочек");
  const int32_t caught = memory[address];
  if (caught >= GameCatchesNeeded) return Accepted();
  return Refused("поймано бабочек: " + std::to_string(caught) + ", а нужно " +
                 std::to_string(GameCatchesNeeded));
}

TTaskResult JudgeGame2(TAssignments& a) {
  int32_t x = 0, y = 0;
  if (LetterCoords(a, a.Machine().TheMemory, 0, x, y)) return Accepted();
  return Refused("герой — буква " + utf8::Substr(a.Drawn().Letters, 0, 1) +
                 " — на экране не найден");
}

TTaskResult JudgeGame3(TAssignments& a) {
  const TTaskResult hero = JudgeGame2(a);
  if (!hero.Passed) return hero;
  int32_t x = 0, y = 0;
  if (LetterCoords(a, a.Machine().TheMemory, 1, x, y)) return Accepted();
  return Refused("бабочка — буква " + utf8::Substr(a.Drawn().Letters, 1, 1) +
                 " — на экране не найдена");
}

void Game1Lines(const TAssignments&, TTaskView& v) {
  v.Lines = {"Скопируйте программный код игры", "в окно для программ.",
             "Поставьте скорость работы на максимум.", "Запустите игру и поймайте 10 бабочек.",
             "Затем остановите игру."};
}

void Game2Lines(const TAssignments& a, TTaskView& v) {
  v.Lines[0] = "Измените программный код так,";
  v.Lines[1] = "чтобы главный герой стал буквой " + utf8::Substr(a.Drawn().Letters, 0, 1);
}

void Game3Lines(const TAssignments& a, TTaskView& v) {
  v.Lines[0] = "Измените программный код так,";
  v.Lines[1] = "чтобы главный герой стал буквой " + utf8::Substr(a.Drawn().Letters, 0, 1) + ",";
  v.Lines[2] = "а бабочка - буквой " + utf8::Substr(a.Drawn().Letters, 1, 1);
}

Status ParseGame1Spec(const TSpecText&, TTaskSpec& spec) {
  spec.State = TGameTask{};
  return kOk;
}

Status ParseGame2Spec(const TSpecText& t, TTaskSpec& spec) {
  return InSpec(ParseDrawnSpec(t.Rest, 1, t, false, spec), t);
}

Status ParseGame3Spec(const TSpecText& t, TTaskSpec& spec) {
  Status s = ParseDrawnSpec(t.Parts[0] + t.Parts[1], 2, t, false, spec);
  if (IsOk(s) && t.Parts[0] == t.Parts[1]) s = "Герой и бабочка должны быть разными буквами";
  return InSpec(s, t);
}

std::string PrintGame1Spec(const TAssignments&) { return ""; }
std::string PrintGame2Spec(const TAssignments& a) { return utf8::Substr(a.Drawn().Letters, 0, 1); }
std::string PrintGame3Spec(const TAssignments& a) {
  return utf8::Substr(a.Drawn().Letters, 0, 1) + "," + utf8::Substr(a.Drawn().Letters, 1, 1);
}

} // namespace kinds
} // namespace tarvel
