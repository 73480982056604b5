// Task specs: parsing, applying to the current task, and printing the current task as one.
#include "tasks/TaskSpec.h"

#include <charconv>

#include "lib/Utf8.h"
#include "machine/Machine.h"
#include "tasks/Assignments.h"
#include "tasks/TaskKinds.h"

namespace tarvel {

namespace {

bool ToInt(const std::string& s, int32_t& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = s.find(sep, start);
    parts.push_back(
        utf8::Trim(s.substr(start, at == std::string::npos ? std::string::npos : at - start)));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// Letters of the task alphabet only, upper-cased; Count 0 means any number from 1.
Status Letters(const std::string& text, size_t count, std::string& out) {
  out = utf8::Upper(utf8::Trim(text));
  const size_t n = utf8::Length(out);
  if (n == 0 || (count != 0 && n != count))
    return count == 1 ? "Нужна одна буква" : "Нужно " + std::to_string(count) + " буквы";
  for (char32_t cp : utf8::Decode(out))
    if (utf8::CharPos(Alphabet, cp) == 0)
      return "Буква " + utf8::Encode(cp) + " не найдена в алфавите.";
  return kOk;
}

Status Coordinates(const std::vector<std::string>& parts, TTaskSpec& spec) {
  if (!ToInt(parts[1], spec.X) || !ToInt(parts[2], spec.Y) || spec.X < 0 || spec.Y < 0)
    return "Координаты должны быть целыми числами не меньше 0";
  return kOk;
}

// A refusal names the whole spec it was found in.
Status InSpec(const Status& s, const TSpecText& t) {
  return IsOk(s) ? kOk : s + " (задание \"" + t.Whole + "\")";
}

} // namespace

Status ParseTaskSpec(const std::string& text, TTaskSpec& spec) {
  spec = TTaskSpec{};
  const size_t colon = text.find(':');
  const std::string head = utf8::Trim(text.substr(0, colon));
  TSpecText args;
  args.Whole = text;
  args.HasRest = colon != std::string::npos;
  args.Rest = args.HasRest ? text.substr(colon + 1) : std::string();
  args.Parts = Split(args.Rest, ',');
  for (const TTaskKind& kind : kTaskKinds) {
    if (head != kind.SpecHead) continue;
    const bool fits = kind.SpecParts < 0    ? !args.HasRest
                      : kind.SpecParts == 0 ? args.HasRest
                                            : args.Parts.size() == size_t(kind.SpecParts);
    if (!fits) break;
    spec.Kind = kind.Id;
    return kind.ParseSpec(args, spec);
  }
  return "Неизвестное задание \"" + text + "\"";
}

Status ParseLetterSpec(const TSpecText& t, TTaskSpec& spec) {
  return InSpec(Letters(t.Rest, 1, spec.Letters), t);
}

Status ParseLetterAtSpec(const TSpecText& t, TTaskSpec& spec) {
  Status s = Letters(t.Parts[0], 1, spec.Letters);
  return InSpec(IsOk(s) ? Coordinates(t.Parts, spec) : s, t);
}

Status ParseWordSpec(const TSpecText& t, TTaskSpec& spec) {
  return InSpec(Letters(t.Rest, 0, spec.Letters), t);
}

Status ParseWordAtSpec(const TSpecText& t, TTaskSpec& spec) {
  Status s = Letters(t.Parts[0], 0, spec.Letters);
  return InSpec(IsOk(s) ? Coordinates(t.Parts, spec) : s, t);
}

Status ParseExpressionSpec(const TSpecText& t, TTaskSpec& spec) {
  const std::string& rest = t.Rest;
  const size_t arrow = rest.rfind("->");
  if (arrow == std::string::npos) return "В задании expr нет \"->\" и имени регистра";
  std::string target = rest.substr(arrow + 2);
  const size_t semicolon = target.find(';');
  if (semicolon != std::string::npos) {
    const std::string option = utf8::Trim(target.substr(semicolon + 1));
    if (option.rfind("subs=", 0) != 0 || !ToInt(option.substr(5), spec.Subroutines) ||
        spec.Subroutines < 0)
      return "Неверное указание числа подпрограмм: " + option;
    target = target.substr(0, semicolon);
  }
  spec.Register = utf8::Trim(target);
  if (spec.Register.empty()) return "В задании expr не указан регистр";
  Status s = ParseExpression(rest.substr(0, arrow), spec.Expression);
  if (IsOk(s)) spec.Kind = ExpressionKind(*spec.Expression);
  return InSpec(s, t);
}

Status ParseGame1Spec(const TSpecText&, TTaskSpec&) { return kOk; }

Status ParseGame2Spec(const TSpecText& t, TTaskSpec& spec) {
  return InSpec(Letters(t.Rest, 1, spec.Letters), t);
}

Status ParseGame3Spec(const TSpecText& t, TTaskSpec& spec) {
  Status s = Letters(t.Parts[0] + t.Parts[1], 2, spec.Letters);
  if (IsOk(s) && t.Parts[0] == t.Parts[1]) s = "Герой и бабочка должны быть разными буквами";
  return InSpec(s, t);
}

Status ParseEffectSpec(const TSpecText& t, TTaskSpec& spec) {
  if (!ToInt(utf8::Trim(t.Rest), spec.Effect) || spec.Effect < 0 || spec.Effect > LastEffectNum)
    return InSpec("Номер эффекта должен быть от 0 до " + std::to_string(LastEffectNum), t);
  return kOk;
}

Status ApplyTaskSpec(TTaskSpec& spec, TAssignments& a, TMachine& machine) {
  TTaskCatalogue& catalogue = a.Catalogue();
  const TTaskKind* kind = catalogue.Kind(spec.Kind);
  if (!kind) return "Неверный номер задания " + std::to_string(spec.Kind);
  int32_t reg = -1;
  if (spec.Expression) {
    reg = machine.RegWithNameIndex(spec.Register);
    if (reg < 0) return "Нет регистра " + spec.Register;
  }
  catalogue.CurrentTaskType = spec.Kind;
  catalogue.TaskInBlockNumber = 1;
  catalogue.TaskNumber = 1;
  machine.SaveVideoHistory = kind->RecordsVideoHistory;
  a.TaskChars = spec.Letters;
  a.TaskCharRasters.clear();
  a.TaskX = spec.X;
  a.TaskY = spec.Y;
  a.TaskSubroutinesCount = spec.Subroutines;
  if (spec.Expression) {
    a.ArithmExpression = std::move(spec.Expression);
    a.ArithmExpression->Calculate();
    a.TaskResultReg = reg;
  }
  if (kind->Presentation.EffectButton) {
    a.EffectNum = spec.Effect;
    a.SetSmileToRaster();
    return kOk;
  }
  return a.AddLettersToTaskCharRasters(a.TaskChars);
}

namespace {
std::string CellSpec(const TAssignments& a) {
  return "," + std::to_string(a.TaskX) + "," + std::to_string(a.TaskY);
}
} // namespace

std::string PrintLetterSpec(const TAssignments& a, const TMachine&) {
  return utf8::Substr(a.TaskChars, 0, 1);
}
std::string PrintLetterAtSpec(const TAssignments& a, const TMachine&) {
  return utf8::Substr(a.TaskChars, 0, 1) + CellSpec(a);
}
std::string PrintWordSpec(const TAssignments& a, const TMachine&) { return a.TaskChars; }
std::string PrintWordAtSpec(const TAssignments& a, const TMachine&) {
  return a.TaskChars + CellSpec(a);
}
std::string PrintGame1Spec(const TAssignments&, const TMachine&) { return ""; }
std::string PrintGame2Spec(const TAssignments& a, const TMachine&) {
  return utf8::Substr(a.TaskChars, 0, 1);
}
std::string PrintGame3Spec(const TAssignments& a, const TMachine&) {
  return utf8::Substr(a.TaskChars, 0, 1) + "," + utf8::Substr(a.TaskChars, 1, 1);
}
std::string PrintEffectSpec(const TAssignments& a, const TMachine&) {
  return std::to_string(a.EffectNum);
}
std::string PrintExpressionSpec(const TAssignments& a, const TMachine& machine) {
  if (!a.ArithmExpression) return "";
  const auto reg = static_cast<size_t>(a.TaskResultReg);
  std::string spec =
      a.ArithmExpression->AsString() + "->" +
      (reg < machine.RegisterDescriptions.size() ? machine.RegisterDescriptions[reg].Name : "");
  if (a.TaskSubroutinesCount > 0) spec += ";subs=" + std::to_string(a.TaskSubroutinesCount);
  return spec;
}

bool TaskAnswer(const TAssignments& a, int32_t& value) {
  const TTaskKind* kind = a.Catalogue().Kind(a.Kind());
  if (!kind || kind->Expression.MaxOps < kind->Expression.MinOps || !a.ArithmExpression)
    return false;
  value = a.ArithmExpression->Value;
  return true;
}

std::string TaskSpecOf(const TAssignments& a, const TMachine& machine) {
  const TTaskKind* kind = a.Catalogue().Kind(a.Kind());
  if (!kind) return "";
  if (kind->SpecParts < 0) return kind->SpecHead;
  const std::string args = kind->PrintSpec(a, machine);
  return args.empty() ? "" : std::string(kind->SpecHead) + ":" + args;
}

} // namespace tarvel
