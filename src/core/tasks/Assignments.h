#pragma once
// The current assignment: generation of every kind, what the task window shows of it, and the
// judgement of a finished run. No Qt here: the runner and the tests use exactly what the window
// uses. The window (or the runner) is reached only through ITaskPresenter.
#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "lib/Status.h"
#include "tasks/TaskCatalogue.h"

namespace tarvel {

class TMachine;
class TStatistics;
class TLogger;
class TArithmNode;

// One letter: byte I is pixel row I, bit 7 the leftmost pixel (the layout of Font8x8).
using TTaskCharRaster = std::array<uint8_t, 8>;
using TTaskCharRasters = std::vector<TTaskCharRaster>;

// How the task window opens a task just generated.
enum TTaskOpening { toLetter, toDescription, toEffect, toUnknown };

// What the task window shows of the current task: the five lines, the grid, the width.
struct TTaskView {
  int32_t Kind = 0;
  int32_t Number = 0;               // the caption is "Задание " + Number
  std::array<std::string, 5> Lines; // an empty text is an empty line
  bool EffectButton = false;
  bool LetterGrid = false;
  bool HideMemo = false;            // kinds 17 and 18 hide the game program
  int32_t Width = 400;              // before it is fitted to the screen
  TTaskOpening Opening = toUnknown;
  bool KnownKind = true;            // false: "FormShow: Неизвестный тип задания " + Kind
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
  // Judge the finished run against the current task. FullSpeed: the speed control stands at its
  // maximum (the runner always runs at full speed). Unknown receives
  // "TaskComplete: Неизвестный тип задания N" when the kind is not one of 1..22.
  bool TaskComplete(bool fullSpeed, Status* unknown = nullptr);
  // The lines, grid and width the window shows now.
  TTaskView View() const;

  // The effect as the window plays it: the smiley, then each phase applied in turn.
  void SetSmileToRaster();
  void BuildEffectFase(int32_t fase);
  int32_t EffectFasesCount() const;

  TTaskCatalogue& Catalogue() { return catalogue_; }

  // --- the current task ---
  std::unique_ptr<TArithmNode> ArithmExpression;
  int32_t TaskResultReg = 0;
  int32_t TaskSubroutinesCount = 0;
  std::string TaskChars;
  TTaskCharRasters TaskCharRasters;
  int32_t TaskX = 0;
  int32_t TaskY = 0;
  int32_t EffectNum = 0;

private:
  TTaskCatalogue& catalogue_;
  TMachine& machine_;
  TStatistics& stats_;
  std::mt19937& random_;
  TLogger* logger_;
  ITaskPresenter* presenter_ = nullptr;
};

} // namespace tarvel
