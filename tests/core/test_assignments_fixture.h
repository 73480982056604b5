#pragma once
// A fresh catalogue, random source and assignment state over the interpreter fixture, and a
// recording presenter: every assignment test generates and judges against a real machine.
#include <variant>

#include "InterpreterFixture.h"
#include "tasks/Assignments.h"
#include "tasks/TaskSpec.h"

namespace tarvel::testing {

inline constexpr const char* kOperationCommands[] = {"",    "ADD", "SUB", "MUL",
                                                     "DIV", "OR",  "AND", "NOT"};

// A program computing the tree in A with the stack, one command per operation and each number
// once per leaf, calling Subroutines subroutines of one line, the result moved to Target.
inline std::string ExpressionSolution(const TArithmNode& tree, const std::string& target,
                                      int32_t subroutines) {
  std::string out;
  auto compute = [&](auto&& self, const TArithmNode& n) -> void {
    if (n.IsLeaf()) {
      out += "MOV A, " + std::to_string(n.Value) + "\n";
      return;
    }
    self(self, *n.Operand1);
    if (n.Operation == OpNot) {
      out += "NOT A\n";
      return;
    }
    out += "PUSH A\n";
    self(self, *n.Operand2);
    out += "MOV B, A\nPOP A\n" + std::string(kOperationCommands[n.Operation]) + " A, B\n";
  };
  compute(compute, tree);
  for (int32_t i = 1; i <= subroutines; ++i) out += "CALL s" + std::to_string(i) + "\n";
  out += "MOV " + target + ", A\nHLT\n";
  for (int32_t i = 1; i <= subroutines; ++i) out += "s" + std::to_string(i) + ": NOP\nRET\n";
  return out;
}

template <class... F> struct TOverloaded : F... { using F::operator()...; };

class TRecordingPresenter : public ITaskPresenter {
public:
  void Execute() override { ++Executed; }
  void ShowGameProgram(const std::vector<std::string>& lines) override { GameProgram = lines; }
  int Executed = 0;
  std::vector<std::string> GameProgram;
};

class AssignmentsTest : public InterpreterTest {
protected:
  AssignmentsTest() : random(1), tasks(catalogue, machine, stats, random) {
    tasks.SetPresenter(&presenter);
  }

  // Generates one task of Kind as NextTask would after selecting it.
  Status Generate(int32_t kind, uint32_t seed) {
    random.seed(seed);
    catalogue.CurrentTaskType = kind;
    catalogue.TaskInBlockNumber = 1;
    ++catalogue.TaskNumber;
    return tasks.Generate();
  }

  // Makes Spec the current task; fails the test when it does not parse or apply.
  void SetTask(const std::string& text) {
    TTaskSpec spec;
    ASSERT_EQ(ParseTaskSpec(text, spec), "Ok") << text;
    ASSERT_EQ(ApplyTaskSpec(std::move(spec), tasks, machine), "Ok") << text;
  }

  // Runs the program to its end and judges it at full speed (a failing line fails the task).
  bool Passes(const std::string& program, bool fullSpeed = true) {
    const TRun r = Run(program);
    if (!IsOk(r.Message)) {
      ADD_FAILURE() << "program stopped: " << r.Message << " in line " << r.Line;
      return false;
    }
    return tasks.Judge(fullSpeed).Passed;
  }

  // Program lines writing Raster into video memory with its top row at pixel row PixelY, byte
  // column X (ShiftRight pixels further right, split over two bytes).
  std::string Draw(const TTaskCharRaster& raster, int x, int pixelY, int shiftRight = 0) const {
    std::string out;
    for (int i = 0; i < 8; ++i) {
      const int address = (pixelY + i) * machine.MonitorWidthBytes + x;
      const unsigned wide = static_cast<unsigned>(raster[static_cast<size_t>(i)])
                            << (8 - shiftRight);
      out += "MOV [" + std::to_string(address) + "], " + std::to_string(wide >> 8) + "\n";
      if (shiftRight > 0)
        out += "MOV [" + std::to_string(address + 1) + "], " + std::to_string(wide & 255) + "\n";
    }
    return out;
  }

  // Draws the smiley and then the first Phases phases of the current effect at (X, PixelY).
  std::string EffectProgram(int phases, int x = 4, int pixelY = 16) {
    tasks.SetSmileToRaster();
    std::string program = Draw(tasks.TaskCharRasters[0], x, pixelY);
    for (int f = 0; f < phases; ++f) {
      tasks.BuildEffectFase(f);
      program += Draw(tasks.TaskCharRasters[0], x, pixelY);
    }
    return program;
  }

  // A program that meets the current task of Tasks, written from its state. A kind of its own
  // family (TOwnTask) fails the tests that walk every kind until it has one here.
  std::string CorrectProgram() {
    return std::visit(
        TOverloaded{[&](const TDrawnTask& task) {
                      std::string out; // the letters side by side from the task's cell
                      for (size_t k = 0; k < tasks.TaskCharRasters.size(); ++k)
                        out += Draw(tasks.TaskCharRasters[k], task.X + static_cast<int>(k),
                                    task.Y * 8);
                      return out;
                    },
                    [&](const TExpressionTask& task) {
                      return ExpressionSolution(*task.Tree, task.Register, task.Subroutines);
                    },
                    [&](const TEffectTask&) { return EffectProgram(tasks.EffectFasesCount()); },
                    [&](const TGameTask&) {
                      return "MOV [" + std::to_string(GameCatchesAddress) + "], " +
                             std::to_string(GameCatchesNeeded) + "\n";
                    },
                    [&](const TOwnTask&) {
                      ADD_FAILURE() << "no solution for the kind's own state";
                      return std::string();
                    },
                    [&](std::monostate) {
                      ADD_FAILURE() << "no task";
                      return std::string();
                    }},
        tasks.State());
  }

  std::mt19937 random;
  TTaskCatalogue catalogue;
  TAssignments tasks;
  TRecordingPresenter presenter;
};

} // namespace tarvel::testing
