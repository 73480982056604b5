#pragma once
// The interpreter: the program text and its labels, operand conversion, every instruction
// handler and the dispatch of one line. The program is executed from its text, line by line.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib/Status.h"
#include "machine/Machine.h"
#include "statistics/Statistics.h"

namespace tarvel {

class TLogger;

enum TParamType { ptAddress = 0, ptValue = 1, ptRegister = 2 };

struct TProgLabel {
  std::string Name;
  int32_t LineNum = 0; // 1-based editor line
};

// What the interpreter needs from whoever runs it.
class IInterpreterHost {
public:
  virtual ~IInterpreterHost() = default;
  // INT 21: block the calling thread for Ms milliseconds.
  virtual void Delay(int32_t ms) = 0;
  // HLT: the run is finished (the workbench also switches its timer off and restores commands).
  virtual void Halt() = 0;
};

struct TCompiledLine; // the decoded form of a line, kept per line while a program runs

class TInterpreter {
public:
  TInterpreter(TMachine& machine, TStatistics& statistics, TLogger* logger = nullptr);
  ~TInterpreter();
  TInterpreter(const TInterpreter&) = delete;
  TInterpreter& operator=(const TInterpreter&) = delete;

  void SetHost(IInterpreterHost* host) { host_ = host; }

  // --- numbers and operands ---
  Status ParseDecimalNumber(const std::string& param, int64_t& value);
  Status ParseHexNumber(const std::string& param, int64_t& value);
  Status ParseOctNumber(const std::string& param, int64_t& value);
  Status ParseNumber(const std::string& param, int64_t& value, bool addToStatistics);
  Status ParseParam(const std::string& param, TParamType& paramType, int64_t& paramValue);

  // --- program text and labels ---
  // Copies the editor lines: editing the text during a run changes nothing.
  Status GetProgLabels(const std::vector<std::string>& editorLines);
  int32_t LabelLineNum(const std::string& labelName) const;
  Status ParseLineNumber(const std::string& param, int64_t& value);
  Status InitProgram(const std::vector<std::string>& editorLines);

  // --- instructions ---
  Status DoMov(const std::string& params);
  Status DoAdd(const std::string& params);
  Status DoSub(const std::string& params);
  Status DoCmp(const std::string& params);
  Status DoMul(const std::string& params);
  Status DoDiv(const std::string& params);
  Status DoMod(const std::string& params);
  Status DoNot(const std::string& params);
  Status DoAnd(const std::string& params);
  Status DoOr(const std::string& params);
  Status DoIn(const std::string& params);
  Status DoPush(const std::string& params);
  Status DoPop(const std::string& params);
  Status DoJp(const std::string& params);
  Status DoJz(const std::string& params);
  Status DoJnz(const std::string& params);
  Status DoJc(const std::string& params);
  Status DoJnc(const std::string& params);
  Status DoCall(const std::string& params);
  Status DoRet(const std::string& params);
  Status DoLoop(const std::string& params);
  Status DoInt(const std::string& params);
  Status DoInt16();
  Status DoInt21();
  Status DoInt22();
  void DoDelay(int32_t sec100);

  // Executes TheProgram[CmdNum] and sets NextLNum. CmdNum must be a valid line index.
  Status DoCommand(int32_t cmdNum);

  int32_t LineCount() const { return static_cast<int32_t>(TheProgram.size()); }

  std::vector<std::string> TheProgram;
  std::vector<TProgLabel> ProgLabels;
  int32_t LNum = -1;
  int32_t NextLNum = -1;

  TMachine& Machine() { return machine_; }
  TStatistics& Statistics() { return stats_; }

private:
  TMachine& machine_;
  TStatistics& stats_;
  TLogger* logger_;
  IInterpreterHost* host_ = nullptr;
  std::vector<std::unique_ptr<TCompiledLine>> compiled_;
  friend struct TCompiledLine;
};

} // namespace tarvel
