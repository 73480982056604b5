// What the steps share, and the rare cases of the data rows: operands resolved as they come,
// MOV's every form, failures.
#include <utility>

#include "interpreter/Instructions.h"

namespace tarvel {

// "one" picks the wording for the only parameter of a one-operand command rather than the first of
// two.
std::string DestinationMessage(TOpCode op, bool one) {
  return std::string(one ? "Параметром" : "Первым параметром") + " команды " +
         std::string(InstructionOf(op).Word) + " должно быть имя регистра или адрес ячейки памяти";
}

// Register and number forms return at once. The two register-based memory forms compute an address
// and test it against MemorySize. Example: [D+3] with D=10 and 256 cells gives 13, which is in
// range; with D=254 it gives 257, and AddressTest's status goes to err_. MemNumber is returned
// without a test because decoding tested it already.
bool TExecutors::Resolve(TInterpreter& in, TOperandForm form, int32_t value, TParamType& type,
                         int64_t& out) {
  const TMachine& m = in.machine_;
  switch (form) {
  case TOperandForm::Register: type = ptRegister; out = value; return true;
  case TOperandForm::Number: type = ptValue; out = value; return true;
  case TOperandForm::MemNumber: type = ptAddress; out = value; return true;
  case TOperandForm::MemRegister: out = m.Registers[static_cast<size_t>(value)]; break;
  case TOperandForm::MemDOffset: out = m.Registers[RegisterDIndex] + value; break;
  }
  type = ptAddress;
  if (out >= 0 && out < static_cast<int64_t>(m.MemorySize)) return true;
  in.err_ = in.AddressTest(out);
  return false;
}

// Counted tells how many operands had been resolved when the line failed: 1 counts the source
// slot, 2 counts the source and the destination, and 0 counts neither.
TNextLine TExecutors::Failed(TInterpreter& in, const TDecodedLine& d, int counted,
                             Status message) {
  if (counted > 0) in.CountIf(d.SrcSlot);
  if (counted > 1) in.CountIf(d.DstSlot);
  in.err_ = std::move(message);
  return kLineError;
}

bool TExecutors::StoreNoted(TInterpreter& in, const TDecodedLine& d, int64_t address,
                            uint64_t value, int32_t bytes) {
  // A failed write leaves its status in err_ and returns false.
  Status s = in.machine_.WriteToMemory(address, static_cast<int64_t>(value), bytes, in.IndexOf(d));
  if (IsOk(s)) return true;
  in.err_ = std::move(s);
  return false;
}

TNextLine TExecutors::MovAny(TInterpreter& in, const TDecodedLine& d) {
  TMachine& m = in.machine_;
  TParamType dt, st;
  int64_t dv = 0, sv = 0;
  // The source is resolved first, so a failure there counts only the source, while a failure in
  // the destination counts both.
  if (!Resolve(in, d.SrcForm, d.SrcValue, st, sv)) return Failed(in, d, 1, in.err_);
  if (!Resolve(in, d.DstForm, d.DstValue, dt, dv)) return Failed(in, d, 2, in.err_);
  const int32_t line = in.IndexOf(d);
  Status s = kOk;
  if (dt == ptRegister) {
    const auto& rd = m.RegisterDescriptions[static_cast<size_t>(dv)];
    const size_t r = static_cast<size_t>(dv);
    if (st == ptValue) {
      // A number above the register's Max fails with an overflow rather than being cut.
      if (sv > rd.Max) return Failed(in, d, 2, "Переполнение регистра " + rd.Name);
      in.SetRegister(r, sv);
    } else if (st == ptRegister) {
      in.SetRegister(r, m.Registers[static_cast<size_t>(sv)]);
    } else if (dv == RegisterDIndex) { // a load takes a word into D, a byte elsewhere
      // Resolve tested only sv, so sv+1 is checked here. The word is little-endian: cells holding
      // 0x34 and 0x12 give 0x1234, which is 4660.
      if (sv + 1 >= static_cast<int64_t>(m.MemorySize))
        return Failed(in, d, 2, "Выход за пределы памяти");
      in.SetRegister(r, m.TheMemory[static_cast<size_t>(sv)] +
                            256 * m.TheMemory[static_cast<size_t>(sv + 1)]);
    } else {
      in.SetRegister(r, m.TheMemory[static_cast<size_t>(sv)]);
    }
  } else { // a memory cell, also a bare number as the address
    if (st == ptValue) {
      // A cell holds one byte, so a number above 255 fails.
      if (sv > 255) return Failed(in, d, 2, "Переполнение ячейки " + std::to_string(dv));
      s = m.WriteToMemoryB(dv, static_cast<uint8_t>(sv), line);
    } else if (st == ptRegister) {
      const auto& rs = m.RegisterDescriptions[static_cast<size_t>(sv)];
      int64_t v = m.Registers[static_cast<size_t>(sv)];
      // A register with at most 256 values stores one byte; a wider one stores a word.
      s = rs.MaxPlus1 <= 256 ? m.WriteToMemoryB(dv, static_cast<uint8_t>(v & 0xFF), line)
                             : m.WriteToMemoryW(dv, static_cast<uint16_t>(v & 0xFFFF), line);
    } else {
      // Memory to memory copies one byte.
      s = m.WriteToMemoryB(dv, m.TheMemory[static_cast<size_t>(sv)], line);
    }
  }
  // A write failure counts both operands before it is reported.
  return IsOk(s) ? Next(d) : Failed(in, d, 2, std::move(s));
}

} // namespace tarvel
