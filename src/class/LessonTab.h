#pragma once
// The "Урок" tab: the lesson built in the teacher's words. Kinds are added by their Russian
// names, each with its count and its parameters named in Russian ("Клетки: x от 0 до 9"); the
// settings key is only a hint. Beside it every task of the plan as the pupil will see it, made
// by the workbench's own generators. The file stays the workbench's "Tasks" section: the editor
// is a view of the same keys, so a lesson written by hand opens and saves with the keys it had.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "Lesson.h"
#include "tasks/TaskKind.h"

namespace tarvel {

class TLessonService;

// A parameter of a kind as the teacher reads it: the words before its field.
// The labels of every option key of the plan, from the kinds' rows; a key missing here shows as
// the bare key (a test keeps it whole).
using TLessonWords = TKindSetting;
const std::vector<TLessonWords>& LessonWords();

class TLessonTab : public QWidget {
  Q_OBJECT
public:
  explicit TLessonTab(TLessonService& service, QWidget* parent = nullptr);

  // Takes the keys of a lesson file; "Ok" or the Russian reason (the lesson unchanged).
  Status Open(const QString& path);
  // Writes the keys as a lesson file.
  Status Save(const QString& path);
  // "Проверить урок": the plan walked afresh with new random tasks.
  Status Try();
  // Saves to the lesson's file (asking for one when there is none) and serves it.
  Status PublishLesson();

  // The value of a key as the file will have it, empty when the lesson does not set it.
  QString Value(const QString& key) const;
  void SetValue(const QString& key, const QString& value);
  // Adds a kind by its Russian name with one task; "Ok" or why not.
  Status AddKind(const QString& title);
  void RemoveKind(int kind);
  // The kinds the plan gives, in the order the pupil meets them.
  std::vector<int> PlanKinds() const;
  // The editor's fields (null when the kind is not in the plan): the count, a parameter's box.
  QSpinBox* CountBox(int kind) const;
  QLineEdit* ParamBox(const QString& key) const;
  // The preview made now (tests wait for no timer).
  Status ShowPreview();
  // The tasks the preview draws come from this seed (a test gives its own).
  void SetSeed(quint32 seed) { seed_ = seed; }

  QLabel PathLabel;
  QLabel StatusLabel;
  QPushButton OpenBtn{QStringLiteral("Открыть урок…")};
  QPushButton SaveBtn{QStringLiteral("Сохранить урок…")};
  QPushButton TryBtn{QStringLiteral("Проверить урок")};
  QPushButton PublishBtn{QStringLiteral("Опубликовать урок")};
  QPushButton FolderBtn{QStringLiteral("Открыть папку урока")};
  QComboBox KindBox;
  QPushButton AddBtn{QStringLiteral("Добавить")};
  QScrollArea PlanArea;
  QLabel PreviewLabel;
  QTextEdit TryView; // every task as the pupil sees it
  // Asks where to open or save; tests replace them. Empty: cancelled.
  std::function<QString()> AskOpenPath;
  std::function<QString()> AskSavePath;
  // Where this lesson's programs are kept; null hides "Открыть папку урока".
  std::function<QString()> LessonFolder;

signals:
  void Changed();

private:
  void ShowStatus(const Status& s, const QString& done = {});
  void ShowPupils();
  void Rebuild();
  void Edited();
  bool InPlan(int kind) const;
  QString DefaultOf(const std::string& key) const;
  QWidget* KindRow(int kind, size_t keyIndex);
  std::vector<std::pair<std::string, std::string>> Keys() const;
  std::string FindData(const std::string& name, const QString& empty = {}) const;

  TLessonService& service_;
  std::vector<TLessonKey> keys_;
  std::map<std::string, std::string> values_; // by the key as keys_ spells it
  std::set<std::string> opened_;              // keys the opened file had
  QWidget* plan_ = nullptr;
  std::map<int, QSpinBox*> counts_;
  std::map<std::string, QLineEdit*> params_;
  QTimer previewTimer_;
  quint32 seed_ = 1;
  QString path_;
};

} // namespace tarvel
