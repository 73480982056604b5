// The states of a line's executor, in one place. A decoded line's Exec is always one of:
//   NotRunYet  (TExecutors::First): the line has not run since its counts were last brought
//              into the statistics. Its first run takes its counts at once, so counters appear
//              in the order the lines first ran, and makes it Running.
//   Running    (RunningExecutor): runs by its step; each run adds one to its Uncounted.
//   Paired     (PairedExecutor): a line of a row that pairs (Pairs) followed by a jump that is
//              Running: runs the line and the jump as one call. Its Uncounted counts the pairs,
//              so it stands for the jump's runs too.
//   Breakpoint (TExecutors::Break): stops the run before the line, whatever else it is; a
//              resumed run runs it alone.
//   End        (TExecutors::End): the line after the last.
// The rules:
//   1. Decoding makes every line NotRunYet, but a breakpoint's line and the end; so does Flush
//      when many lines have run since the last, and a new registry of counters (statistics
//      cleared or cut back) before the next run. Else Flush leaves the states as they are.
//   2. A first run makes a line Running, and Paired at once when it can (Arm); the line
//      before it then becomes Paired if it is Running and can pair with it.
//   3. A line becomes Paired only with its Uncounted brought into the statistics, and leaves
//      Paired (Unpair) with its pairs brought into both lines' counters: before its jump
//      becomes NotRunYet or a breakpoint. Nothing else leaves a state.
//   4. A line run alone (a trace, the last line of a budget, a resumed breakpoint) is counted
//      by CountRun whatever its state: a Paired line's single run goes to the statistics at once.
#include "interpreter/Instructions.h"

namespace tarvel {

TInterpreter::TLineState TInterpreter::StateOf(int32_t line) const {
  const TDecodedLine& d = decoded_[static_cast<size_t>(line)];
  if (d.Exec == &TExecutors::First) return TLineState::NotRunYet;
  if (d.Exec == &TExecutors::Break) return TLineState::Breakpoint;
  if (d.Exec == &TExecutors::End) return TLineState::End;
  return d.Exec == RunningExecutor(d) ? TLineState::Running : TLineState::Paired;
}

void TInterpreter::Arm(size_t i) {
  TDecodedLine& d = decoded_[i];
  d.Exec = RunningExecutor(d);
  if (i + 1 >= TheProgram.size()) return;
  const TDecodedLine& jump = decoded_[i + 1];
  if (jump.Exec != RunningExecutor(jump)) return; // not run yet, or a breakpoint
  const TExecutor paired = PairedExecutor(d, jump.Op);
  if (!paired) return;
  AddCounts(d, d.Uncounted);
  d.Uncounted = 0;
  d.Exec = paired;
}

void TInterpreter::Unpair(size_t i) {
  if (StateOf(static_cast<int32_t>(i)) != TLineState::Paired) return;
  TDecodedLine& d = decoded_[i];
  AddCounts(d, d.Uncounted);
  AddCounts(decoded_[i + 1], d.Uncounted);
  d.Uncounted = 0;
  d.Exec = RunningExecutor(d);
}

void TInterpreter::NotRunYet(size_t i) {
  if (i > 0) Unpair(i - 1);
  Unpair(i);
  TDecodedLine& d = decoded_[i];
  d.Uncounted = kNotRunYet;
  if (d.Exec != &TExecutors::Break) d.Exec = &TExecutors::First;
}

void TInterpreter::FirstRun(const TDecodedLine& line) {
  const size_t i = static_cast<size_t>(IndexOf(line));
  runLines_.push_back(static_cast<int32_t>(i));
  line.Uncounted = 0;
  if (line.Exec == &TExecutors::First) {
    Arm(i);
    if (i > 0 && StateOf(static_cast<int32_t>(i - 1)) == TLineState::Running) Arm(i - 1);
  }
  if (!line.RunCounts) return;
  CountIf(line.SrcSlot);
  CountIf(line.DstSlot);
  CountIf(CommandSlotOf(InstructionOf(line.Op), line.SrcValue));
}

void TInterpreter::CountRun(const TDecodedLine& line) {
  if (line.Uncounted == kNotRunYet) FirstRun(line);
  else if (StateOf(IndexOf(line)) == TLineState::Paired) AddCounts(line, 1);
  else ++line.Uncounted;
}

void TInterpreter::AddCounts(const TDecodedLine& d, int64_t more) {
  if (!d.RunCounts || more <= 0) return;
  for (int32_t slot : {d.SrcSlot, d.DstSlot, CommandSlotOf(InstructionOf(d.Op), d.SrcValue)}) {
    if (slot < 0) continue;
    int64_t n = more;
    int32_t i = slotIndex_[static_cast<size_t>(slot)];
    if (i < 0) {
      i = CountSlow(slot);
      --n;
    }
    stats_.SetValueAt(i, stats_.Data()[static_cast<size_t>(i)].Value + n);
  }
}

// The lines that have run stay in their states, the counters theirs exist: only their counts
// are brought in. Past a number of lines the states start again, so that a Flush, done about
// once a millisecond, never walks a long program.
void TInterpreter::Flush() {
  constexpr size_t kKeptLines = 1024;
  for (int32_t l : runLines_) {
    const size_t i = static_cast<size_t>(l);
    const TDecodedLine& d = decoded_[i];
    AddCounts(d, d.Uncounted);
    if (StateOf(l) == TLineState::Paired) AddCounts(decoded_[i + 1], d.Uncounted);
    d.Uncounted = 0;
  }
  if (runLines_.size() > kKeptLines) Restart();
}

void TInterpreter::Restart() {
  for (int32_t l : runLines_) NotRunYet(static_cast<size_t>(l));
  runLines_.clear();
}

// The line the run stops at reports the breakpoint instead of executing, so the run tests
// nothing for breakpoints.
void TInterpreter::ApplyBreakpoints() {
  const size_t lines = TheProgram.size();
  for (size_t i = 0; i < lines; ++i) Unpair(i);
  for (size_t i = 0; i < lines; ++i) {
    TDecodedLine& d = decoded_[i];
    d.Exec = d.Uncounted == kNotRunYet ? &TExecutors::First : RunningExecutor(d);
  }
  for (int32_t line : breakLines_) {
    const int32_t at = BreakStopLine(line);
    if (at >= 0) decoded_[static_cast<size_t>(at)].Exec = &TExecutors::Break;
  }
  for (size_t i = 0; i < lines; ++i)
    if (StateOf(static_cast<int32_t>(i)) == TLineState::Running) Arm(i);
}

// The executors that are no row's.
TChainEnd TExecutors::First(TInterpreter& in, const TDecodedLine* d, int64_t left) {
  if (left <= 0) return {d, 0};
  const TNextLine n = StepOf(*d)(in, *d);
  if (n.Stops()) return Stopped(in, d, left, n.Stop());
  in.FirstRun(*d);
  const TDecodedLine* next = n.Line();
  return next->Exec(in, next, left - 1);
}

TChainEnd TExecutors::Break(TInterpreter& in, const TDecodedLine* d, int64_t left) {
  if (left <= 0) return {d, 0};
  return Stopped(in, d, left, kLineBreak);
}

TChainEnd TExecutors::End(TInterpreter& in, const TDecodedLine* d, int64_t left) {
  if (left <= 0) return {d, 0};
  return Stopped(in, d, left, kLineEnd);
}

TChainEnd TExecutors::Stopped(TInterpreter& in, const TDecodedLine* d, int64_t left,
                              TLineStop stop) {
  in.stop_ = stop;
  if (stop == kLineDelay || stop == kLineLeave) { // done
    in.CountRun(*d);
    --left;
  }
  return {d, left};
}

TChainEnd TExecutors::Alone(TInterpreter& in, const TDecodedLine* d, int64_t left) {
  if (left <= 0) return {d, 0};
  const TNextLine n = StepOf(*d)(in, *d);
  if (n.Stops()) return Stopped(in, d, left, n.Stop());
  in.CountRun(*d);
  return {n.Line(), left - 1};
}

} // namespace tarvel
