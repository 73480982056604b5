#pragma once
// One pupil at a glance: the monitor large, the last status, the program text and the tasks
// with the times they were given and accepted. Follows the pupil's messages while open, drawn
// again a few times a second at most. Every text the pupil sent is shown as plain text.
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

namespace tarvel {

class TClassRoster;

class TPupilWindow : public QWidget {
  Q_OBJECT
public:
  TPupilWindow(TClassRoster& roster, const QString& key, QWidget* parent = nullptr);

  void Refresh();

  QLabel MonitorLabel;
  QLabel StatusLabel;
  QPlainTextEdit ProgramText;
  QTreeWidget History;

private:
  TClassRoster& roster_;
  QString key_;
  QTimer refresh_;
};

} // namespace tarvel
