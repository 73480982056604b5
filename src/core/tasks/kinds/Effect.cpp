// The effect task: generated, shown and judged from the frames the run recorded.
#include "tasks/kinds/Effect.h"

#include "lib/Utf8.h"
#include "tasks/kinds/Drawn.h"

namespace tarvel {
namespace kinds {

namespace {

// The effect in the frames before End: the phases seen in order after the smiley (-1: no
// smiley), and whether the next phase was shown, but before the one it follows.
struct TEffectSeen {
  int32_t Phases = -1;
  bool EarlierShown = false;
};

// How far the recorded frames before End go through the effect in order. The frame that matched
// stays current, so one frame can stand for consecutive identical phases.
TEffectSeen EffectPhasesSeen(TAssignments& a, size_t end) {
  a.SetSmileToRaster();
  const TVideoHistory& history = a.Machine().VideoHistory;
  std::vector<uint8_t> frame;
  int32_t smileX = 0, smileY = 0;
  size_t i = 0;
  for (;; ++i) {
    if (i >= end) return {};
    history.FrameInto(i, frame);
    if (LetterCoords(a, frame, 0, smileX, smileY)) break;
  }
  const size_t smile = i;
  const int32_t phases = a.EffectFasesCount();
  for (int32_t f = 0; f < phases; ++f) {
    a.BuildEffectFase(f);
    for (;; ++i) {
      if (i < end) {
        history.FrameInto(i, frame);
        if (LetterAt(a, frame, 0, smileX, smileY)) break;
        continue;
      }
      // Not after the phase before it; perhaps between the smiley and that one.
      for (size_t k = smile + 1; k < end; ++k) {
        history.FrameInto(k, frame);
        if (LetterAt(a, frame, 0, smileX, smileY)) return {f, true};
      }
      return {f, false};
    }
  }
  return {phases, false};
}

} // namespace

Status GenerateEffect(TAssignments& a) {
  const TTaskCatalogue& plan = a.Catalogue();
  int32_t effect = 0;
  if (plan.TestMode) {
    effect = plan.TaskInBlockNumber == 1 ? EffectSet12344321 : a.RandomInt(LastEffectNum + 1);
  } else {
    if (!a.CurrentTask().Data.empty()) return "Не реализовано";
    effect = a.RandomInt(LastEffectNum + 1);
  }
  std::string line = "Задан эффект " + std::to_string(effect) + ": ";
  for (uint8_t mask : EffectMasks[static_cast<size_t>(effect)])
    line += TAssignments::BinByte(mask) + " ";
  a.Log(line);
  a.SetState(TEffectTask{effect});
  a.Present();
  return kOk;
}

TTaskResult JudgeEffect(TAssignments& a) {
  const size_t count = a.Machine().VideoHistory.Count();
  // The last frame is not judged (the program must still write after the last judged phase);
  // every phase but the last must be seen.
  const TEffectSeen judged = EffectPhasesSeen(a, count == 0 ? 0 : count - 1);
  const int32_t phases = a.EffectFasesCount();
  if (judged.Phases >= phases - 1) {
    a.SetSmileToRaster();
    return Accepted();
  }
  // The reason looks at every frame, the last one too, so that it never names a phase the
  // pupil saw on the screen.
  const TEffectSeen seen = EffectPhasesSeen(a, count);
  a.SetSmileToRaster();
  const std::string next = std::to_string(seen.Phases + 1);
  if (seen.Phases < 0) return Refused("эффект: смайлик на экране не найден");
  if (seen.EarlierShown)
    return Refused("эффект: фаза " + next + " показана раньше фазы " + std::to_string(seen.Phases));
  if (seen.Phases < phases) return Refused("эффект: не показана фаза " + next);
  return Refused("эффект: после фазы " + std::to_string(phases) +
                 " программа больше ничего не выводит на экран");
}

void EffectLines(const TAssignments&, TTaskView& v) {
  v.Lines[0] = "Напишите программу, изображающую эффект:";
  v.Lines[4] = " "; // the panel then covers the button
}

Status ParseEffectSpec(const TSpecText& t, TTaskSpec& spec) {
  TEffectTask task;
  if (!SpecNumber(utf8::Trim(t.Rest), task.Effect) || task.Effect < 0 ||
      task.Effect > LastEffectNum)
    return InSpec("Номер эффекта должен быть от 0 до " + std::to_string(LastEffectNum), t);
  spec.State = task;
  return kOk;
}

std::string PrintEffectSpec(const TAssignments& a) { return std::to_string(a.Effect().Effect); }

} // namespace kinds
} // namespace tarvel
