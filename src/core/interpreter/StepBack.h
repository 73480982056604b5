#pragma once
// The record of executed lines that stepping back undoes: per line the small state as it was
// before (registers, flags, port, cursor, position, the statistics that changed) and the old
// value of every memory byte the line wrote. Oldest lines are dropped beyond the bounds.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "machine/Machine.h"
#include "statistics/Statistics.h"

namespace tarvel {

class TInterpreter;

constexpr size_t StepBackMaxLines = 100000;
constexpr size_t StepBackMaxBytes = 16u << 20;

class TStepRecord {
public:
  explicit TStepRecord(size_t maxLines = StepBackMaxLines, size_t maxBytes = StepBackMaxBytes)
      : maxLines_(maxLines), maxBytes_(maxBytes) {}

  // Brackets the execution of one line: Begin notes the state before it and journals the
  // memory writes, End keeps the line when Keep (a line ran). A Clear between the two
  // discards it.
  void Begin(TInterpreter& interp);
  void End(TInterpreter& interp, bool keep);
  // Restores the state before the last kept line; false when none is left.
  bool Undo(TInterpreter& interp);
  void Clear();

  size_t Lines() const { return lines_.size(); }
  size_t Bytes() const { return bytes_; }

private:
  struct TLine {
    std::vector<int64_t> Registers;
    std::array<bool, 2> Flags{};
    uint16_t Port03DA = 0;
    int32_t CursorX = 0, CursorY = 0;
    int32_t LNum = -1, NextLNum = -1;
    size_t PropertyCount = 0;
    std::vector<std::pair<int32_t, int64_t>> Values;       // properties whose value changed
    std::vector<std::pair<int32_t, std::string>> Comments; // and whose comments changed
    size_t SubroutineCount = 0;
    TSubroutine TopSubroutine;
    std::vector<TByteChange> Memory;
    size_t Size() const;
  };

  void DropOldest();

  size_t maxLines_;
  size_t maxBytes_;
  std::deque<TLine> lines_;
  size_t bytes_ = 0;
  // The line being executed, and the statistics before it.
  bool open_ = false;
  TLine current_;
  std::vector<int64_t> valuesBefore_;
  std::vector<std::string> commentsBefore_;
  TMachine* journaled_ = nullptr;
};

} // namespace tarvel
