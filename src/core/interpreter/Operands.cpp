// Numbers and operands: the text path, which also counts every number met.
#include "interpreter/Interpreter.h"
#include "interpreter/Numbers.h"

namespace tarvel {

namespace {
// Deeper nesting than this ([D+[D+[D+...]]]) is refused rather than recursed into.
constexpr int kMaxOperandDepth = 32;
} // namespace

Status TInterpreter::ParseNumber(const std::string& param, int64_t& value, bool addToStatistics) {
  // An empty parameter returns before value is written.
  if (param.empty()) return "Отсутствует число";
  auto err = numbers::ParseNumber(param, value);
  // Counts the value even on failure, since ParseBase leaves the digits read so far: "12X" counts
  // "12".
  if (addToStatistics) stats_.IncProperty(CatNumber, std::to_string(value));
  return err.empty() ? kOk : err;
}

Status TInterpreter::AddressTest(int64_t address) const {
  // Valid addresses are 0 to MemorySize-1.
  if (address < 0 || address >= static_cast<int64_t>(machine_.MemorySize))
    return "Адрес " + std::to_string(address) + " находится за пределами памяти";
  return kOk;
}

Status TInterpreter::ParseParam(const std::string& param, TParamType& paramType,
                                int64_t& paramValue) {
  return ParseParamAt(param, paramType, paramValue, 0);
}

Status TInterpreter::ParseParamAt(std::string_view param, TParamType& paramType,
                                  int64_t& paramValue, int depth) {
  // depth grows by one for each nested right operand, so nesting stops after kMaxOperandDepth
  // levels.
  if (depth > kMaxOperandDepth) return "Слишком сложный операнд " + numbers::Quoted(param);
  paramType = ptValue;
  if (!param.empty() && param.front() == '[') {
    // Brackets are stripped and the inside trimmed; the operand then names a memory address.
    if (param.back() != ']' || param.size() < 2) return "Ожидается \"]\"";
    param = numbers::TrimView(param.substr(1, param.size() - 2));
    paramType = ptAddress;
  }
  auto split = numbers::SplitOperator(param);
  int reg = numbers::RegisterIndex(split.Left);
  if (reg >= 0) {
    // Only D inside brackets may take an offset.
    const bool indexed = reg == RegisterDIndex && paramType == ptAddress;
    // A bare trailing sign (B+) leaves the register alone; A+1 is refused.
    if (split.Op && !indexed && !split.Right.empty())
      return "Недопустимый операнд " + numbers::Quoted(param) +
             ": прибавлять и вычитать можно только в виде [D+число] или [D-число]";
    // A bare register used as a value yields its index, not its contents.
    if (paramType == ptValue) {
      paramType = ptRegister;
      paramValue = reg;
      return kOk;
    }
    // Inside brackets the register's contents are the address.
    paramValue = machine_.Registers[static_cast<size_t>(reg)];
    if (indexed && !split.Right.empty()) {
      TParamType t2;
      int64_t v2 = 0;
      // The offset is parsed as an operand of its own; a bracketed offset comes back as an address
      // and is refused. For example, with D = 10, "[D+5]" gives 15 before the memory check.
      Status s = ParseParamAt(split.Right, t2, v2, depth + 1);
      if (!IsOk(s)) return s;
      if (t2 != ptValue) return "Недопустимый тип операнда";
      paramValue = split.Op == '+' ? paramValue + v2 : paramValue - v2;
    }
    return AddressTest(paramValue);
  }
  // Anything that is not a register name is read as a number and counted in the statistics.
  Status s = ParseNumber(std::string(param), paramValue, true);
  if (!IsOk(s)) return s;
  return paramType == ptAddress ? AddressTest(paramValue) : kOk;
}

} // namespace tarvel
