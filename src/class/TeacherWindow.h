#pragma once
// The teacher's window: the received pages and, beside them, the class at a glance. The server's
// own choices ("Печатать сразу", the stuck minutes, the compact cards, the order, the window's
// size and place) are remembered in a settings file of the teacher's between starts.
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

  // Takes the choices remembered in Path (an INI file) and remembers every change from now on.
  void Remember(const QString& path, const TChoiceOverrides& overrides = {});
  void SaveGeometry();

  TClassWindow Pages;
  TClassTab Class;

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  std::unique_ptr<QSettings> settings_;
};

} // namespace tarvel
