// One line: finding its row in the instruction table, decoding it when the program is prepared
// or, for a line kept as text, each time it runs; the counting of decoded lines.
#include <algorithm>
#include <new>
#include <utility>

#include "interpreter/Decoded.h"
#include "interpreter/Instructions.h"
#include "interpreter/Numbers.h"
#include "lib/LogFile.h"
#include "lib/Utf8.h"

namespace tarvel {

const TInstruction* FindInstruction(std::string_view word) {
  char upper[8];
  std::string unicodeUpper;
  std::string_view w;
  bool ascii = true;
  for (char c : word) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (!ascii) { // a few letters upper-case to ASCII ones (dotless i becomes I)
    unicodeUpper = utf8::Upper(word);
    w = unicodeUpper;
  } else {
    if (word.empty() || word.size() > sizeof upper) return nullptr;
    for (size_t i = 0; i < word.size(); ++i) {
      char c = word[i];
      upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    w = std::string_view(upper, word.size());
  }
  for (const TInstruction& in : kInstructions)
    if (in.Word == w) return &in;
  return nullptr;
}

std::string TraceLine(const TInstruction& instruction, std::string_view params, int64_t sp) {
  std::string line(instruction.Trace);
  line += ' ';
  line += params;
  if (!instruction.TraceSp.empty()) {
    line += instruction.TraceSp;
    line += std::to_string(sp);
  }
  return line;
}

namespace {
// Splits a trimmed line into its command word and parameters (after the first space).
std::pair<std::string_view, std::string_view> SplitCommand(std::string_view cmd) {
  size_t sp = cmd.find(' ');
  if (sp == std::string_view::npos) return {cmd, {}};
  return {cmd.substr(0, sp), cmd.substr(sp + 1)};
}

bool Blank(std::string_view line) { return line.empty() || line.front() == ';'; }
} // namespace

std::string_view TInterpreter::ParamsOf(int32_t lineIndex) const {
  return SplitCommand(numbers::TrimView(TheProgram[static_cast<size_t>(lineIndex)])).second;
}

void TInterpreter::SetLineDecoding(bool on) {
  decoding_ = on;
  decoded_.clear();
  runLines_.clear();
}

namespace {
struct TOperandText {
  TOperandForm Form = TOperandForm::Number;
  int Reg = 0;
  int64_t Value = 0;
  bool Counted = false; // a number, counted on every execution
};

// Decodes an operand that ParseParam would accept without error whatever the machine state,
// except for the run-time address test of [A]..[D] and [D+-n]. False: keep the text path.
bool DecodeOperand(std::string_view text, uint32_t memorySize, TOperandText& out) {
  text = numbers::TrimView(text);
  bool address = false;
  if (!text.empty() && text.front() == '[') {
    if (text.size() < 2 || text.back() != ']') return false;
    text = numbers::TrimView(text.substr(1, text.size() - 2));
    address = true;
  }
  auto split = numbers::SplitOperator(text);
  int reg = numbers::RegisterIndex(split.Left);
  if (reg >= 0) {
    const bool indexed = address && reg == RegisterDIndex;
    if (split.Op && !indexed && !split.Right.empty()) return false;
    out.Reg = reg;
    if (!address) {
      out.Form = TOperandForm::Register;
      return true;
    }
    if (!indexed || split.Right.empty()) {
      out.Form = TOperandForm::MemRegister;
      return true;
    }
    // The offset must be a plain number operand.
    std::string_view off = split.Right;
    if (!off.empty() && off.front() == '[') return false;
    auto inner = numbers::SplitOperator(off);
    if (numbers::RegisterIndex(inner.Left) >= 0) return false;
    int64_t v = 0;
    if (!numbers::ParseNumber(off, v).empty()) return false;
    out.Form = TOperandForm::MemDOffset;
    out.Value = split.Op == '+' ? v : -v;
    out.Counted = true;
    return true;
  }
  int64_t v = 0;
  if (!numbers::ParseNumber(text, v).empty()) return false;
  if (address && v >= static_cast<int64_t>(memorySize)) return false;
  out.Form = address ? TOperandForm::MemNumber : TOperandForm::Number;
  out.Value = v;
  out.Counted = true;
  return true;
}
} // namespace

void TInterpreter::Decode() {
  runLines_.clear();
  // A jump holds the distance to its target in 32 bits (see TDecodedLine::SrcValue).
  if (TheProgram.size() >= (size_t{1} << 26)) throw std::bad_alloc();
  // One more: the line after the last ends the run, so the run needs no bounds test.
  decoded_.assign(TheProgram.size() + 1, TDecodedLine{});
  decoded_.shrink_to_fit();
  for (size_t i = 0; i < TheProgram.size(); ++i) {
    Decode(TheProgram[i], decoded_[i], static_cast<int32_t>(i));
    decoded_[i].Exec = &TExecutors::First;
  }
  decoded_.back().Exec = &TExecutors::End;
  slotByKey_.clear();
  slotByKey_.rehash(0);
  ApplyBreakpoints();
}

void TInterpreter::SetBreakpoints(std::vector<int32_t> lines) {
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  breakLines_ = std::move(lines);
  // In place: a run further up the stack reads the same lines.
  if (Decoded()) ApplyBreakpoints();
}

int32_t TInterpreter::BreakStopLine(int32_t line) const {
  const int32_t count = LineCount();
  if (line < 0) return -1;
  while (line < count && Blank(numbers::TrimView(TheProgram[static_cast<size_t>(line)]))) ++line;
  return line < count ? line : -1;
}

// The distance in bytes from line From to line To, as a jump holds it.
static int32_t Distance(int32_t from, int32_t to) {
  return static_cast<int32_t>((to - from) * static_cast<int32_t>(sizeof(TDecodedLine)));
}

void TInterpreter::Decode(std::string_view text, TDecodedLine& line, int32_t index) {
  std::string_view cmd = numbers::TrimView(text);
  if (Blank(cmd)) return; // as NOP
  auto [word, params] = SplitCommand(cmd);
  const TInstruction* in = FindInstruction(word);
  line.Text = true;
  line.Next = false; // the text's executor sets the next line
  if (!in || !decoding_) return;
  const uint32_t mem = machine_.MemorySize;
  auto number = [&](const TOperandText& o) {
    return o.Counted ? Slot(CatNumber, std::to_string(o.Value < 0 ? -o.Value : o.Value)) : -1;
  };
  // A register operand keeps its register's index, any other its number or address.
  auto value = [](const TOperandText& o) {
    return static_cast<int32_t>(
        o.Form == TOperandForm::Register || o.Form == TOperandForm::MemRegister ? o.Reg : o.Value);
  };
  TDecodedLine d;
  switch (in->Operands) {
  case TOperandKind::Unset: return;
  case TOperandKind::Two: {
    size_t comma = params.find(',');
    TOperandText dst, src;
    if (comma == std::string_view::npos || !DecodeOperand(params.substr(comma + 1), mem, src) ||
        !DecodeOperand(params.substr(0, comma), mem, dst))
      return;
    d.SrcForm = src.Form;
    d.SrcValue = value(src);
    d.SrcSlot = number(src);
    d.DstForm = dst.Form;
    d.DstValue = value(dst);
    d.DstSlot = number(dst);
    break;
  }
  case TOperandKind::One: {
    TOperandText o;
    if (!DecodeOperand(params, mem, o)) return;
    d.DstForm = o.Form;
    d.DstValue = value(o);
    d.DstSlot = number(o);
    break;
  }
  case TOperandKind::Target: {
    int64_t v = LabelLineNum(params);
    const bool label = v >= 0;
    if (!label && (params.empty() || !numbers::ParseNumber(params, v).empty())) return;
    if (v < 1 || v > LineCount()) return;
    d.DstValue = static_cast<int32_t>(v - 1);
    d.SrcValue = Distance(index, d.DstValue);
    d.DstSlot = label ? Slot(CatLabel, utf8::Upper(params)) : -1;
    if (in->Operation == TOpCode::Call) d.SrcSlot = Slot(CatSubroutineCall, utf8::Upper(params));
    break;
  }
  case TOperandKind::Number: {
    int64_t v = 0;
    if (params.empty() || !numbers::ParseNumber(params, v).empty()) return;
    d.SrcValue = static_cast<int32_t>(v);
    d.SrcSlot = Slot(CatNumber, std::to_string(v));
    break;
  }
  case TOperandKind::None:
    if (!params.empty()) return; // the message comes from the text
    break;
  case TOperandKind::Ignored: break;
  }
  TakeRow(*in, d);
  line = d;
}

// What every decoded line of a row has from it: the next line, what the run counts and traces.
void TInterpreter::TakeRow(const TInstruction& row, TDecodedLine& d) {
  d.Op = row.Operation;
  d.Next = row.After == TAfter::NextLine;
  d.RunCounts = !row.CountsItself;
  d.TraceFirst = TracesFirst(row);
  d.TraceJump = TracesJumping(row);
}

namespace {
TOperandForm FormOf(TParamType type) {
  switch (type) {
  case ptRegister: return TOperandForm::Register;
  case ptValue: return TOperandForm::Number;
  case ptAddress: return TOperandForm::MemNumber;
  }
  return TOperandForm::Number;
}

std::string LowerAscii(std::string_view word) {
  std::string out(word);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}
} // namespace

// Only the operands and the operation: the line stays a text line in its state.
Status TInterpreter::DecodeText(const TInstruction& row, const std::string& params,
                                TDecodedLine& line) {
  line.Op = row.Operation;
  line.SrcForm = line.DstForm = TOperandForm::Number;
  line.SrcValue = line.DstValue = 0;
  line.SrcSlot = line.DstSlot = -1;
  TParamType type;
  int64_t value = 0;
  switch (row.Operands) {
  case TOperandKind::Unset: break;
  case TOperandKind::Two: {
    size_t comma = params.find(',');
    if (comma == std::string::npos)
      return "У команды " + std::string(row.Word) + " должно быть 2 параметра";
    std::string_view all(params);
    Status s = ParseParamAt(numbers::TrimView(all.substr(comma + 1)), type, value, 0);
    if (!IsOk(s)) return s;
    line.SrcForm = FormOf(type);
    line.SrcValue = static_cast<int32_t>(value);
    s = ParseParamAt(numbers::TrimView(all.substr(0, comma)), type, value, 0);
    if (!IsOk(s)) return s;
    line.DstForm = FormOf(type);
    line.DstValue = static_cast<int32_t>(value);
    break;
  }
  case TOperandKind::One: {
    if (numbers::TrimView(params).empty())
      return "У команды " + std::string(row.Word) + " должен быть 1 параметр";
    Status s = ParseParamAt(numbers::TrimView(params), type, value, 0);
    if (!IsOk(s)) return s;
    line.DstForm = FormOf(type);
    line.DstValue = static_cast<int32_t>(value);
    break;
  }
  case TOperandKind::Target: {
    Status s = ResolveTarget(params, value);
    if (!IsOk(s)) return s;
    line.DstValue = static_cast<int32_t>(value - 1);
    line.SrcValue = Distance(IndexOf(line), line.DstValue);
    if (row.Operation == TOpCode::Call) line.SrcSlot = Slot(CatSubroutineCall, utf8::Upper(params));
    break;
  }
  case TOperandKind::Number: {
    Status s = ParseNumber(params, value, true);
    if (!IsOk(s)) return s;
    line.SrcValue = static_cast<int32_t>(value);
    break;
  }
  case TOperandKind::None:
    if (!params.empty())
      return "У команды " + LowerAscii(row.Word) + " не должно быть параметров";
    break;
  case TOperandKind::Ignored: break;
  }
  return kOk;
}

// Numbers and labels were counted as the text was decoded; the command after its success.
TNextLine TExecutors::Text(TInterpreter& in, const TDecodedLine& d) {
  const int32_t l = in.IndexOf(d);
  const std::string_view cmd = numbers::TrimView(in.TheProgram[static_cast<size_t>(l)]);
  auto [word, paramsView] = SplitCommand(cmd);
  const TInstruction* row = FindInstruction(word);
  if (!row) return in.Fail("Неизвестная команда " + numbers::Quoted(word));
  if (row->After == TAfter::NextLine) in.NextLNum = l + 1;
  const std::string params(paramsView);
  if (TracesFirst(*row)) in.Trace(row->Operation, params);
  // A text line's operands are decoded anew at each run, into the line itself.
  TDecodedLine& line = const_cast<TDecodedLine&>(d);
  Status s = in.DecodeText(*row, params, line);
  if (!IsOk(s)) return in.Fail(std::move(s));
  if (TracesJumping(*row) && Jumps(row->Jump, in.machine_.Flags)) in.Trace(row->Operation, params);
  const TNextLine next = row->Steps[static_cast<size_t>(TShape::Any)](in, line);
  if (next == TNextLine(kLineError) || next == TNextLine(kLineHalt)) return next;
  if (!row->CountsItself) in.CountIf(CommandSlotOf(*row, line.SrcValue));
  return next;
}

void TInterpreter::TraceRow(int32_t lineIndex) {
  Trace(decoded_[static_cast<size_t>(lineIndex)].Op, ParamsOf(lineIndex));
}

void TInterpreter::TraceBefore(const TDecodedLine& d, int32_t lineIndex) {
  if (d.TraceFirst || (d.TraceJump && Jumps(InstructionOf(d.Op).Jump, machine_.Flags)))
    TraceRow(lineIndex);
}

} // namespace tarvel
