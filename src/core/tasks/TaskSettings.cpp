// The "Tasks" section, read row by row from the kind table.
#include "tasks/TaskKinds.h"

namespace tarvel {

namespace {

void ReadInteger(ITaskSettings& settings, const char* key, int32_t& value) {
  value = settings.ReadInteger(key, value);
}

// The dictionary name is remembered: the next dictionary key defaults to it.
Status ReadDictionary(ITaskSettings& settings, TTaskCatalogue& tasks, const char* key,
                      int32_t taskId) {
  tasks.WordsFileName = settings.ReadString(key, tasks.WordsFileName);
  if (tasks.WordsFileName.empty()) return kOk;
  return tasks.ReadWordsFile(taskId, settings.FindDataFile(tasks.WordsFileName),
                             tasks.WordsFileName);
}

} // namespace

Status ReadLetterCells(ITaskSettings& settings, TTaskCatalogue& tasks) {
  ReadInteger(settings, "LetterTaskXMin", tasks.LetterTaskXMin);
  ReadInteger(settings, "LetterTaskXMax", tasks.LetterTaskXMax);
  ReadInteger(settings, "LetterTaskYMin", tasks.LetterTaskYMin);
  ReadInteger(settings, "LetterTaskYMax", tasks.LetterTaskYMax);
  return kOk;
}

Status ReadWordInAnyCoordsDictionary(ITaskSettings& settings, TTaskCatalogue& tasks) {
  return ReadDictionary(settings, tasks, "WordInAnyCoordsFile", WordInAnyCoordsID);
}

Status ReadWordCellsAndDictionary(ITaskSettings& settings, TTaskCatalogue& tasks) {
  ReadInteger(settings, "WordTaskXMin", tasks.WordTaskXMin);
  ReadInteger(settings, "WordTaskXMax", tasks.WordTaskXMax);
  ReadInteger(settings, "WordTaskYMin", tasks.WordTaskYMin);
  ReadInteger(settings, "WordTaskYMax", tasks.WordTaskYMax);
  return ReadDictionary(settings, tasks, "WordAtSpecifiedCoordsFile", WordAtSpecifiedCoordsID);
}

Status ReadGame1Program(ITaskSettings& settings, TTaskCatalogue& tasks) {
  tasks.Game1ProgramFileName = settings.ReadString("Game1Program", tasks.Game1ProgramFileName);
  // The game program ships beside the executable like the dictionaries.
  if (!tasks.Game1ProgramFileName.empty())
    tasks.Game1ProgramFileName = settings.FindDataFile(tasks.Game1ProgramFileName);
  return kOk;
}

Status ReadTaskKinds(ITaskSettings& settings, TTaskCatalogue& tasks) {
  for (const TTaskKind& kind : tasks.Kinds) {
    const auto id = static_cast<size_t>(kind.Id);
    Status s = tasks.ParseTaskData(
        kind.Id, settings.ReadString(kind.SettingsKey, std::to_string(tasks.Tasks[id].Num)));
    if (!IsOk(s)) return s;
    if (kind.ReadSettingsAfter && !IsOk(s = kind.ReadSettingsAfter(settings, tasks))) return s;
  }
  return kOk;
}

} // namespace tarvel
