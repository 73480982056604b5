#pragma once
// The task a pupil is given at a place of a published lesson's plan. The teacher's server and the
// workbench both make it from the seed the server gave the pupil for the lesson: each place has a
// seed of its own, so task N is the same on both sides whatever happened before it (a restart, a
// task resumed), and the server knows every pupil's task at every place.
#include <cstdint>
#include <string>

#include "lib/Status.h"
#include "tasks/TaskState.h"

namespace tarvel {

class TMachine;
class TTaskCatalogue;

// The seed the generator is given for Place.
uint32_t LessonPlaceSeed(uint32_t pupilSeed, int32_t place);

struct TLessonPlace {
  int32_t Kind = 0;
  int32_t InBlock = 0;
  std::string Spec;
  // The letters the generator avoids at this place (those of the last letter task before it).
  TDrawnTask Previous;
};

// Task Place (1 …) of Plan for the pupil's Seed, generated in the plan's order on a copy of
// Machine; AllTasksCompleteMessage beyond the plan, or the generator's refusal.
Status LessonPlace(const TTaskCatalogue& plan, const TMachine& machine, uint32_t seed,
                   int32_t place, TLessonPlace& out);

} // namespace tarvel
