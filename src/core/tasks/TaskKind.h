#pragma once
// The shape of one task kind's row. The rows themselves are in TaskKinds.h; this header only
// says what a row holds, so the catalogue can carry a table without knowing the assignments.
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "lib/Status.h"

namespace tarvel {

class TAssignments;
class TTaskCatalogue;
struct TTaskSpec;
struct TTaskView;

// The verdict on a finished run. Judged is false when there was no task to judge (all done).
struct TTaskResult {
  bool Passed = false;
  std::string Reason; // why the task is not met, in the pupil's words; empty when passed
  bool Judged = true;
};

// The line a refusal is shown with: "Задание не выполнено: " and the reason.
inline std::string NotMetText(const std::string& reason) {
  return "Задание не выполнено: " + reason;
}

inline TTaskResult Accepted() { return {true, ""}; }
inline TTaskResult Refused(std::string reason) { return {false, std::move(reason)}; }

// A count as a reason says it: "1 раз", "2 раза", "5 раз", "12 раз", "22 раза".
inline std::string Times(int64_t n) {
  const int64_t tens = n % 100, ones = n % 10;
  const bool few = ones >= 2 && ones <= 4 && (tens < 12 || tens > 14);
  return std::to_string(n) + (few ? " раза" : " раз");
}

// How the task window opens a task just generated.
enum TTaskOpening { toLetter, toDescription, toEffect, toUnknown };

// The "Tasks" section as a row reads it; start-up supplies the file and the data file lookup.
class ITaskSettings {
public:
  virtual ~ITaskSettings() = default;
  virtual std::string ReadString(const std::string& key, const std::string& byDefault) = 0;
  virtual int32_t ReadInteger(const std::string& key, int32_t byDefault) = 0;
  // Where a data file named in the settings (a dictionary, the game program) is read from.
  virtual std::string FindDataFile(const std::string& name) const = 0;
};

// A --task SPEC split at its first ":" and, after it, at every ",".
struct TSpecText {
  std::string Whole; // the whole spec, for messages
  std::string Rest;  // everything after the ":"
  bool HasRest = false;
  std::vector<std::string> Parts; // Rest split at "," and trimmed
};

struct TTaskPresentation {
  void (*Lines)(const TAssignments& assignments, TTaskView& view);
  TTaskOpening Opening = toUnknown;
  bool LetterGrid = false;
  bool EffectButton = false; // also: the grid starts from the smiley
  bool HideMemo = false;
};

// Which parsed expressions stand for this kind: operation count and the operations allowed
// (bit 1 << Op...). A row with MaxOps < MinOps takes no expression.
struct TExpressionShape {
  int32_t MinOps;
  int32_t MaxOps;
  uint32_t OpsMask;
};
inline constexpr TExpressionShape kNoExpression{1, 0, 0};

// The monitor of the pupils' machines, as a lesson's [VirtualHardware] gives it.
struct TMonitorSize {
  int32_t Width = 80;
  int32_t Height = 72;
};

// A setting a kind reads after its count (ReadSettingsAfter), as the teacher's lesson editor
// labels its field.
struct TKindSetting {
  const char* Key;
  const char* Before;                // the label before the field, in Russian
  const char* DefaultFrom = nullptr; // a key whose value is this one's default when it is set
};

// A row is written with designated initializers. The members without a default are required:
// a row that leaves one out holds a null there, and RowComplete (checked over the table at
// compile time) refuses it.
struct TTaskKind {
  int32_t Id = 0;          // its position in the table, given by the table
  const char* IniName;     // shown in messages about its task value
  const char* SettingsKey; // the key read in section "Tasks"
  const char* Title;       // the kind as a teacher reads it in tables and file names
  int32_t InitialNum = 0;
  // Settings read right after the kind's own value (ranges, dictionaries, programs); Kind is
  // this row's number.
  Status (*ReadSettingsAfter)(ITaskSettings& settings, TTaskCatalogue& catalogue,
                              int32_t kind) = nullptr;
  std::span<const TKindSetting> Settings = {}; // every key ReadSettingsAfter reads, labelled
  // Refuses a lesson whose settings of this kind no pupil could meet ("Урок не принят: …"); the
  // teacher's server asks only when the plan gives the kind.
  Status (*CheckLesson)(const TTaskCatalogue& plan, int32_t kind,
                        const TMonitorSize& monitor) = nullptr;
  // The kind's lines of the [Tasks] section of the sample settings the program ships with: its
  // key with the count the sample plan gives, then its own settings, commented out.
  const char* Sample;
  // Leaves the task in the assignments (SetState) and presents it.
  Status (*Generate)(TAssignments& assignments);
  TTaskResult (*Judge)(TAssignments& assignments);
  bool FullSpeedOnly = false; // a run below full speed is not accepted
  bool RecordsVideoHistory = false;
  TTaskPresentation Presentation;
  // The --task form: its head, the parts after ":" (-1 no ":", 0 any text, N that many), and
  // how it is read and printed.
  const char* SpecHead;
  const char* SpecForm; // as the runner's help, its manual page and the README show it
  int32_t SpecParts = 0;
  Status (*ParseSpec)(const TSpecText& text, TTaskSpec& spec);
  std::string (*PrintSpec)(const TAssignments& assignments);
  TExpressionShape Expression = kNoExpression;
};

constexpr bool HasText(const char* s) { return s != nullptr && *s != '\0'; }

// Every required member is there: the plan, the window, the judgement and the --task form can
// all rely on the row.
constexpr bool RowComplete(const TTaskKind& k) {
  return k.Id > 0 && HasText(k.IniName) && HasText(k.SettingsKey) && HasText(k.Title) &&
         HasText(k.Sample) && k.Generate != nullptr && k.Judge != nullptr &&
         k.Presentation.Lines != nullptr && k.Presentation.Opening != toUnknown &&
         HasText(k.SpecHead) && HasText(k.SpecForm) && k.ParseSpec != nullptr &&
         k.PrintSpec != nullptr;
}

} // namespace tarvel
