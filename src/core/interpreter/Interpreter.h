#pragma once
// The interpreter: the program text and its labels, operand conversion, every instruction
// handler and the execution of lines. Lines are decoded once when a program is prepared; with
// decoding off every line is interpreted from its text (both behave identically).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "interpreter/Decoded.h"
#include "interpreter/Host.h"
#include "interpreter/Operation.h"
#include "lib/Status.h"
#include "machine/Machine.h"
#include "statistics/Statistics.h"

namespace tarvel {

class TLogger;
struct TInstruction;
struct TExecutors;

inline const char* const kOutOfMemoryMessage = "Недостаточно памяти для выполнения программы";

enum TParamType { ptAddress = 0, ptValue = 1, ptRegister = 2 };

struct TProgLabel {
  std::string Name;
  int32_t LineNum = 0; // 1-based editor line
};

// The program lines as the interpreter keeps them: one text, the lines side by side.
class TProgramText {
public:
  size_t size() const { return starts_.empty() ? 0 : starts_.size() - 1; }
  bool empty() const { return size() == 0; }
  std::string_view operator[](size_t i) const {
    return std::string_view(text_).substr(starts_[i], starts_[i + 1] - starts_[i]);
  }
  std::vector<std::string> Lines() const;
  void clear();
  void Append(std::string_view line);
  void Reserve(size_t bytes, size_t lines);

private:
  std::string text_;
  std::vector<uint32_t> starts_;
};

class TInterpreter {
public:
  TInterpreter(TMachine& machine, TStatistics& statistics, TLogger* logger = nullptr);
  ~TInterpreter();
  TInterpreter(const TInterpreter&) = delete;
  TInterpreter& operator=(const TInterpreter&) = delete;

  // --- numbers and operands (the text path, which counts every number met) ---
  Status ParseNumber(const std::string& param, int64_t& value, bool addToStatistics);
  Status ParseParam(const std::string& param, TParamType& paramType, int64_t& paramValue);

  // --- program text and labels ---
  // Copies the lines: editing the text during a run changes nothing. Text lines end at "\n";
  // an empty text has no lines.
  Status GetProgLabels(const std::vector<std::string>& editorLines);
  Status GetProgLabels(std::string_view text);
  int32_t LabelLineNum(std::string_view labelName) const;
  Status ParseLineNumber(const std::string& param, int64_t& value);
  // Clears the machine, the statistics and the position, then reads the program: the one
  // place a run is prepared.
  Status InitProgram(const std::vector<std::string>& editorLines);
  Status InitProgram(std::string_view text);
  // No program and no current line (before the first run).
  void ClearProgram();

  // Executes lines from LNum until the program ends, a line fails or halts, MaxLines lines
  // have run or the host asks to stop. The host (optional) is let in about once a millisecond
  // and after every delay; delays are waited through it in slices of kDelaySliceMs.
  TRunResult RunLines(uint64_t maxLines, IHost* host = nullptr);

  int32_t LineCount() const { return static_cast<int32_t>(TheProgram.size()); }

  // Breakpoints: 0-based line indexes where a run stops before executing the line (rlBreakpoint).
  // One on an empty, comment or label-only line stops on the next executable line. They outlive
  // InitProgram; a run resumed at the line it stopped on executes that line.
  void SetBreakpoints(std::vector<int32_t> lines);
  const std::vector<int32_t>& Breakpoints() const { return breakLines_; }
  // The line a run stops on for a breakpoint on Line (-1: it never stops there).
  int32_t BreakStopLine(int32_t line) const;
  // The next run executes line LNum even when a breakpoint is on it (a step, a resumed run).
  void PassBreakpointOnce() { breakHeld_ = LNum; }

  TProgramText TheProgram;
  std::vector<TProgLabel> ProgLabels;
  int32_t LNum = -1;
  int32_t NextLNum = -1;

  TMachine& Machine() { return machine_; }
  TStatistics& Statistics() { return stats_; }

  // Off: every line is interpreted from its text (the tests compare both paths).
  void SetLineDecoding(bool on);

  // The state of a line's executor (see LineStates.cpp), for the tests.
  enum class TLineState { NotRunYet, Running, Paired, Breakpoint, End };
  TLineState StateOf(int32_t line) const;

private:
  friend struct TExecutors;

  Status ParseParamAt(std::string_view param, TParamType& paramType, int64_t& paramValue,
                      int depth);
  Status AddressTest(int64_t address) const;
  Status ResolveTarget(const std::string& params, int64_t& target);
  // Decodes the text of a line kept as text into its operands, as its row's steps take them:
  // operands are resolved now and their numbers and labels counted; "Ok" or the message of the
  // first error.
  Status DecodeText(const TInstruction& row, const std::string& params, TDecodedLine& line);
  void Decode();
  void Decode(std::string_view text, TDecodedLine& line, int32_t index);
  void TakeRow(const TInstruction& row, TDecodedLine& line);
  bool Decoded() const { return decoded_.size() == TheProgram.size() + 1; }
  // A line's index, and the line at an index (0..LineCount()) as a step gives it.
  int32_t IndexOf(const TDecodedLine& line) const {
    return static_cast<int32_t>(&line - decoded_.data());
  }
  TNextLine LineAt(int32_t index) const {
    return TNextLine(&decoded_[static_cast<size_t>(index)]);
  }

  TRunResult Run(uint64_t maxLines, IHost* host);
  // Every line by its step, with its trace line (see TExecutors::Running for the quick way).
  TChainEnd RunPlain(const TDecodedLine* d, int64_t left);
  // Runs line D alone by its step, with its trace line, and counts it.
  TNextLine RunAlone(const TDecodedLine& d);
  TRunResult Finish(TRunResult r);
  void CacheRegisters();
  void WaitDelay(IHost* host);
  void ResetForRun();
  Status Prepared(Status labels);
  // Records a wait of Sec100 hundredths of a second, waited after the line (see RunLines).
  void DoDelay(int64_t sec100);

  // Statistics counters addressed by slot: one per command counter and per number, label and
  // call name met while decoding. A slot finds its property once per registry generation.
  int32_t Slot(int32_t category, const std::string& name);
  void Count(int32_t slot) {
    const int32_t i = slotIndex_[static_cast<size_t>(slot)];
    if (i >= 0)
      stats_.IncAt(i);
    else
      CountSlow(slot);
  }
  int32_t CountSlow(int32_t slot);
  void CountIf(int32_t slot) {
    if (slot >= 0) Count(slot);
  }
  void ResyncSlots();

  // The states of the lines' executors (LineStates.cpp).
  void ApplyBreakpoints();
  void CountRun(const TDecodedLine& line); // a line run alone: its first run or one more
  void FirstRun(const TDecodedLine& line);
  void Arm(size_t index);    // running: paired with the jump after it when it can be
  void Unpair(size_t index); // a paired line runs alone from now on
  void NotRunYet(size_t index);
  void Restart(); // every line that has run NotRunYet
  void AddCounts(const TDecodedLine& line, int64_t more);
  void Flush();
  std::vector<int32_t> runLines_; // the lines run since the last Flush, in the order they first ran
  TLineStop stop_ = kLineGoesOn; // why the last run of lines stopped

  // Level-10 trace lines, built from the instruction table.
  void Trace(TOpCode op, std::string_view params);
  void TraceRow(int32_t lineIndex); // the trace line of a decoded line's row
  void TraceBefore(const TDecodedLine& d, int32_t lineIndex); // what comes before it runs
  std::string_view ParamsOf(int32_t lineIndex) const;
  int64_t& Sp();
  void SetRegister(size_t index, int64_t value);

  TMachine& machine_;
  TStatistics& stats_;
  TLogger* logger_;
  std::vector<TDecodedLine> decoded_;
  std::vector<int32_t> breakLines_;
  int32_t breakHeld_ = -1; // the breakpoint line the last run stopped before
  std::unordered_map<std::string, int32_t> labelLines_; // upper-cased name -> line

  struct TSlot {
    int32_t Category;
    std::string Name;
  };
  std::vector<TSlot> slots_;
  std::vector<int32_t> slotIndex_; // property index per slot, -1 until counted
  uint64_t slotsGeneration_ = 0;
  std::unordered_map<std::string, int32_t> slotByKey_; // only while decoding

  int64_t pendingDelayMs_ = 0;
  uint64_t programGeneration_ = 0;
  bool decoding_ = true;
  bool traceOn_ = false;
  Status err_; // the message of the line that failed
  TNextLine Fail(Status message) {
    err_ = std::move(message);
    return kLineError;
  }
  bool Failing(Status message) {
    err_ = std::move(message);
    return false;
  }
  // The registers A..D, their largest values and bytes, and the stack pointer, as a run reads
  // them most (see CacheRegisters).
  int64_t* regs_ = nullptr;
  int64_t* sp_ = nullptr;
  std::array<int64_t, 4> max_{};
  std::array<int32_t, 4> bytes_{};
};

} // namespace tarvel
