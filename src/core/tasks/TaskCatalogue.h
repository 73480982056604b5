#pragma once
// The assignment plan: the task kinds, how many of each the pupil gets, per-computer data,
// the word dictionaries, the coordinate ranges and the rule that picks the next kind.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lib/Status.h"
#include "tasks/TaskKind.h"

namespace tarvel {

// The numbers of the kinds the code names, their places in the kind table (TaskKinds.h checks
// them); a new kind needs none.
constexpr int32_t LetterInAnyCoordsID = 1;
constexpr int32_t LetterAtSpecifiedCoordsID = 2;
constexpr int32_t WordInAnyCoordsID = 3;
constexpr int32_t WordAtSpecifiedCoordsID = 4;
constexpr int32_t AddID = 5;
constexpr int32_t SubID = 6;
constexpr int32_t MulID = 7;
constexpr int32_t DivID = 8;
constexpr int32_t Operations2NoSubDivID = 9;
constexpr int32_t Operations2SubDivID = 10;
constexpr int32_t Operations2ID = 11;
constexpr int32_t Operations3ID = 12;
constexpr int32_t Operations4ID = 13;
constexpr int32_t Operations5ID = 14;
constexpr int32_t Operations6ID = 15;
constexpr int32_t Game1ID = 16;
constexpr int32_t Game2ID = 17;
constexpr int32_t Game3ID = 18;
constexpr int32_t NotID = 19;
constexpr int32_t AndID = 20;
constexpr int32_t OrID = 21;
constexpr int32_t EffectID = 22;

inline const std::string AllTasksCompleteMessage = "Все задания выполнены!";

using TTaskStrings = std::vector<std::string>;

struct TTask {
  int32_t Num = 0;
  std::string IniName;
  std::string Data;
  TTaskStrings Strings;
};

class TTaskCatalogue {
public:
  TTaskCatalogue(); // the initial table of every kind in kTaskKinds
  // A plan over other rows (Kinds[i] is kind i + 1).
  explicit TTaskCatalogue(std::span<const TTaskKind> kinds);

  // The row of a kind, or null for a number that is no kind (0, or the one after the last).
  const TTaskKind* Kind(int32_t taskId) const;
  int32_t LastKind() const { return static_cast<int32_t>(Kinds.size()); }

  Status ParseTaskData(int32_t taskId, const std::string& data);
  // ShownName: the name for messages, as the settings give it (FileName when empty).
  Status ReadWordsFile(int32_t taskId, const std::string& fileName,
                       const std::string& shownName = "");
  // The first steps of NextTask: advances CurrentTaskType / TaskInBlockNumber / TaskNumber.
  // "Ok" when a task of kind CurrentTaskType is to be generated, else AllTasksCompleteMessage.
  Status SelectNextTask();
  // Recomputed when the monitor width is read.
  void DeriveFromMonitorWidth(int32_t monitorWidth);

  std::span<const TTaskKind> Kinds;
  std::vector<TTask> Tasks; // indexed by kind; index 0 unused
  std::string ClientIP = "127.0.0.1";
  int32_t CurrentTaskType = 1;
  int32_t TaskInBlockNumber = 0;
  int32_t TaskNumber = 0;
  int32_t LetterTaskXMin = 0, LetterTaskXMax = 9, LetterTaskYMin = 0, LetterTaskYMax = 1;
  int32_t WordTaskXMin = 0, WordTaskXMax = 7, WordTaskYMin = 0, WordTaskYMax = 1;
  std::string WordsFileName = "words.dat";
  std::string Game1ProgramFileName;
  bool TestMode = false;
  // Some task value or dictionary line read so far was bound to a computer's address
  // ("10.0.0.5:…"): only then does the client address matter.
  bool AddressBindingsUsed = false;
};

// The "Tasks" section, row by row in kind order: each kind's value, then what the row reads
// after it.
Status ReadTaskKinds(ITaskSettings& settings, TTaskCatalogue& catalogue);

} // namespace tarvel
