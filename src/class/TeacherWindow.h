#pragma once
// The teacher's window for running a lesson: the class at a glance, the lesson, its summary and
// the received pages. The server's own choices ("Печатать сразу", the stuck minutes, the compact
// cards, the order, the tab in use, the window's size and place) are remembered in a settings
// file of the teacher's between starts.
#include <QSettings>
#include <QTabWidget>
#include <memory>
#include <optional>

#include "ClassTab.h"
#include "ClassWindow.h"

namespace tarvel {

class TClassRoster;
class TClassService;

// What the command line set: it wins over the remembered choice, which it leaves as it was.
struct TChoiceOverrides {
  std::optional<bool> PrintAtOnce;
  std::optional<int> StuckMinutes;
};

class TTeacherWindow : public QTabWidget {
  Q_OBJECT
public:
  TTeacherWindow(TClassService& service, TClassRoster& roster, int stuckMinutes,
                 QWidget* parent = nullptr);
  ~TTeacherWindow() override;

  // Takes the choices remembered in Path (an INI file) and remembers every change from now on,
  // the tab in use among them; empty, or why the file cannot be used (nothing is remembered).
  QString Remember(const QString& path, const TChoiceOverrides& overrides = {});
  void SaveGeometry();

  TClassWindow Pages;
  TClassTab Class;

protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  std::unique_ptr<QSettings> settings_;
  bool opened_ = false;
};

} // namespace tarvel
