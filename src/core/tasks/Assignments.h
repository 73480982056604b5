#pragma once
// The current assignment: generation of every kind, what the task window shows of it, and the
// judgement of a finished run. No Qt here: the runner and the tests use exactly what the window
// uses. The window (or the runner) is reached only through ITaskPresenter.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "lib/Status.h"
#include "machine/Machine.h"
#include "tasks/ArithmNode.h"
#include "tasks/TaskCatalogue.h"
#include "tasks/TaskState.h"

namespace tarvel {

class TStatistics;
class TLogger;

// The 32 capitals a letter task draws from (no Ё); position P's pattern is font character P + 191.
inline const std::string Alphabet = "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ";

// Effects of the effect task, the phases of each and the mask of every phase.
constexpr int32_t EffectInversion = 0;
constexpr int32_t EffectZero12345678 = 1;
constexpr int32_t EffectZero87654321 = 2;
constexpr int32_t EffectZero12344321 = 3;
constexpr int32_t EffectZero43211234 = 4;
constexpr int32_t EffectSet12345678 = 5;
constexpr int32_t EffectSet87654321 = 6;
constexpr int32_t EffectSet12344321 = 7;
constexpr int32_t EffectSet43211234 = 8;
constexpr int32_t LastEffectNum = 8;
inline constexpr std::array<int32_t, LastEffectNum + 1> EffectFasesNum = {2, 8, 8, 4, 4,
                                                                          8, 8, 4, 4};
inline constexpr std::array<std::array<uint8_t, 8>, LastEffectNum + 1> EffectMasks = {{
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01, 0x00},
    {0xFE, 0xFC, 0xF8, 0xF0, 0xE0, 0xC0, 0x80, 0x00},
    {0x7E, 0x3C, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0xE7, 0xC3, 0x81, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF},
    {0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F, 0xFF},
    {0x81, 0xC3, 0xE7, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    {0x18, 0x3C, 0x7E, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
}};
inline constexpr std::array<uint8_t, 8> SmileRaster = {0x3C, 0x42, 0x81, 0xA5,
                                                       0x81, 0x99, 0x42, 0x3C};

constexpr int32_t InitialTaskFormWidth = 400;
// The game program keeps the number of butterflies caught in this memory byte.
constexpr int32_t GameCatchesAddress = 904;
constexpr int32_t GameCatchesNeeded = 10;

// One letter: byte I is pixel row I, bit 7 the leftmost pixel (the layout of Font8x8).
using TTaskCharRaster = std::array<uint8_t, 8>;
using TTaskCharRasters = std::vector<TTaskCharRaster>;

// What the task window shows of the current task: the five lines, the grid, the width.
struct TTaskView {
  int32_t Kind = 0;
  int32_t Number = 0;               // the caption is "Задание " + Number
  std::array<std::string, 5> Lines; // an empty text is an empty line
  bool EffectButton = false;
  bool LetterGrid = false;
  bool HideMemo = false; // kinds 17 and 18 hide the game program
  int32_t Width = 400;   // before it is fitted to the screen
  TTaskOpening Opening = toUnknown;
  bool KnownKind = true; // false: "FormShow: Неизвестный тип задания " + Kind
};

// The task window as the generators see it.
class ITaskPresenter {
public:
  virtual ~ITaskPresenter() = default;
  // Present the task just generated (caption, texts, opening animation).
  virtual void Execute() = 0;
  // Game 1: the program to copy is put into the memo, and the memo is made visible.
  virtual void ShowGameProgram(const std::vector<std::string>& lines) = 0;
};

class TAssignments {
public:
  TAssignments(TTaskCatalogue& catalogue, TMachine& machine, TStatistics& statistics,
               std::mt19937& random, TLogger* logger = nullptr);
  ~TAssignments();
  TAssignments(const TAssignments&) = delete;
  TAssignments& operator=(const TAssignments&) = delete;

  void SetPresenter(ITaskPresenter* presenter) { presenter_ = presenter; }

  // Select the next kind, generate it and present it; "Ok", "Все задания выполнены!" or the
  // generator's refusal.
  Status NextTask();
  // Judge the finished run against the current task by its kind's row: the verdict and, when
  // not met, the reason in the pupil's words. FullSpeed: the speed control stands at its maximum
  // (the runner always runs at full speed). With every task done nothing is judged.
  TTaskResult Judge(bool fullSpeed);
  // Told of every verdict Judge gives (the class view reports it); may be null.
  std::function<void(const TTaskResult&)> Judged;
  // The plan is used up ("Все задания выполнены!").
  bool AllTasksDone() const;
  // The lines, grid and width the window shows now.
  TTaskView View() const;

  // The effect as the window plays it: the smiley, then each phase applied in turn.
  void SetSmileToRaster();
  void BuildEffectFase(int32_t fase);
  int32_t EffectFasesCount() const;

  TTaskCatalogue& Catalogue() { return catalogue_; }
  const TTaskCatalogue& Catalogue() const { return catalogue_; }
  int32_t Kind() const { return catalogue_.CurrentTaskType; }

  // Generates a task of the catalogue's CurrentTaskType (the selection already made) and logs
  // "Задание N сформировано" when it succeeds. NextTask = SelectNextTask + Generate.
  Status Generate();

  // --- what a kind's functions work with (the rows of TaskKinds.h) ---
  TMachine& Machine() { return machine_; }
  const TMachine& Machine() const { return machine_; }
  const TStatistics& Statistics() const { return stats_; }
  std::mt19937& Random() { return random_; }
  int32_t RandomInt(int32_t n); // 0 ... n - 1
  double RandomReal();          // [0, 1)
  // The settings of the current kind: its task value's data and its dictionary.
  const TTask& CurrentTask() const;
  void Log(const std::string& line);
  // Shows the task just generated in the task window.
  void Present();
  ITaskPresenter* Presenter() const { return presenter_; }

  // Appends the patterns of Letters (from the machine's font) to TaskCharRasters.
  Status AddLettersToTaskCharRasters(const std::string& letters);

  static std::string BinByte(uint8_t b);

  // --- the current task ---
  // The state of the current task (of kind Kind()). A generation that fails keeps the one
  // before.
  const TTaskState& State() const { return state_; }
  // Makes State the current task and derives TaskCharRasters from it: the letters' patterns, or
  // the smiley an effect starts from. Fails for a letter outside the task alphabet.
  Status SetState(TTaskState state);
  // The state as one family's; an empty one while the state is another family's.
  const TDrawnTask& Drawn() const;
  const TExpressionTask& Expression() const;
  const TEffectTask& Effect() const;
  // The state of a kind of its own family (TOwnTask), or null.
  template <class T> const T* StateAs() const {
    const TOwnTask* own = std::get_if<TOwnTask>(&state_);
    return own ? dynamic_cast<const T*>(own->get()) : nullptr;
  }
  // The letters of the last letter, word or game task, which the next one does not repeat.
  const std::string& PreviousLetters() const { return previousLetters_; }

  // What the letter grid draws: the task's letters, or the smiley as the effect plays.
  TTaskCharRasters TaskCharRasters;

private:
  TTaskResult JudgeRow(bool fullSpeed);

  TTaskCatalogue& catalogue_;
  TMachine& machine_;
  TStatistics& stats_;
  std::mt19937& random_;
  TLogger* logger_;
  ITaskPresenter* presenter_ = nullptr;
  TTaskState state_;
  std::string previousLetters_;
};

} // namespace tarvel
