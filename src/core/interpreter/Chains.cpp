// The executors built from the steps of the rows: a line run by its step, and a line run
// together with the jump after it. Built here, where every quick step is visible, so that a
// step and the jump inline into one executor whatever the row and its shape.
#include <utility>

#include "interpreter/Instructions.h"

namespace tarvel {

// A line by its step, handing on to the next line's executor: the call is the function's
// last act, so the compiler turns it into a jump and the lines of a run pass from one
// executor to the next without returning to a loop.
template <TStep Step>
TChainEnd TExecutors::Running(TInterpreter& in, const TDecodedLine* d, int64_t left) {
  if (left <= 0) [[unlikely]]
    return {d, 0};
  const TNextLine n = Step(in, *d);
  if (n.Stops()) [[unlikely]]
    return Stopped(in, d, left, n.Stop());
  ++d->Uncounted;
  const TDecodedLine* next = n.Line();
  return next->Exec(in, next, left - 1);
}

// A line and the jump after it: one count for both (see LineStates.cpp). A row that pairs goes
// on to the next line whenever it does not fail, so the jump runs then.
template <TStep Step, TStep JumpStep>
TChainEnd TExecutors::Paired(TInterpreter& in, const TDecodedLine* d, int64_t left) {
  if (left < 2) [[unlikely]]
    return Alone(in, d, left);
  const TNextLine n = Step(in, *d);
  if (n.Stops()) [[unlikely]]
    return Stopped(in, d, left, n.Stop());
  ++d->Uncounted;
  const TDecodedLine* next = JumpStep(in, d[1]).Line();
  return next->Exec(in, next, left - 2);
}

namespace {
constexpr size_t kRows = kInstructions.size();

template <size_t Row, size_t Shape> constexpr TExecutor RunningOf() {
  return &TExecutors::Running<kInstructions[Row].Steps[Shape]>;
}
template <size_t Row, size_t Shape, size_t Jump> constexpr TExecutor PairedOf() {
  if constexpr (Pairs(kInstructions[Row]) && kInstructions[Jump].Jump != TJump::None)
    return &TExecutors::Paired<kInstructions[Row].Steps[Shape], kInstructions[Jump].Steps[0]>;
  else
    return nullptr;
}

using TByShape = std::array<TExecutor, kShapeCount>;
template <size_t Row, size_t... Shape> constexpr TByShape RunningRow(std::index_sequence<Shape...>) {
  return {RunningOf<Row, Shape>()...};
}
template <size_t... Row> constexpr std::array<TByShape, kRows> RunningTable(std::index_sequence<Row...>) {
  return {RunningRow<Row>(std::make_index_sequence<kShapeCount>())...};
}

using TByJump = std::array<TExecutor, kRows>;
template <size_t Row, size_t Shape, size_t... Jump>
constexpr TByJump PairedJumps(std::index_sequence<Jump...>) {
  return {PairedOf<Row, Shape, Jump>()...};
}
template <size_t Row, size_t... Shape>
constexpr std::array<TByJump, kShapeCount> PairedRow(std::index_sequence<Shape...>) {
  return {PairedJumps<Row, Shape>(std::make_index_sequence<kRows>())...};
}
template <size_t... Row>
constexpr std::array<std::array<TByJump, kShapeCount>, kRows> PairedTable(std::index_sequence<Row...>) {
  return {PairedRow<Row>(std::make_index_sequence<kShapeCount>())...};
}

const std::array<TByShape, kRows> kRunning = RunningTable(std::make_index_sequence<kRows>());
const std::array<std::array<TByJump, kShapeCount>, kRows> kPaired =
    PairedTable(std::make_index_sequence<kRows>());

size_t ShapeIndex(const TDecodedLine& line) {
  return static_cast<size_t>(ShapeOf(InstructionOf(line.Op), line.DstForm, line.SrcForm));
}
} // namespace

TStep StepOf(const TDecodedLine& line) {
  if (line.Text) return &TExecutors::Text;
  return InstructionOf(line.Op).Steps[ShapeIndex(line)];
}

TExecutor RunningExecutor(const TDecodedLine& line) {
  if (line.Text) return &TExecutors::Running<&TExecutors::Text>;
  return kRunning[static_cast<size_t>(line.Op)][ShapeIndex(line)];
}

TExecutor PairedExecutor(const TDecodedLine& line, TOpCode jump) {
  if (line.Text) return nullptr;
  return kPaired[static_cast<size_t>(line.Op)][ShapeIndex(line)][static_cast<size_t>(jump)];
}

} // namespace tarvel
