#pragma once
// A fresh catalogue, random source and assignment state over the interpreter fixture, and a
// recording presenter: every assignment test generates and judges against a real machine.
#include "InterpreterFixture.h"
#include "tasks/Assignments.h"
#include "tasks/TaskSpec.h"

namespace tarvel::testing {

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
    ASSERT_EQ(ApplyTaskSpec(spec, tasks, machine), "Ok") << text;
  }

  // Runs the program to its end and judges it at full speed (a failing line fails the task).
  bool Passes(const std::string& program, bool fullSpeed = true) {
    const TRun r = Run(program);
    if (!IsOk(r.Message)) {
      ADD_FAILURE() << "program stopped: " << r.Message << " in line " << r.Line;
      return false;
    }
    return tasks.TaskComplete(fullSpeed);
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

  std::mt19937 random;
  TTaskCatalogue catalogue;
  TAssignments tasks;
  TRecordingPresenter presenter;
};

} // namespace tarvel::testing
