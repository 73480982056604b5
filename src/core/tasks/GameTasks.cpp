// The game tasks (copy the game, change its hero, change hero and butterfly) and the effect.
#include "lib/FileRead.h"
#include "lib/ProgramFile.h"
#include "lib/Utf8.h"
#include "tasks/Assignments.h"

namespace tarvel {

Status TAssignments::NextGame1Task() {
  if (!catalogue_.Tasks[Game1ID].Data.empty()) return "Не реализовано";
  const std::string& fileName = catalogue_.Game1ProgramFileName;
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
  if (presenter_) presenter_->ShowGameProgram(lines);
  SetState(TGameTask{});
  Log("Задана игра 1");
  Present();
  return kOk;
}

Status TAssignments::NextGame2Task() {
  if (!catalogue_.Tasks[Game2ID].Data.empty()) return "Не реализовано";
  TDrawnTask hero;
  Status s = DrawLetter(PreviousLetters(), hero.Letters);
  if (!IsOk(s) || !IsOk(s = SetState(hero))) return s;
  Log("Задана игра 2");
  Present();
  return kOk;
}

Status TAssignments::NextGame3Task() {
  if (!catalogue_.Tasks[Game3ID].Data.empty()) return "Не реализовано";
  const std::string previous = PreviousLetters();
  const std::string hero = utf8::Substr(previous, 0, 1);
  // The hero stays the previous task's letter. With no earlier letter (game 3 alone in the plan,
  // or a task handed out on its own) the hero is drawn too, instead of an empty all-zero pattern
  // that any blank screen would match.
  for (int attempt = 0; attempt < 100; ++attempt) {
    TDrawnTask task{hero};
    Status s = hero.empty() ? DrawLetter(previous, task.Letters) : kOk;
    if (!IsOk(s)) return s;
    s = DrawLetter(previous + task.Letters, task.Letters);
    if (!IsOk(s)) return s;
    if (utf8::Substr(task.Letters, 1, 1) != utf8::Substr(task.Letters, 0, 1)) {
      if (!IsOk(s = SetState(task))) return s;
      Log("Задана игра 3");
      Present();
      return kOk;
    }
  }
  return "Не удается выбрать буквы героя и бабочки";
}

Status TAssignments::NextEffectTask() {
  int32_t effect = 0;
  if (catalogue_.TestMode) {
    effect = catalogue_.TaskInBlockNumber == 1 ? EffectSet12344321 : RandomInt(LastEffectNum + 1);
  } else {
    if (!catalogue_.Tasks[EffectID].Data.empty()) return "Не реализовано";
    effect = RandomInt(LastEffectNum + 1);
  }
  std::string line = "Задан эффект " + std::to_string(effect) + ": ";
  for (uint8_t mask : EffectMasks[static_cast<size_t>(effect)]) line += BinByte(mask) + " ";
  Log(line);
  SetState(TEffectTask{effect});
  Present();
  return kOk;
}

TTaskResult TAssignments::Game1Complete() {
  const auto address = static_cast<size_t>(GameCatchesAddress);
  if (address >= machine_.TheMemory.size())
    return Refused("в памяти нет ячейки " + std::to_string(GameCatchesAddress) +
                   ", где игра считает бабочек");
  const int32_t caught = machine_.TheMemory[address];
  if (caught >= GameCatchesNeeded) return Accepted();
  return Refused("поймано бабочек: " + std::to_string(caught) + ", а нужно " +
                 std::to_string(GameCatchesNeeded));
}

TTaskResult TAssignments::Game2Complete() {
  int32_t x = 0, y = 0;
  if (LetterCoords(machine_.TheMemory, 0, x, y)) return Accepted();
  return Refused("герой — буква " + utf8::Substr(Drawn().Letters, 0, 1) + " — на экране не найден");
}

TTaskResult TAssignments::Game3Complete() {
  const TTaskResult hero = Game2Complete();
  if (!hero.Passed) return hero;
  int32_t x = 0, y = 0;
  if (LetterCoords(machine_.TheMemory, 1, x, y)) return Accepted();
  return Refused("бабочка — буква " + utf8::Substr(Drawn().Letters, 1, 1) +
                 " — на экране не найдена");
}

TTaskResult TAssignments::EffectComplete() {
  SetSmileToRaster();
  const TVideoHistory& history = machine_.VideoHistory;
  const size_t count = history.Count();
  const TTaskResult noSmile = Refused("эффект: смайлик на экране не найден");
  if (count < 2) return noSmile;
  const size_t last = count - 1; // the last frame is not examined
  std::vector<uint8_t> frame;
  int32_t smileX = 0, smileY = 0;
  size_t i = 0;
  for (;; ++i) {
    if (i >= last) return noSmile;
    history.FrameInto(i, frame);
    if (LetterCoords(frame, 0, smileX, smileY)) break;
  }
  for (int32_t f = 0; f <= EffectFasesCount() - 2; ++f) {
    BuildEffectFase(f);
    for (;; ++i) {
      if (i >= last) return Refused("эффект: не показана фаза " + std::to_string(f + 1));
      history.FrameInto(i, frame);
      if (LetterAt(frame, 0, smileX, smileY)) break;
    }
  }
  return Accepted();
}

} // namespace tarvel
