// One line: finding its row in the instruction table, decoding it, and executing it from its
// text or its decoded form.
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
  decoded_.assign(TheProgram.size(), TDecodedLine{});
  decoded_.shrink_to_fit();
  for (size_t i = 0; i < TheProgram.size(); ++i) Decode(TheProgram[i], decoded_[i]);
  slotByKey_.clear();
  slotByKey_.rehash(0);
  ApplyBreakpoints();
}

void TInterpreter::SetBreakpoints(std::vector<int32_t> lines) {
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  breakLines_ = std::move(lines);
  // In place: a run further up the stack reads the same lines.
  if (decoded_.size() == TheProgram.size()) ApplyBreakpoints();
}

int32_t TInterpreter::BreakStopLine(int32_t line) const {
  const int32_t count = LineCount();
  if (line < 0) return -1;
  while (line < count && Blank(numbers::TrimView(TheProgram[static_cast<size_t>(line)]))) ++line;
  return line < count ? line : -1;
}

// The flag goes on the line the run stops at, so the run loop checks one byte per line.
void TInterpreter::ApplyBreakpoints() {
  for (TDecodedLine& d : decoded_) d.Break = false;
  for (int32_t line : breakLines_) {
    const int32_t at = BreakStopLine(line);
    if (at >= 0) decoded_[static_cast<size_t>(at)].Break = true;
  }
}

void TInterpreter::Decode(std::string_view text, TDecodedLine& line) {
  std::string_view cmd = numbers::TrimView(text);
  if (Blank(cmd)) {
    line.Code = TLineCode::Empty;
    return;
  }
  auto [word, params] = SplitCommand(cmd);
  const TInstruction* in = FindInstruction(word);
  line.Code = TLineCode::Text;
  if (!in || !decoding_) return;
  line.Op = in->Operation;
  const uint32_t mem = machine_.MemorySize;
  auto number = [&](const TOperandText& o) {
    return o.Counted ? Slot(CatNumber, std::to_string(o.Value < 0 ? -o.Value : o.Value)) : -1;
  };
  switch (in->Operands) {
  case TOperandKind::Two: {
    size_t comma = params.find(',');
    TOperandText dst, src;
    if (comma == std::string_view::npos || !DecodeOperand(params.substr(comma + 1), mem, src) ||
        !DecodeOperand(params.substr(0, comma), mem, dst))
      return;
    line.SrcForm = src.Form;
    line.SrcReg = static_cast<uint8_t>(src.Reg);
    line.SrcValue = static_cast<int32_t>(src.Value);
    line.SrcSlot = number(src);
    line.DstForm = dst.Form;
    line.DstReg = static_cast<uint8_t>(dst.Reg);
    line.DstValue = static_cast<int32_t>(dst.Value);
    line.DstSlot = number(dst);
    line.Code = TLineCode::Decoded;
    if (dst.Form == TOperandForm::Register && src.Form == TOperandForm::Number) {
      switch (in->Operation) {
      case TOpCode::Mov: line.Code = TLineCode::MovRN; break;
      case TOpCode::Add: line.Code = TLineCode::AddRN; break;
      case TOpCode::Sub: line.Code = TLineCode::SubRN; break;
      case TOpCode::Cmp: line.Code = TLineCode::CmpRN; break;
      case TOpCode::Mul:
      case TOpCode::Div:
      case TOpCode::Mod:
      case TOpCode::Not:
      case TOpCode::And:
      case TOpCode::Or:
      case TOpCode::Push:
      case TOpCode::Pop:
      case TOpCode::Jp:
      case TOpCode::Jz:
      case TOpCode::Jnz:
      case TOpCode::Jc:
      case TOpCode::Jnc:
      case TOpCode::Call:
      case TOpCode::Ret:
      case TOpCode::Loop:
      case TOpCode::Int:
      case TOpCode::Hlt:
      case TOpCode::In:
      case TOpCode::Nop: break;
      }
    }
    return;
  }
  case TOperandKind::One: {
    TOperandText o;
    if (!DecodeOperand(params, mem, o)) return;
    line.DstForm = o.Form;
    line.DstReg = static_cast<uint8_t>(o.Reg);
    line.DstValue = static_cast<int32_t>(o.Value);
    line.DstSlot = number(o);
    line.Code = TLineCode::Decoded;
    return;
  }
  case TOperandKind::Target: {
    int64_t v = LabelLineNum(params);
    const bool label = v >= 0;
    if (!label && (params.empty() || !numbers::ParseNumber(params, v).empty())) return;
    if (v < 1 || v > LineCount()) return;
    const std::string upper = label || in->Operation == TOpCode::Call ? utf8::Upper(params) : "";
    line.DstValue = static_cast<int32_t>(v);
    line.DstSlot = label ? Slot(CatLabel, upper) : -1;
    if (in->Operation == TOpCode::Call) line.SrcSlot = Slot(CatSubroutineCall, upper);
    line.Code = TLineCode::Decoded;
    switch (in->Jump) {
    case TJump::Always: line.Code = TLineCode::Jp; break;
    case TJump::IfZ: line.Code = TLineCode::Jz; break;
    case TJump::IfNotZ: line.Code = TLineCode::Jnz; break;
    case TJump::IfC: line.Code = TLineCode::Jc; break;
    case TJump::IfNotC: line.Code = TLineCode::Jnc; break;
    case TJump::None: break; // CALL and LOOP keep the general decoded form
    }
    return;
  }
  case TOperandKind::Number: {
    int64_t v = 0;
    if (params.empty() || !numbers::ParseNumber(params, v).empty()) return;
    line.SrcValue = static_cast<int32_t>(v);
    line.SrcSlot = Slot(CatNumber, std::to_string(v));
    line.Code = TLineCode::Decoded;
    return;
  }
  case TOperandKind::None: line.Code = TLineCode::Decoded; return;
  case TOperandKind::Ignored:
    line.Code = in->Operation == TOpCode::Nop ? TLineCode::Empty : TLineCode::Decoded;
    return;
  }
}

TLineEnd TInterpreter::ExecuteText(std::string_view line, Status& error) {
  std::string_view cmd = numbers::TrimView(line);
  if (Blank(cmd)) {
    NextLNum = LNum + 1;
    return TLineEnd::Next;
  }
  auto [word, paramsView] = SplitCommand(cmd);
  const TInstruction* in = FindInstruction(word);
  if (!in) {
    error = "Неизвестная команда " + numbers::Quoted(word);
    return TLineEnd::Error;
  }
  const std::string params(paramsView);
  Status s = in->Handler ? (this->*in->Handler)(params) : kOk;
  switch (in->Operation) {
  case TOpCode::Hlt: return TLineEnd::Halt;
  case TOpCode::Jp:
  case TOpCode::Jz:
  case TOpCode::Jnz:
  case TOpCode::Jc:
  case TOpCode::Jnc:
  case TOpCode::Call:
  case TOpCode::Ret:
  case TOpCode::Loop: break; // the handler set the next line
  case TOpCode::Mov:
  case TOpCode::Add:
  case TOpCode::Sub:
  case TOpCode::Cmp:
  case TOpCode::Mul:
  case TOpCode::Div:
  case TOpCode::Mod:
  case TOpCode::Not:
  case TOpCode::And:
  case TOpCode::Or:
  case TOpCode::Push:
  case TOpCode::Pop:
  case TOpCode::Int:
  case TOpCode::In:
  case TOpCode::Nop: NextLNum = LNum + 1; break;
  }
  if (IsOk(s)) return TLineEnd::Next;
  error = std::move(s);
  return TLineEnd::Error;
}

namespace {
TParamType TypeOf(TOperandForm f) {
  switch (f) {
  case TOperandForm::Register: return ptRegister;
  case TOperandForm::Number: return ptValue;
  case TOperandForm::MemNumber:
  case TOperandForm::MemRegister:
  case TOperandForm::MemDOffset: return ptAddress;
  }
  return ptValue;
}
} // namespace

TLineEnd TInterpreter::ExecuteDecoded(const TDecodedLine& c, Status& error) {
  const auto& regs = machine_.Registers;
  // Resolves an operand exactly as ParseParam resolves its text.
  auto resolve = [&](TOperandForm form, int reg, int32_t value, int32_t slot, int64_t& out) {
    switch (form) {
    case TOperandForm::Register: out = reg; return true;
    case TOperandForm::Number:
    case TOperandForm::MemNumber:
      Count(slot);
      out = value;
      return true;
    case TOperandForm::MemRegister: out = regs[static_cast<size_t>(reg)]; break;
    case TOperandForm::MemDOffset:
      Count(slot);
      out = regs[RegisterDIndex] + value;
      break;
    }
    if (out < 0 || out >= static_cast<int64_t>(machine_.MemorySize)) {
      error = AddressTest(out);
      return false;
    }
    return true;
  };
  auto failed = [&] {
    error = err_;
    return TLineEnd::Error;
  };
  int64_t sv = 0, dv = 0;
  const int32_t target = c.DstValue;
  switch (c.Op) {
  case TOpCode::Mov:
  case TOpCode::Add:
  case TOpCode::Sub:
  case TOpCode::Cmp:
  case TOpCode::Mul:
  case TOpCode::Div:
  case TOpCode::Mod:
  case TOpCode::And:
  case TOpCode::Or:
  case TOpCode::In:
    if (!resolve(c.SrcForm, c.SrcReg, c.SrcValue, c.SrcSlot, sv) ||
        !resolve(c.DstForm, c.DstReg, c.DstValue, c.DstSlot, dv)) {
      NextLNum = LNum + 1;
      return TLineEnd::Error;
    }
    NextLNum = LNum + 1;
    return ExecTwoOp(c.Op, TypeOf(c.DstForm), dv, TypeOf(c.SrcForm), sv) ? TLineEnd::Next
                                                                         : failed();
  case TOpCode::Not:
  case TOpCode::Push:
  case TOpCode::Pop: {
    if (c.Op != TOpCode::Not) Trace(c.Op, ParamsOf(LNum));
    NextLNum = LNum + 1;
    if (!resolve(c.DstForm, c.DstReg, c.DstValue, c.DstSlot, dv)) return TLineEnd::Error;
    const TParamType t = TypeOf(c.DstForm);
    const bool ok = c.Op == TOpCode::Not    ? ExecNot(t, dv)
                    : c.Op == TOpCode::Push ? ExecPush(t, dv)
                                            : ExecPop(t, dv);
    return ok ? TLineEnd::Next : failed();
  }
  case TOpCode::Jp:
  case TOpCode::Jz:
  case TOpCode::Jnz:
  case TOpCode::Jc:
  case TOpCode::Jnc:
    if (c.Op == TOpCode::Jp) Trace(c.Op, ParamsOf(LNum));
    if (c.DstSlot >= 0) Count(c.DstSlot);
    return ExecJump(c.Op, traceOn_ ? ParamsOf(LNum) : std::string_view(), target) ? TLineEnd::Next
                                                                                  : failed();
  case TOpCode::Call:
    Trace(c.Op, ParamsOf(LNum));
    if (c.DstSlot >= 0) Count(c.DstSlot);
    return ExecCall(target, {}, c.SrcSlot) ? TLineEnd::Next : failed();
  case TOpCode::Loop:
    if (c.DstSlot >= 0) Count(c.DstSlot);
    return ExecLoop(target) ? TLineEnd::Next : failed();
  case TOpCode::Ret: return ExecRet(ParamsOf(LNum)) ? TLineEnd::Next : failed();
  case TOpCode::Int:
    Trace(c.Op, ParamsOf(LNum));
    Count(c.SrcSlot);
    NextLNum = LNum + 1;
    return ExecInt(c.SrcValue) ? TLineEnd::Next : failed();
  case TOpCode::Hlt: return TLineEnd::Halt;
  case TOpCode::Nop: NextLNum = LNum + 1; return TLineEnd::Next;
  }
  return TLineEnd::Next;
}

Status TInterpreter::DoCommand(int32_t cmdNum) {
  Status error;
  return ExecuteLine(cmdNum, error) == TLineEnd::Error ? error : kOk;
}

TLineEnd TInterpreter::ExecuteLine(int32_t cmdNum, Status& error) {
  try {
    return ExecuteOne(cmdNum, error);
  } catch (const std::bad_alloc&) {
    error = kOutOfMemoryMessage;
    return TLineEnd::Error;
  }
}

TLineEnd TInterpreter::ExecuteOne(int32_t cmdNum, Status& error) {
  if (decoded_.size() != TheProgram.size()) Decode();
  ResyncSlots();
  traceOn_ = logger_ && logger_->Enabled(10);
  const TLineEnd end = ExecuteAt(cmdNum, error);
  pendingDelayMs_ = 0; // nobody to wait with: RunLines waits through its host
  return end;
}

TLineEnd TInterpreter::ExecuteAt(int32_t cmdNum, Status& error) {
  LNum = cmdNum;
  machine_.WritingLine = cmdNum; // the writer of the video bytes this line writes
  const TDecodedLine& c = decoded_[static_cast<size_t>(cmdNum)];
  switch (c.Code) {
  case TLineCode::Empty: NextLNum = LNum + 1; return TLineEnd::Next;
  case TLineCode::Text: return ExecuteText(TheProgram[static_cast<size_t>(cmdNum)], error);
  case TLineCode::Decoded:
  case TLineCode::MovRN:
  case TLineCode::AddRN:
  case TLineCode::SubRN:
  case TLineCode::CmpRN:
  case TLineCode::Jp:
  case TLineCode::Jz:
  case TLineCode::Jnz:
  case TLineCode::Jc:
  case TLineCode::Jnc: return ExecuteDecoded(c, error);
  }
  return TLineEnd::Next;
}

} // namespace tarvel
