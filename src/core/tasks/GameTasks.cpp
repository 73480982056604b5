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

// How far the recorded frames before End go through the effect in order. The frame that matched
// stays current, so one frame can stand for consecutive identical phases.
TAssignments::TEffectSeen TAssignments::EffectPhasesSeen(size_t end) {
  SetSmileToRaster();
  const TVideoHistory& history = machine_.VideoHistory;
  std::vector<uint8_t> frame;
  int32_t smileX = 0, smileY = 0;
  size_t i = 0;
  for (;; ++i) {
    if (i >= end) return {};
    history.FrameInto(i, frame);
    if (LetterCoords(frame, 0, smileX, smileY)) break;
  }
  const size_t smile = i;
  const int32_t phases = EffectFasesCount();
  for (int32_t f = 0; f < phases; ++f) {
    BuildEffectFase(f);
    for (;; ++i) {
      if (i < end) {
        history.FrameInto(i, frame);
        if (LetterAt(frame, 0, smileX, smileY)) break;
        continue;
      }
      // Not after the phase before it; perhaps between the smiley and that one.
      for (size_t k = smile + 1; k < end; ++k) {
        history.FrameInto(k, frame);
        if (LetterAt(frame, 0, smileX, smileY)) return {f, true};
      }
      return {f, false};
    }
  }
  return {phases, false};
}

TTaskResult TAssignments::EffectComplete() {
  const size_t count = machine_.VideoHistory.Count();
  // The last frame is not judged (the program must still write after the last judged phase);
  // every phase but the last must be seen.
  const TEffectSeen judged = EffectPhasesSeen(count == 0 ? 0 : count - 1);
  const int32_t phases = EffectFasesCount();
  if (judged.Phases >= phases - 1) {
    SetSmileToRaster();
    return Accepted();
  }
  // The reason looks at every frame, the last one too, so that it never names a phase the
  // pupil saw on the screen.
  const TEffectSeen seen = EffectPhasesSeen(count);
  SetSmileToRaster();
  const std::string next = std::to_string(seen.Phases + 1);
  if (seen.Phases < 0) return Refused("эффект: смайлик на экране не найден");
  if (seen.EarlierShown)
    return Refused("эффект: фаза " + next + " показана раньше фазы " + std::to_string(seen.Phases));
  if (seen.Phases < phases) return Refused("эффект: не показана фаза " + next);
  return Refused("эффект: после фазы " + std::to_string(phases) +
                 " программа больше ничего не выводит на экран");
}

} // namespace tarvel
