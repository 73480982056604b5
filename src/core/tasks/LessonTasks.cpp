/*
 * Finds the task a pupil meets at a place of the plan by replaying the plan from its first place,
 * using copies of the catalogue and machine and fresh statistics. Every earlier place is generated
 * too, so the letters of the last drawn task reach the next draw. The target place yields its
 * kind, its number in the block, its spec and those letters.
 */
#include "tasks/LessonTasks.h"

#include <random>

#include "machine/Machine.h"
#include "statistics/Statistics.h"
#include "tasks/Assignments.h"
#include "tasks/TaskCatalogue.h"
#include "tasks/TaskSpec.h"

namespace tarvel {

uint32_t LessonPlaceSeed(uint32_t pupilSeed, int32_t place) {
  // splitmix64 over the pair: neighbouring places and pupils get unrelated seeds.
  uint64_t z = (uint64_t(pupilSeed) << 32 | uint32_t(place)) + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return uint32_t(z ^ (z >> 31));
}

Status LessonPlace(const TTaskCatalogue& plan, const TMachine& machine, uint32_t seed,
                   int32_t place, TLessonPlace& out) {
  // A place below 1 is reported as beyond the plan.
  if (place < 1) return AllTasksCompleteMessage;
  TTaskCatalogue catalogue = plan;
  // The counters are reset so the walk starts at the plan's first place, wherever the given plan
  // stood.
  catalogue.CurrentTaskType = 1;
  catalogue.TaskInBlockNumber = 0;
  catalogue.TaskNumber = 0;
  TMachine fresh = machine;
  TStatistics statistics;
  std::mt19937 random;
  TAssignments tasks(catalogue, fresh, statistics, random);
  TDrawnTask previous;
  for (int32_t k = 1; k <= place; ++k) {
    Status s = catalogue.SelectNextTask();
    if (!IsOk(s)) return s;
    // Reseeding before each place keeps a place's draw independent of how many random numbers the
    // earlier places used.
    random.seed(LessonPlaceSeed(seed, k));
    if (k == place) {
      // Only the letters of a drawn task reach the next generation.
      s = tasks.Generate();
      if (!IsOk(s)) return s;
      out.Kind = catalogue.CurrentTaskType;
      out.InBlock = catalogue.TaskInBlockNumber;
      out.Spec = TaskSpecOf(tasks);
      out.Previous = previous;
      return kOk;
    }
    s = tasks.Generate();
    if (!IsOk(s)) return s;
    // Only drawn tasks update Previous, so a task of another kind in between keeps the last letter
    // task's letters.
    if (const auto* drawn = std::get_if<TDrawnTask>(&tasks.State())) previous = *drawn;
  }
  return kOk;
}

} // namespace tarvel
