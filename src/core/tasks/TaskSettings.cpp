// The "Tasks" section, read row by row from the kind table.
#include "tasks/TaskKinds.h"

namespace tarvel {

Status ReadTaskKinds(ITaskSettings& settings, TTaskCatalogue& tasks) {
  for (const TTaskKind& kind : tasks.Kinds) {
    const auto id = static_cast<size_t>(kind.Id);
    Status s = tasks.ParseTaskData(
        kind.Id, settings.ReadString(kind.SettingsKey, std::to_string(tasks.Tasks[id].Num)));
    if (!IsOk(s)) return s;
    if (kind.ReadSettingsAfter && !IsOk(s = kind.ReadSettingsAfter(settings, tasks, kind.Id)))
      return s;
  }
  return kOk;
}

} // namespace tarvel
