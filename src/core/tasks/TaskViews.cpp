// The texts of the task window, one builder per presentation; the rows of TaskKinds.h name them.
#include "lib/Utf8.h"
#include "tasks/Assignments.h"

namespace tarvel {

// Prints the stored cell, with Y counted in rows of eight pixel rows.
std::string TAssignments::Coordinates() const {
  return "в координатах: x=" + std::to_string(Drawn().X) + ", y=" + std::to_string(Drawn().Y);
}

void TAssignments::LetterLines(TTaskView& v) const {
  // Only the first letter is shown, whatever else Letters holds.
  v.Lines[0] = "Напишите программу, изображающую букву " + utf8::Substr(Drawn().Letters, 0, 1);
}

void TAssignments::LetterAtLines(TTaskView& v) const {
  LetterLines(v);
  v.Lines[1] = Coordinates();
}

void TAssignments::WordLines(TTaskView& v) const {
  v.Lines[0] = "Напишите программу, изображающую слово " + Drawn().Letters;
  const auto letters = static_cast<int32_t>(utf8::Length(Drawn().Letters));
  // The window widens by 361 for each letter after the first, so a three-letter word gets
  // InitialTaskFormWidth + 722. A single letter leaves Width as it was.
  if (letters > 1) v.Width = InitialTaskFormWidth + (letters - 1) * 361;
}

void TAssignments::WordAtLines(TTaskView& v) const {
  WordLines(v);
  v.Lines[1] = Coordinates();
}

void TAssignments::ExpressionLines(TTaskView& v) const {
  v.Lines[0] = "Вычислите значение выражения:";
  const TExpressionTask& task = Expression();
  // A missing tree leaves the expression line empty. The subroutine line appears only for a set
  // count, since 0 means any.
  v.Lines[1] = task.Tree ? task.Tree->AsString() : "";
  v.Lines[2] = "Можно использовать регистры " + machine_.RegistersNames(8) + ".";
  v.Lines[3] = "Результат поместите в регистр " + task.Register + ".";
  if (task.Subroutines >= 1)
    v.Lines[4] = "Использовать подпрограмм: " + std::to_string(task.Subroutines);
}

void TAssignments::Game1Lines(TTaskView& v) const {
  // All five lines are replaced at once; this view reads no task state.
  v.Lines = {"Скопируйте программный код игры", "в окно для программ.",
             "Поставьте скорость работы на максимум.", "Запустите игру и поймайте 10 бабочек.",
             "Затем остановите игру."};
}

void TAssignments::Game2Lines(TTaskView& v) const {
  v.Lines[0] = "Измените программный код так,";
  v.Lines[1] = "чтобы главный герой стал буквой " + utf8::Substr(Drawn().Letters, 0, 1);
}

void TAssignments::Game3Lines(TTaskView& v) const {
  v.Lines[0] = "Измените программный код так,";
  v.Lines[1] = "чтобы главный герой стал буквой " + utf8::Substr(Drawn().Letters, 0, 1) + ",";
  // The first letter of Letters is the hero, the second the butterfly.
  v.Lines[2] = "а бабочка - буквой " + utf8::Substr(Drawn().Letters, 1, 1);
}

void TAssignments::EffectLines(TTaskView& v) const {
  v.Lines[0] = "Напишите программу, изображающую эффект:";
  v.Lines[4] = " "; // the panel then covers the button
}

} // namespace tarvel
