/*
 * Runs a class lesson plan through the task machinery without a pupil, collecting each task's
 * text, letter rasters, --task form and answer, so the teacher can see what a seed yields. A fresh
 * machine, catalogue, statistics and seeded generator are built for every call, so the same plan
 * and seed give the same tasks.
 */
#include "LessonPreview.h"

#include <new>
#include <random>
#include <stdexcept>

#include "Lesson.h"
#include "machine/Machine.h"
#include "statistics/Statistics.h"
#include "tasks/TaskCatalogue.h"
#include "tasks/TaskSpec.h"

namespace tarvel {

Status PreviewLesson(const std::string& path,
                     const std::function<std::string(const std::string&)>& findDataFile,
                     const std::string& fontPath, uint32_t seed, TLessonPreview& preview) {
  // The result is reset first, so a failure leaves only what was collected before it.
  preview = {};
  try {
    TMachine machine;
    if (!fontPath.empty()) machine.LoadFont(fontPath); // without it the grid is left out
    TTaskCatalogue catalogue;
    catalogue.DeriveFromMonitorWidth(machine.MonitorWidth);
    Status s = ReadClassLessonPlan(path, findDataFile, catalogue);
    if (!IsOk(s)) return s;
    TStatistics statistics;
    std::mt19937 random(seed);
    TAssignments tasks(catalogue, machine, statistics, random);
    while (true) {
      if (preview.Tasks.size() >= MaxPreviewTasks) {
        // At the limit Cut tells whether the plan would still have given another task.
        preview.Cut = IsOk(catalogue.SelectNextTask());
        break;
      }
      s = tasks.NextTask();
      // The end-of-plan message is the normal way out; any other non-ok status is kept in Stopped.
      if (s == AllTasksCompleteMessage) break;
      if (!IsOk(s)) {
        preview.Stopped = s;
        break;
      }
      const TTaskView view = tasks.View();
      TPreviewTask t;
      t.Number = view.Number;
      t.Kind = view.Kind;
      for (const std::string& line : view.Lines)
        if (line.find_first_not_of(' ') != std::string::npos) t.Lines.push_back(line);
      if (view.LetterGrid) t.Letters = tasks.TaskCharRasters;
      t.Spec = TaskSpecOf(tasks);
      t.HasAnswer = TaskAnswer(tasks, t.Answer);
      preview.Tasks.push_back(std::move(t));
    }
    return kOk;
  } catch (const std::bad_alloc&) {
    return "Урок не показан: не хватает памяти";
  } catch (const std::exception& e) {
    return std::string("Урок не показан: ") + e.what();
  }
}

} // namespace tarvel
