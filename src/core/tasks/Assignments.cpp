// The current assignment: the flow entry points, the view of the task window, the effect.
#include "tasks/Assignments.h"

#include "lib/LogFile.h"
#include "lib/Utf8.h"
#include "statistics/Statistics.h"
#include "tasks/TaskKinds.h"

namespace tarvel {

// Catalogue, machine, statistics and the engine are held by reference and must outlive this
// object; the logger may be null, and Log then writes nothing.
TAssignments::TAssignments(TTaskCatalogue& catalogue, TMachine& machine, TStatistics& statistics,
                           std::mt19937& random, TLogger* logger)
    : catalogue_(catalogue), machine_(machine), stats_(statistics), random_(random),
      logger_(logger) {}

TAssignments::~TAssignments() = default;

Status TAssignments::NextTask() {
  // When selection fails, no generation happens and the current state stays.
  Status s = catalogue_.SelectNextTask();
  if (!IsOk(s)) return s;
  return Generate();
}

Status TAssignments::Generate() {
  const int32_t kind = catalogue_.CurrentTaskType;
  const TTaskKind* row = catalogue_.Kind(kind);
  if (!row) return "NexTask: Неизвестный тип задания " + std::to_string(kind);
  // Set from the kind's row before the generator runs, whether or not the generation succeeds.
  machine_.SaveVideoHistory = row->RecordsVideoHistory;
  const Status s = row->Generate(*this);
  if (IsOk(s)) Log("Задание " + std::to_string(catalogue_.TaskNumber) + " сформировано");
  return s;
}

TTaskResult TAssignments::Judge(bool fullSpeed) {
  TTaskResult result = JudgeRow(fullSpeed);
  // The callback hears every result, refusals and the empty result of a used-up plan included.
  if (Judged) Judged(result);
  return result;
}

TTaskResult TAssignments::JudgeRow(bool fullSpeed) {
  const int32_t kind = catalogue_.CurrentTaskType;
  // With the plan used up the verdict is not passed, with an empty reason.
  if (AllTasksDone()) return {false, "", false};
  const TTaskKind* row = catalogue_.Kind(kind);
  if (!row) return {false, "TaskComplete: Неизвестный тип задания " + std::to_string(kind), false};
  // The kinds judged only at full speed are the games.
  if (row->FullSpeedOnly && !fullSpeed)
    return Refused("игра проверяется только при быстром выполнении");
  return row->Judge(*this);
}

bool TAssignments::AllTasksDone() const {
  return catalogue_.CurrentTaskType > catalogue_.LastKind();
}

int32_t TAssignments::RandomInt(int32_t n) {
  // Returning 0 for n of 1 or less takes no number from the engine, so a seeded sequence advances
  // only for real choices.
  if (n <= 1) return 0;
  return std::uniform_int_distribution<int32_t>(0, n - 1)(random_);
}

double TAssignments::RandomReal() {
  return std::uniform_real_distribution<double>(0.0, 1.0)(random_);
}

const TTask& TAssignments::CurrentTask() const {
  static const TTask none;
  const auto kind = static_cast<size_t>(catalogue_.CurrentTaskType);
  // An out-of-range kind yields a static default task, so callers never get a dangling reference.
  return kind < catalogue_.Tasks.size() ? catalogue_.Tasks[kind] : none;
}

void TAssignments::Log(const std::string& line) {
  if (logger_) logger_->WriteToLog(1, line);
}

void TAssignments::Present() {
  if (presenter_) presenter_->Execute();
}

TTaskView TAssignments::View() const {
  TTaskView v;
  v.Kind = catalogue_.CurrentTaskType;
  v.Number = catalogue_.TaskNumber;
  v.Width = InitialTaskFormWidth;
  // With every task done only the first line is filled; an unknown kind below leaves all lines
  // empty.
  if (AllTasksDone()) {
    v.Lines[0] = AllTasksCompleteMessage;
    return v;
  }
  const TTaskKind* row = catalogue_.Kind(v.Kind);
  if (!row) {
    v.KnownKind = false;
    return v;
  }
  const TTaskPresentation& p = row->Presentation;
  v.Opening = p.Opening;
  v.LetterGrid = p.LetterGrid;
  v.EffectButton = p.EffectButton;
  v.HideMemo = p.HideMemo;
  p.Lines(*this, v);
  return v;
}

Status TAssignments::SetState(TTaskState state) {
  // The rasters are rebuilt on every change: letters for drawn tasks, the smiley for an effect,
  // empty for anything else. The state is replaced even when a letter fails below.
  state_ = std::move(state);
  TaskCharRasters.clear();
  if (const auto* drawn = std::get_if<TDrawnTask>(&state_)) {
    previousLetters_ = drawn->Letters;
    return AddLettersToTaskCharRasters(drawn->Letters);
  }
  if (std::holds_alternative<TEffectTask>(state_)) SetSmileToRaster();
  return kOk;
}

namespace {
template <class T> const T& StateOf(const TTaskState& state) {
  // A static empty value stands in for another family's state, so the returned reference stays
  // valid for the program's lifetime.
  static const T none{};
  const T* p = std::get_if<T>(&state);
  return p ? *p : none;
}
} // namespace

const TDrawnTask& TAssignments::Drawn() const { return StateOf<TDrawnTask>(state_); }
const TExpressionTask& TAssignments::Expression() const { return StateOf<TExpressionTask>(state_); }
const TEffectTask& TAssignments::Effect() const { return StateOf<TEffectTask>(state_); }

Status TAssignments::AddLettersToTaskCharRasters(const std::string& letters) {
  constexpr size_t FirstCapitalCode = 192; // А in the font's code page
  for (char32_t cp : utf8::Decode(letters)) {
    const size_t p = utf8::CharPos(Alphabet, cp);
    // CharPos gives a 1-based position, and 0 when the letter is not found; patterns added before
    // the failing letter stay in TaskCharRasters.
    if (p == 0) return "Буква " + utf8::Encode(cp) + " не найдена в алфавите.";
    TTaskCharRaster raster{};
    // Eight bytes per character: Б, at position 2, is font character 193, bytes 1544 ... 1551.
    const size_t start = (p - 1 + FirstCapitalCode) * 8;
    for (size_t i = 0; i < 8; ++i) raster[i] = machine_.Font8x8[start + i];
    TaskCharRasters.push_back(raster);
  }
  return kOk;
}

void TAssignments::SetSmileToRaster() { TaskCharRasters.assign(1, SmileRaster); }

void TAssignments::BuildEffectFase(int32_t fase) {
  const int32_t effect = Effect().Effect;
  // Phases change raster 0 in place and build on each other, so they must be applied in order
  // starting from the smiley.
  if (TaskCharRasters.empty() || fase < 0 || fase > 7) return;
  if (effect < 0 || effect > LastEffectNum) return;
  const uint8_t mask = EffectMasks[static_cast<size_t>(effect)][static_cast<size_t>(fase)];
  for (auto& row : TaskCharRasters[0]) {
    // Inversion flips every row on each call, whatever the mask; Zero effects clear bits with AND,
    // and Set effects add bits with OR. With bit 7 the leftmost pixel, mask 0x7F clears the left
    // column.
    if (effect == EffectInversion)
      row = static_cast<uint8_t>(~row);
    else if (effect <= EffectZero43211234)
      row &= mask;
    else
      row |= mask;
  }
}

int32_t TAssignments::EffectFasesCount() const {
  const int32_t effect = Effect().Effect;
  // An effect outside the table has no phases, so nothing is played.
  if (effect < 0 || effect > LastEffectNum) return 0;
  return EffectFasesNum[static_cast<size_t>(effect)];
}

std::string TAssignments::BinByte(uint8_t b) {
  std::string s(8, '0');
  // The most significant bit comes first: 0x81 gives 10000001.
  for (int i = 0; i < 8; ++i)
    if (b & (0x80 >> i)) s[static_cast<size_t>(i)] = '1';
  return s;
}

} // namespace tarvel
