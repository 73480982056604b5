/*
 * Keeps per-line undo records and restores them newest first. Begin snapshots the small machine
 * state and every statistic's value and comments, and points the machine's ByteJournal at the
 * pending line's memory list. End detaches it, stores only the statistics that differ and appends
 * the line within the line and byte bounds. Undo pops and restores the newest line. Clear detaches
 * the journal and closes the bracket, so a following End keeps nothing.
 */
#include "interpreter/StepBack.h"

#include "interpreter/Interpreter.h"

namespace tarvel {

// Estimates the heap a line holds, which End and DropOldest weigh against maxBytes_; each comment
// counts its pair plus its string's characters.
size_t TStepRecord::TLine::Size() const {
  size_t n = sizeof(TLine) + Registers.size() * sizeof(int64_t) +
             Values.size() * sizeof(Values[0]) + Memory.size() * sizeof(TByteChange);
  for (const auto& c : Comments) n += sizeof(c) + c.second.size();
  return n;
}

void TStepRecord::Begin(TInterpreter& interp) {
  TMachine& m = interp.Machine();
  const TStatistics& stats = interp.Statistics();
  current_ = TLine{};
  current_.Registers = m.Registers;
  current_.Flags = m.Flags;
  current_.Port03DA = m.Port03DA;
  current_.CursorX = m.CursorX;
  current_.CursorY = m.CursorY;
  current_.LNum = interp.LNum;
  current_.NextLNum = interp.NextLNum;
  current_.PropertyCount = stats.Data().size();
  current_.SubroutineCount = stats.Subroutines.size();
  if (!stats.Subroutines.empty()) current_.TopSubroutine = stats.Subroutines.back();
  valuesBefore_.clear();
  commentsBefore_.clear();
  for (const TProperty& p : stats.Data()) {
    valuesBefore_.push_back(p.Value);
    commentsBefore_.push_back(p.Comments);
  }
  // The machine's byte writes go into current_.Memory until End or Clear sets this pointer back to
  // null.
  m.ByteJournal = &current_.Memory;
  journaled_ = &m;
  open_ = true;
}

void TStepRecord::End(TInterpreter& interp, bool keep) {
  if (journaled_) journaled_->ByteJournal = nullptr;
  journaled_ = nullptr;
  if (!open_) return; // cleared while the line ran: a new program
  open_ = false;
  if (!keep) {
    current_ = TLine{};
    return;
  }
  const auto& data = interp.Statistics().Data();
  // Both bounds guard against statistics shrunk while the line ran; properties added after Begin
  // are not compared, because Undo removes them through PropertyCount.
  for (size_t i = 0; i < valuesBefore_.size() && i < data.size(); ++i) {
    if (data[i].Value != valuesBefore_[i])
      current_.Values.emplace_back(static_cast<int32_t>(i), valuesBefore_[i]);
    if (data[i].Comments != commentsBefore_[i])
      current_.Comments.emplace_back(static_cast<int32_t>(i), commentsBefore_[i]);
  }
  current_.Memory.shrink_to_fit();
  bytes_ += current_.Size();
  lines_.push_back(std::move(current_));
  current_ = TLine{};
  while (!lines_.empty() && (lines_.size() > maxLines_ || bytes_ > maxBytes_)) DropOldest();
}

void TStepRecord::DropOldest() {
  bytes_ -= lines_.front().Size();
  lines_.pop_front();
}

bool TStepRecord::Undo(TInterpreter& interp) {
  if (lines_.empty()) return false;
  TLine& l = lines_.back();
  TMachine& m = interp.Machine();
  TStatistics& stats = interp.Statistics();
  // Walked in reverse so that a byte written twice by one line ends with its oldest value.
  for (auto it = l.Memory.rbegin(); it != l.Memory.rend(); ++it) {
    if (it->Address < m.TheMemory.size()) m.TheMemory[it->Address] = it->Old;
    if (it->Address < m.VideoWriters.size()) m.VideoWriters[it->Address] = it->OldWriter;
  }
  // Registers are restored only when their count still matches the saved vector.
  if (m.Registers.size() == l.Registers.size()) m.Registers = l.Registers;
  m.Flags = l.Flags;
  m.Port03DA = l.Port03DA;
  m.CursorX = l.CursorX;
  m.CursorY = l.CursorY;
  stats.Truncate(l.PropertyCount);
  for (const auto& [i, v] : l.Values) stats.SetValueAt(i, v);
  for (const auto& [i, c] : l.Comments) stats.SetComments(i, c);
  stats.Subroutines.resize(l.SubroutineCount);
  if (l.SubroutineCount > 0) stats.Subroutines.back() = l.TopSubroutine;
  interp.LNum = l.LNum;
  interp.NextLNum = l.NextLNum;
  bytes_ -= l.Size();
  lines_.pop_back();
  return true;
}

void TStepRecord::Clear() {
  if (journaled_) journaled_->ByteJournal = nullptr;
  journaled_ = nullptr;
  open_ = false;
  lines_.clear();
  bytes_ = 0;
  current_ = TLine{};
}

} // namespace tarvel
