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

Status Coordinates(const std::vector<std::string>& parts, TDrawnTask& task) {
  if (!ToInt(parts[1], task.X) || !ToInt(parts[2], task.Y) || task.X < 0 || task.Y < 0)
    return "Координаты должны быть целыми числами не меньше 0";
  return kOk;
}

// The letters (and the cell, where Cell) of a drawn task.
Status Drawn(const std::string& letters, size_t count, const TSpecText& t, bool cell,
             TTaskSpec& spec) {
  TDrawnTask task;
  Status s = Letters(letters, count, task.Letters);
  if (IsOk(s) && cell) s = Coordinates(t.Parts, task);
  spec.State = std::move(task);
  return s;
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
  return InSpec(Drawn(t.Rest, 1, t, false, spec), t);
}

Status ParseLetterAtSpec(const TSpecText& t, TTaskSpec& spec) {
  return InSpec(Drawn(t.Parts[0], 1, t, true, spec), t);
}

Status ParseWordSpec(const TSpecText& t, TTaskSpec& spec) {
  return InSpec(Drawn(t.Rest, 0, t, false, spec), t);
}

Status ParseWordAtSpec(const TSpecText& t, TTaskSpec& spec) {
  return InSpec(Drawn(t.Parts[0], 0, t, true, spec), t);
}

Status ParseExpressionSpec(const TSpecText& t, TTaskSpec& spec) {
  TExpressionTask task;
  const std::string& rest = t.Rest;
  const size_t arrow = rest.rfind("->");
  if (arrow == std::string::npos) return "В задании expr нет \"->\" и имени регистра";
  std::string target = rest.substr(arrow + 2);
  const size_t semicolon = target.find(';');
  if (semicolon != std::string::npos) {
    const std::string option = utf8::Trim(target.substr(semicolon + 1));
    if (option.rfind("subs=", 0) != 0 || !ToInt(option.substr(5), task.Subroutines) ||
        task.Subroutines < 0)
      return "Неверное указание числа подпрограмм: " + option;
    target = target.substr(0, semicolon);
  }
  task.Register = utf8::Trim(target);
  if (task.Register.empty()) return "В задании expr не указан регистр";
  Status s = ParseExpression(rest.substr(0, arrow), task.Tree);
  if (IsOk(s)) spec.Kind = ExpressionKind(*task.Tree);
  spec.State = std::move(task);
  return InSpec(s, t);
}

Status ParseGame1Spec(const TSpecText&, TTaskSpec& spec) {
  spec.State = TGameTask{};
  return kOk;
}

Status ParseGame2Spec(const TSpecText& t, TTaskSpec& spec) {
  return InSpec(Drawn(t.Rest, 1, t, false, spec), t);
}

Status ParseGame3Spec(const TSpecText& t, TTaskSpec& spec) {
  Status s = Drawn(t.Parts[0] + t.Parts[1], 2, t, false, spec);
  if (IsOk(s) && t.Parts[0] == t.Parts[1]) s = "Герой и бабочка должны быть разными буквами";
  return InSpec(s, t);
}

Status ParseEffectSpec(const TSpecText& t, TTaskSpec& spec) {
  TEffectTask task;
  if (!ToInt(utf8::Trim(t.Rest), task.Effect) || task.Effect < 0 || task.Effect > LastEffectNum)
    return InSpec("Номер эффекта должен быть от 0 до " + std::to_string(LastEffectNum), t);
  spec.State = task;
  return kOk;
}

Status ApplyTaskSpec(TTaskSpec spec, TAssignments& a, TMachine& machine) {
  TTaskCatalogue& catalogue = a.Catalogue();
  const TTaskKind* kind = catalogue.Kind(spec.Kind);
  if (!kind) return "Неверный номер задания " + std::to_string(spec.Kind);
  if (auto* task = std::get_if<TExpressionTask>(&spec.State)) {
    const int32_t reg = machine.RegWithNameIndex(task->Register);
    if (reg < 0) return "Нет регистра " + task->Register;
    // The task names the register as the machine does, whatever case the SPEC wrote.
    task->Register = machine.RegisterDescriptions[static_cast<size_t>(reg)].Name;
    if (task->Tree) task->Tree->Calculate();
  }
  catalogue.CurrentTaskType = spec.Kind;
  catalogue.TaskInBlockNumber = 1;
  catalogue.TaskNumber = 1;
  machine.SaveVideoHistory = kind->RecordsVideoHistory;
  return a.SetState(std::move(spec.State));
}

namespace {
std::string CellSpec(const TDrawnTask& task) {
  return "," + std::to_string(task.X) + "," + std::to_string(task.Y);
}
} // namespace

std::string PrintLetterSpec(const TAssignments& a) { return utf8::Substr(a.Drawn().Letters, 0, 1); }
std::string PrintLetterAtSpec(const TAssignments& a) {
  return utf8::Substr(a.Drawn().Letters, 0, 1) + CellSpec(a.Drawn());
}
std::string PrintWordSpec(const TAssignments& a) { return a.Drawn().Letters; }
std::string PrintWordAtSpec(const TAssignments& a) {
  return a.Drawn().Letters + CellSpec(a.Drawn());
}
std::string PrintGame1Spec(const TAssignments&) { return ""; }
std::string PrintGame2Spec(const TAssignments& a) { return utf8::Substr(a.Drawn().Letters, 0, 1); }
std::string PrintGame3Spec(const TAssignments& a) {
  return utf8::Substr(a.Drawn().Letters, 0, 1) + "," + utf8::Substr(a.Drawn().Letters, 1, 1);
}
std::string PrintEffectSpec(const TAssignments& a) { return std::to_string(a.Effect().Effect); }
std::string PrintExpressionSpec(const TAssignments& a) {
  const TExpressionTask& task = a.Expression();
  if (!task.Tree) return "";
  std::string spec = task.Tree->AsString() + "->" + task.Register;
  if (task.Subroutines > 0) spec += ";subs=" + std::to_string(task.Subroutines);
  return spec;
}

bool TaskAnswer(const TAssignments& a, int32_t& value) {
  const TTaskKind* kind = a.Catalogue().Kind(a.Kind());
  if (!kind || kind->Expression.MaxOps < kind->Expression.MinOps || !a.Expression().Tree)
    return false;
  value = a.Expression().Tree->Value;
  return true;
}

std::string TaskSpecOf(const TAssignments& a) {
  const TTaskKind* kind = a.Catalogue().Kind(a.Kind());
  if (!kind) return "";
  if (kind->SpecParts < 0) return kind->SpecHead;
  const std::string args = kind->PrintSpec(a);
  return args.empty() ? "" : std::string(kind->SpecHead) + ":" + args;
}

} // namespace tarvel
