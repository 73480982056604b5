// Task specs: parsing, applying to the current task, and printing the current task as one.
#include "tasks/TaskSpec.h"

#include <charconv>

#include "lib/Utf8.h"
#include "machine/Machine.h"
#include "tasks/Assignments.h"
#include "tasks/TaskKinds.h"

namespace tarvel {

namespace {

// Splits at every Sep and trims each piece. Adjacent separators give empty pieces, and a string
// without Sep gives one piece, so an empty string gives one empty piece. For example, "Ж, 3,4"
// split at ',' gives Ж, 3 and 4.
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

} // namespace

bool SpecNumber(const std::string& s, int32_t& out) {
  // From_chars takes an optional minus sign but no plus or leading spaces, and fails on a value
  // outside int32_t. The end check then refuses trailing text, so "12x" is not a number.
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

Status SpecLetters(const std::string& text, size_t count, std::string& out) {
  // Out keeps the trimmed, upper-cased text even when the letters are refused; a CharPos of 0 is
  // taken as a letter missing from Alphabet.
  out = utf8::Upper(utf8::Trim(text));
  const size_t n = utf8::Length(out);
  if (n == 0 || (count != 0 && n != count))
    return count == 1 ? "Нужна одна буква" : "Нужно " + std::to_string(count) + " буквы";
  for (char32_t cp : utf8::Decode(out))
    if (utf8::CharPos(Alphabet, cp) == 0)
      return "Буква " + utf8::Encode(cp) + " не найдена в алфавите.";
  return kOk;
}

Status InSpec(const Status& s, const TSpecText& t) {
  return IsOk(s) ? kOk : s + " (задание \"" + t.Whole + "\")";
}

Status ParseTaskSpec(const std::string& text, TTaskSpec& spec) {
  // The spec is reset first, so a refusal keeps nothing from an earlier parse. The head is the
  // trimmed text before the first colon, or the whole text without one. Rest is split even when
  // empty, giving one empty part. For "letter-at:Ж,3,4" the head is letter-at and there are three
  // parts.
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
    // A negative SpecParts wants no colon, zero wants a colon with anything after it, and a
    // positive count wants exactly that many comma parts.
    const bool fits = kind.SpecParts < 0    ? !args.HasRest
                      : kind.SpecParts == 0 ? args.HasRest
                                            : args.Parts.size() == size_t(kind.SpecParts);
    // The first row with this head decides: a spec of the wrong shape is reported as unknown
    // rather than tried against a later row.
    if (!fits) break;
    spec.Kind = kind.Id;
    return kind.ParseSpec(args, spec);
  }
  return "Неизвестное задание \"" + text + "\"";
}

Status ApplyTaskSpec(TTaskSpec spec, TAssignments& a, TMachine& machine) {
  TTaskCatalogue& catalogue = a.Catalogue();
  const TTaskKind* kind = catalogue.Kind(spec.Kind);
  if (!kind) return "Неверный номер задания " + std::to_string(spec.Kind);
  // The register is checked before the catalogue changes, so an unknown register leaves the
  // current task as it was.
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

bool TaskAnswer(const TAssignments& a, int32_t& value) {
  const TTaskKind* kind = a.Catalogue().Kind(a.Kind());
  // A kind counts as an expression kind when its MaxOps is not below its MinOps.
  if (!kind || kind->Expression.MaxOps < kind->Expression.MinOps || !a.Expression().Tree)
    return false;
  value = a.Expression().Tree->Value;
  return true;
}

std::string TaskSpecOf(const TAssignments& a) {
  const TTaskKind* kind = a.Catalogue().Kind(a.Kind());
  if (!kind) return "";
  // Kinds whose spec takes no arguments print their head alone; the others print nothing when
  // their printer gives nothing.
  if (kind->SpecParts < 0) return kind->SpecHead;
  const std::string args = kind->PrintSpec(a);
  return args.empty() ? "" : std::string(kind->SpecHead) + ":" + args;
}

} // namespace tarvel
