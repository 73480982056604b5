// The program text, its labels, jump targets, the preparation of a run and the counters.
#include <algorithm>
#include <new>

#include "interpreter/Decoded.h"
#include "interpreter/Instructions.h"
#include "interpreter/Numbers.h"
#include "lib/LogFile.h"
#include "lib/Utf8.h"

namespace tarvel {

std::vector<std::string> TProgramText::Lines() const {
  std::vector<std::string> out;
  // Each line is copied out as a separate string.
  for (size_t i = 0; i < size(); ++i) out.emplace_back((*this)[i]);
  return out;
}

void TProgramText::clear() {
  text_.clear();
  text_.shrink_to_fit();
  starts_.clear();
  starts_.shrink_to_fit();
}

void TProgramText::Reserve(size_t bytes, size_t lines) {
  text_.reserve(bytes);
  // One extra start, because starts_ holds the 0 before the first line plus one end offset per
  // line.
  starts_.reserve(lines + 1);
}

void TProgramText::Append(std::string_view line) {
  // Line k spans text_[starts_[k], starts_[k+1]); appending "ab" then "c" gives starts_ {0, 2, 3}.
  if (starts_.empty()) starts_.push_back(0);
  text_.append(line);
  starts_.push_back(static_cast<uint32_t>(text_.size()));
}

TInterpreter::TInterpreter(TMachine& machine, TStatistics& statistics, TLogger* logger)
    : machine_(machine), stats_(statistics), logger_(logger) {
  ClearProgram();
}

TInterpreter::~TInterpreter() = default;

void TInterpreter::ClearProgram() {
  TheProgram.clear();
  ProgLabels.clear();
  labelLines_.clear();
  decoded_.clear();
  decoded_.shrink_to_fit();
  runLines_.clear();
  // Slots are rebuilt with one command counter per instruction row, then one per interrupt
  // service, in table order, none yet registered in the statistics (-1).
  slots_.clear();
  for (const TInstruction& in : kInstructions)
    slots_.push_back({CatCommand, std::string(in.Counter)});
  for (const TInterruptService& s : kInterrupts)
    slots_.push_back({CatCommand, std::string(s.Counter)});
  slotIndex_.assign(slots_.size(), -1);
  slotsGeneration_ = stats_.Generation();
  pendingDelayMs_ = 0;
  ++programGeneration_;
  LNum = -1;
  NextLNum = -1;
}

int32_t TInterpreter::Slot(int32_t category, const std::string& name) {
  std::string key = std::to_string(category) + ":" + name;
  // The key joins category and name, so a repeated pair returns its existing slot and only a new
  // pair is appended.
  auto [it, inserted] = slotByKey_.try_emplace(std::move(key), static_cast<int32_t>(slots_.size()));
  if (inserted) {
    slots_.push_back({category, name});
    slotIndex_.push_back(-1);
  }
  return it->second;
}

int32_t TInterpreter::CountSlow(int32_t slot) {
  const TSlot& s = slots_[static_cast<size_t>(slot)];
  // Registers the counter in the statistics and caches its index for later counts of this slot.
  const int32_t i = stats_.IncProperty(s.Category, s.Name);
  slotIndex_[static_cast<size_t>(slot)] = i;
  return i;
}

void TInterpreter::ResyncSlots() {
  // A changed statistics generation means the cached indexes no longer match, so every slot is
  // reset to -1.
  if (slotsGeneration_ == stats_.Generation()) return;
  Restart(); // the lines' counters are to be registered again, in the order the lines run
  std::fill(slotIndex_.begin(), slotIndex_.end(), -1);
  slotsGeneration_ = stats_.Generation();
}

void TInterpreter::Trace(TOpCode op, std::string_view params) {
  // Logs only when tracing is on and the instruction has a trace text.
  if (traceOn_ && !InstructionOf(op).Trace.empty())
    logger_->WriteToLog(10, TraceLine(InstructionOf(op), params, Sp()), 0);
}

namespace {
bool StartsLabel(char32_t cp) { return utf8::IsLetter(cp); }
} // namespace

Status TInterpreter::GetProgLabels(const std::vector<std::string>& editorLines) {
  std::string text;
  size_t total = 0;
  for (const std::string& l : editorLines) total += l.size() + 1;
  text.reserve(total);
  for (size_t i = 0; i < editorLines.size(); ++i) {
    if (i) text += '\n';
    text += editorLines[i];
  }
  // An editor holding one empty line still has that line.
  if (editorLines.size() == 1 && editorLines[0].empty()) {
    ClearProgram();
    TheProgram.Append("");
    return kOk;
  }
  return GetProgLabels(text);
}

Status TInterpreter::GetProgLabels(std::string_view text) {
  ClearProgram();
  TheProgram.Reserve(text.size(),
                     static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  size_t l = 0;
  // start may equal text.size(), so a text ending in '\n' gets a final empty line; an empty text
  // yields no lines. l is the 0-based line index.
  for (size_t start = 0; !text.empty() && start <= text.size(); ++l) {
    size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view s = numbers::TrimView(text.substr(start, nl - start));
    start = nl + 1;
    char32_t cp = 0;
    size_t i = s.empty() ? 0 : static_cast<size_t>(utf8::DecodeAt(s, 0, cp));
    // A line that does not begin with a letter is stored as it stands.
    if (s.empty() || !StartsLabel(cp)) {
      TheProgram.Append(s);
      continue;
    }
    bool labelled = false;
    // Scans letters, digits and underscores up to a ':'; any other character, such as the space in
    // "MOV A, 1", means the line has no label.
    while (i < s.size()) {
      int n = utf8::DecodeAt(s, i, cp);
      if (cp == ':') {
        labelled = true;
        break;
      }
      if (!utf8::IsLetter(cp) && !utf8::IsDigit(cp) && cp != '_') break;
      i += static_cast<size_t>(n);
    }
    if (!labelled) {
      TheProgram.Append(s);
      continue;
    }
    // For "loop: JP loop" the label is "loop" and the rest, " JP loop", is stored as the line's
    // text without trimming.
    std::string name(s.substr(0, i));
    // The duplicate check is case-insensitive because labelLines_ keys are upper-cased.
    if (LabelLineNum(name) >= 0)
      return "Повторное объявление метки " + numbers::Quoted(name) + " в строке " +
             std::to_string(l + 1);
    // Labels carry 1-based line numbers.
    ProgLabels.push_back({name, static_cast<int32_t>(l + 1)});
    labelLines_.emplace(utf8::Upper(name), static_cast<int32_t>(l + 1));
    TheProgram.Append(s.substr(i + 1));
  }
  return kOk;
}

int32_t TInterpreter::LabelLineNum(std::string_view labelName) const {
  if (labelLines_.empty()) return -1;
  auto it = labelLines_.find(utf8::Upper(labelName));
  return it == labelLines_.end() ? -1 : it->second;
}

Status TInterpreter::ParseLineNumber(const std::string& param, int64_t& value) {
  // A label name wins over a number; a label use is counted under CatLabel, while a numeric line
  // number is left out of the statistics.
  value = LabelLineNum(param);
  if (value >= 0) {
    stats_.IncProperty(CatLabel, utf8::Upper(param));
    return kOk;
  }
  return ParseNumber(param, value, false);
}

void TInterpreter::ResetForRun() {
  machine_.ClearMemory();
  machine_.ClearRegisters();
  machine_.ClearPorts();
  stats_.ClearSubroutines();
  // Subroutine statistics and then the general statistics are cleared.
  stats_.Clear();
  machine_.PressedKey = 0;
}

Status TInterpreter::Prepared(Status labels) {
  // The run starts at the first line (LNum 0) with NextLNum 1, and decoding happens only if the
  // labels parsed without error; the label status is returned either way.
  LNum = 0;
  NextLNum = 1;
  breakHeld_ = -1;
  if (IsOk(labels)) Decode();
  return labels;
}

Status TInterpreter::InitProgram(const std::vector<std::string>& editorLines) {
  try {
    ResetForRun();
    return Prepared(GetProgLabels(editorLines));
  } catch (const std::bad_alloc&) {
    ClearProgram();
    return kOutOfMemoryMessage;
  }
}

Status TInterpreter::InitProgram(std::string_view text) {
  try {
    ResetForRun();
    return Prepared(GetProgLabels(text));
  } catch (const std::bad_alloc&) {
    ClearProgram();
    return kOutOfMemoryMessage;
  }
}

} // namespace tarvel
