#pragma once
// The "Урок" tab: the lesson's plan as the workbench's "Tasks" section has it (each kind's count
// in the plan's order, the kind's options under it), kept as a file, tried with the workbench's
// own generators before it is published, and served to the class.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>
#include <vector>

#include "Lesson.h"

namespace tarvel {

class TLessonService;

class TLessonTab : public QWidget {
  Q_OBJECT
public:
  explicit TLessonTab(TLessonService& service, QWidget* parent = nullptr);

  // Fills the table from a lesson file; "Ok" or the Russian reason (the table unchanged).
  Status Open(const QString& path);
  // Writes the table as a lesson file.
  Status Save(const QString& path);
  // Generates each task of the plan once and shows texts, answers and --task forms.
  Status Try();
  // Saves to the lesson's file (asking for one when there is none) and serves it.
  Status PublishLesson();

  // The value column of a key, empty when the lesson does not set it.
  QString Value(const QString& key) const;
  void SetValue(const QString& key, const QString& value);
  int Row(const QString& key) const;

  QLabel PathLabel;
  QLabel StatusLabel;
  QPushButton OpenBtn{QStringLiteral("Открыть урок…")};
  QPushButton SaveBtn{QStringLiteral("Сохранить урок…")};
  QPushButton TryBtn{QStringLiteral("Проверить урок")};
  QPushButton PublishBtn{QStringLiteral("Опубликовать урок")};
  QPushButton FolderBtn{QStringLiteral("Открыть папку урока")};
  QTableWidget Plan;
  QPlainTextEdit TryView;
  // Asks where to open or save; tests replace them. Empty: cancelled.
  std::function<QString()> AskOpenPath;
  std::function<QString()> AskSavePath;
  // Where this lesson's programs are kept; null hides "Открыть папку урока".
  std::function<QString()> LessonFolder;

private:
  void ShowStatus(const Status& s, const QString& done = {});
  void ShowPupils();
  std::vector<std::pair<std::string, std::string>> Keys() const;

  TLessonService& service_;
  std::vector<TLessonKey> keys_;
  QString path_;
};

} // namespace tarvel
