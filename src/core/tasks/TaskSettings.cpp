// The "Tasks" section in its fixed order.
#include "tasks/TaskSettings.h"

#include "lib/MemIni.h"
#include "tasks/TaskCatalogue.h"

namespace tarvel {

Status ReadTaskSettings(TMemIni& ini, TTaskCatalogue& tasks,
                        const std::function<std::string(const std::string&)>& resolvePath) {
  const std::string section = "Tasks";
  tasks.TestMode = ini.ReadBool("Interface", "TestMode", tasks.TestMode);
  auto task = [&](int32_t id) {
    const std::string value = ini.ReadString(section, TaskSettingsKey(id),
                                             std::to_string(tasks.Tasks[static_cast<size_t>(id)].Num));
    return tasks.ParseTaskData(id, value);
  };
  auto tasksFromTo = [&](int32_t first, int32_t last) {
    for (int32_t id = first; id <= last; ++id) {
      Status s = task(id);
      if (!IsOk(s)) return s;
    }
    return Status(kOk);
  };
  auto words = [&](const char* key, int32_t id) {
    tasks.WordsFileName = ini.ReadString(section, key, tasks.WordsFileName);
    if (tasks.WordsFileName.empty()) return Status(kOk);
    return tasks.ReadWordsFile(id, resolvePath(tasks.WordsFileName));
  };
  auto integer = [&](const char* key, int32_t& value) { value = ini.ReadInteger(section, key, value); };

  Status s = tasksFromTo(LetterInAnyCoordsID, LetterAtSpecifiedCoordsID);
  if (!IsOk(s)) return s;
  integer("LetterTaskXMin", tasks.LetterTaskXMin);
  integer("LetterTaskXMax", tasks.LetterTaskXMax);
  integer("LetterTaskYMin", tasks.LetterTaskYMin);
  integer("LetterTaskYMax", tasks.LetterTaskYMax);
  if (!IsOk(s = task(WordInAnyCoordsID))) return s;
  if (!IsOk(s = words("WordInAnyCoordsFile", WordInAnyCoordsID))) return s;
  if (!IsOk(s = task(WordAtSpecifiedCoordsID))) return s;
  integer("WordTaskXMin", tasks.WordTaskXMin);
  integer("WordTaskXMax", tasks.WordTaskXMax);
  integer("WordTaskYMin", tasks.WordTaskYMin);
  integer("WordTaskYMax", tasks.WordTaskYMax);
  if (!IsOk(s = words("WordAtSpecifiedCoordsFile", WordAtSpecifiedCoordsID))) return s;
  if (!IsOk(s = tasksFromTo(AddID, Game1ID))) return s;
  tasks.Game1ProgramFileName = ini.ReadString(section, "Game1Program", tasks.Game1ProgramFileName);
  return tasksFromTo(Game2ID, EffectID);
}

} // namespace tarvel
