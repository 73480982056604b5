// The program text, its labels, jump targets and the preparation of a run.
#include "interpreter/Compiled.h"
#include "interpreter/Interpreter.h"
#include "interpreter/Numbers.h"
#include "lib/LogFile.h"
#include "lib/Utf8.h"

namespace tarvel {

TInterpreter::TInterpreter(TMachine& machine, TStatistics& statistics, TLogger* logger)
    : machine_(machine), stats_(statistics), logger_(logger) {
  static const char* const names[cnCount] = {
      "MOV", "ADD", "SUB", "CMP",  "MUL",  "DIV",  "MOD",  "NOT",  "AND",    "OR",     "IN",    "PUSH",
      "POP", "JP",  "JZ",  "JNZ",  "JC",   "JNC",  "CALL", "RET",  "LOOP",   "INT 16", "INT 21", "INT 22"};
  for (int i = 0; i < cnCount; ++i) commandRefs_[i] = {CatCommand, names[i], 0, -1};
}

TInterpreter::~TInterpreter() = default;

bool TInterpreter::LogOn() const { return logger_ && logger_->Enabled(10); }

void TInterpreter::Log(const std::string& text) {
  if (LogOn()) logger_->WriteToLog(10, text, 0);
}

Status TInterpreter::GetProgLabels(const std::vector<std::string>& editorLines) {
  ProgLabels.clear();
  TheProgram.clear();
  labelLines_.clear();
  compiled_.clear();
  TheProgram.reserve(editorLines.size());
  for (size_t l = 0; l < editorLines.size(); ++l) {
    std::string s = utf8::Trim(editorLines[l]);
    char32_t cp = 0;
    size_t i = s.empty() ? 0 : static_cast<size_t>(utf8::DecodeAt(s, 0, cp));
    if (s.empty() || !utf8::IsLetter(cp)) {
      TheProgram.push_back(std::move(s));
      continue;
    }
    bool labelled = false;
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
      TheProgram.push_back(std::move(s));
      continue;
    }
    std::string name = s.substr(0, i);
    if (LabelLineNum(name) >= 0)
      return "Повторное объявление метки " + name + " в строке " + std::to_string(l + 1);
    ProgLabels.push_back({name, static_cast<int32_t>(l + 1)});
    labelLines_.emplace(utf8::Upper(name), static_cast<int32_t>(l + 1));
    TheProgram.push_back(s.substr(i + 1));
  }
  return kOk;
}

int32_t TInterpreter::LabelLineNum(const std::string& labelName) const {
  auto it = labelLines_.find(utf8::Upper(labelName));
  return it == labelLines_.end() ? -1 : it->second;
}

Status TInterpreter::ParseLineNumber(const std::string& param, int64_t& value) {
  value = LabelLineNum(param);
  if (value >= 0) {
    stats_.IncProperty(CatLabel, utf8::Upper(param));
    return kOk;
  }
  return ParseNumber(param, value, false);
}

Status TInterpreter::InitProgram(const std::vector<std::string>& editorLines) {
  machine_.ClearMemory();
  machine_.ClearRegisters();
  machine_.ClearPorts();
  stats_.ClearSubroutines();
  stats_.Clear();
  machine_.PressedKey = 0;
  LNum = 0;
  NextLNum = 1;
  Status s = GetProgLabels(editorLines);
  if (IsOk(s)) Compile();
  return s;
}

} // namespace tarvel
