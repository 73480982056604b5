#pragma once
// The interpreter: the program text and its labels, operand conversion, every instruction
// handler and the dispatch of one line. The program is executed from its text, line by line.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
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

struct TOperand;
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

  // Grows whenever a line blocked the thread (INT 21), so a run loop knows to let the host in.
  uint64_t DelayCount() const { return delayCount_; }

  std::vector<std::string> TheProgram;
  std::vector<TProgLabel> ProgLabels;
  int32_t LNum = -1;
  int32_t NextLNum = -1;

  TMachine& Machine() { return machine_; }
  TStatistics& Statistics() { return stats_; }

  // Lines are decoded once per run for speed; off, every line is interpreted from its text
  // (the two must behave identically, which the tests compare).
  void SetLineDecoding(bool on);

  // DoCommand without building a status text on success: true when the line succeeded,
  // otherwise Error holds its message. The hot path of every run.
  bool Execute(int32_t cmdNum, Status& error);

private:
  enum TCommandName {
    cnMov, cnAdd, cnSub, cnCmp, cnMul, cnDiv, cnMod, cnNot, cnAnd, cnOr, cnIn, cnPush, cnPop,
    cnJp, cnJz, cnJnz, cnJc, cnJnc, cnCall, cnRet, cnLoop, cnInt16, cnInt21, cnInt22, cnCount
  };

  Status ParseParamAt(std::string_view param, TParamType& paramType, int64_t& paramValue,
                      int depth);
  Status AddressTest(int64_t address) const;
  bool Resolve(const TOperand& op, TParamType& type, int64_t& value, Status& error);
  bool SourceValue(TParamType type, int64_t value, int64_t& out) const;

  Status TwoOp(int op, const std::string& params);
  bool ExecTwoOp(int op, TParamType dt, int64_t dv, TParamType st, int64_t sv);
  bool ExecMov(TParamType dt, int64_t dv, TParamType st, int64_t sv);
  bool ExecNot(TParamType t, int64_t v);
  bool ExecPush(TParamType t, int64_t v);
  bool ExecPop(TParamType t, int64_t v);
  Status ResolveTarget(const std::string& params, int64_t& target);
  bool ExecJump(int op, const std::string& params, int64_t target);
  bool ExecCall(const std::string& params, int64_t target, const TStatRef* callRef = nullptr);
  bool ExecRet(const std::string& params);
  bool ExecLoop(int64_t target);
  bool ExecInt(int64_t number);
  Status DoCommandText(const std::string& line);
  void Compile();
  void Log(const std::string& text);
  bool LogOn() const;
  int64_t& Sp();

  TMachine& machine_;
  TStatistics& stats_;
  TLogger* logger_;
  IInterpreterHost* host_ = nullptr;
  std::vector<std::unique_ptr<TCompiledLine>> compiled_;
  std::unordered_map<std::string, int32_t> labelLines_; // upper-cased name -> line
  TStatRef commandRefs_[cnCount];
  uint64_t delayCount_ = 0;
  bool decoding_ = true;
  Status err_; // the message of the last failed Exec
  bool Fail(Status message) {
    err_ = std::move(message);
    return false;
  }
  friend struct TCompiledLine;
};

} // namespace tarvel
