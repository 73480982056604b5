#pragma once
// The teacher's window: the received pages and, beside them, the class at a glance.
#include <QTabWidget>

#include "ClassTab.h"
#include "ClassWindow.h"

namespace tarvel {

class TClassRoster;
class TClassService;

class TTeacherWindow : public QTabWidget {
  Q_OBJECT
public:
  TTeacherWindow(TClassService& service, TClassRoster& roster, int stuckMinutes,
                 QWidget* parent = nullptr);

  TClassWindow Pages;
  TClassTab Class;
};

} // namespace tarvel
