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

private:
  friend struct TExecutors;

  Status ParseParamAt(std::string_view param, TParamType& paramType, int64_t& paramValue,
                      int depth);
  Status AddressTest(int64_t address) const;
  Status ResolveTarget(const std::string& params, int64_t& target);
  // Decodes the text of a line kept as text, as its row's executor takes it: operands are
  // resolved now and their numbers and labels counted; "Ok" or the message of the first error.
  Status DecodeText(const TInstruction& row, const std::string& params, TDecodedLine& line);
  void Decode();
  void Decode(std::string_view text, TDecodedLine& line);
  void Complete(const TInstruction& row, TDecodedLine& line);
  void ApplyBreakpoints();
  bool Decoded() const { return decoded_.size() == TheProgram.size() + 1; }
  // What an executor returns for line Index (0..LineCount()), and back.
  TNext LineAt(int32_t index) { return reinterpret_cast<TNext>(&decoded_[static_cast<size_t>(index)]); }
  static int32_t LineOf(TNext next) { return reinterpret_cast<const TDecodedLine*>(next)->Line; }
  static TExecutor Executor(const TDecodedLine& line); // the line's own, breakpoint or not
  // The executor of a line that has run since the last Flush and has no breakpoint: its own,
  // or the one that runs it and the jump after it as one (see FusedExecutor).
  TExecutor Running(size_t lineIndex) const;

  TRunResult Run(uint64_t maxLines, IHost* host);
  // Plain: every line by its own executor, with its trace line; else lines and jumps after
  // them may run as one (fusedRuns_ counts the jumps so run).
  template <bool Plain> uint64_t RunChunk(int32_t& line, TNext& next, uint64_t budget);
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
  // The counts of a decoded line (its Tally) at its first execution since the last Flush, so
  // every counter is added to the statistics in the order the lines first ran; later ones
  // wait in the line's Hits until Flush, done before anyone can look at the statistics.
  void FirstHit(const TDecodedLine& line, int32_t lineIndex);
  void Unhit(int32_t lineIndex); // back to its first execution
  void Flush();
  std::vector<int32_t> hitLines_; // the lines with Hits, in the order they were first hit
  uint64_t fusedRuns_ = 0;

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
  int32_t Fail(Status message) {
    err_ = std::move(message);
    return kLineError;
  }
  bool Failing(Status message) {
    err_ = std::move(message);
    return false;
  }
  // Line writes memory: the video bytes it writes are its.
  void Writing(int32_t line) { machine_.WritingLine = line; }
  // The registers A..D and their MaxPlus1, as a run reads them most (see RunLines).
  int64_t* regs_ = nullptr;
  std::array<int64_t, 4> maxPlus1_{};
};

} // namespace tarvel
