#include "TeacherWindow.h"

namespace tarvel {

TTeacherWindow::TTeacherWindow(TClassService& service, TClassRoster& roster, int stuckMinutes,
                               QWidget* parent)
    : QTabWidget(parent), Pages(service), Class(roster, stuckMinutes) {
  setWindowTitle(Pages.windowTitle());
  resize(1100, 760);
  addTab(&Pages, QStringLiteral("Страницы"));
  addTab(&Class, QStringLiteral("Класс"));
}

} // namespace tarvel
