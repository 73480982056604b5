#include "TeacherWindow.h"

#include <QCloseEvent>
#include <QScreen>

namespace tarvel {

namespace {
const QString PrintAtOnceKey = QStringLiteral("Window/PrintAtOnce");
const QString StuckMinutesKey = QStringLiteral("Window/StuckMinutes");
const QString CompactKey = QStringLiteral("Window/Compact");
const QString StuckFirstKey = QStringLiteral("Window/StuckFirst");
const QString GeometryKey = QStringLiteral("Window/Geometry");
} // namespace

TTeacherWindow::TTeacherWindow(TClassService& service, TClassRoster& roster, int stuckMinutes,
                               QWidget* parent)
    : QTabWidget(parent), Pages(service), Class(roster, stuckMinutes) {
  setWindowTitle(Pages.windowTitle());
  resize(1100, 760);
  addTab(&Pages, QStringLiteral("Страницы"));
  addTab(&Class, QStringLiteral("Класс"));
}

TTeacherWindow::~TTeacherWindow() { SaveGeometry(); }

void TTeacherWindow::Remember(const QString& path, const TChoiceOverrides& overrides) {
  settings_ = std::make_unique<QSettings>(path, QSettings::IniFormat);
  QSettings& s = *settings_;
  if (overrides.PrintAtOnce)
    Pages.PrintAtOnceBox.setChecked(*overrides.PrintAtOnce);
  else if (s.contains(PrintAtOnceKey))
    Pages.PrintAtOnceBox.setChecked(s.value(PrintAtOnceKey).toBool());
  if (overrides.StuckMinutes)
    Class.StuckMinutes.setValue(*overrides.StuckMinutes);
  else if (s.contains(StuckMinutesKey))
    Class.StuckMinutes.setValue(s.value(StuckMinutesKey).toInt());
  Class.CompactBox.setChecked(s.value(CompactKey, false).toBool());
  Class.OrderBox.setCurrentIndex(s.value(StuckFirstKey, false).toBool() ? 1 : 0);
  if (s.contains(GeometryKey))
    restoreGeometry(s.value(GeometryKey).toByteArray());
  else if (screen() && screen()->availableGeometry().height() < 860)
    setWindowState(Qt::WindowMaximized); // a school's 1366 × 768 screen: the class needs all of it

  // Only what the teacher changes is written: an option given once does not stick.
  connect(&Pages.PrintAtOnceBox, &QCheckBox::toggled, this,
          [this](bool on) { settings_->setValue(PrintAtOnceKey, on); });
  connect(&Class.StuckMinutes, &QSpinBox::valueChanged, this,
          [this](int minutes) { settings_->setValue(StuckMinutesKey, minutes); });
  connect(&Class.CompactBox, &QCheckBox::toggled, this,
          [this](bool on) { settings_->setValue(CompactKey, on); });
  connect(&Class.OrderBox, &QComboBox::currentIndexChanged, this,
          [this](int index) { settings_->setValue(StuckFirstKey, index == 1); });
}

void TTeacherWindow::SaveGeometry() {
  if (!settings_) return;
  settings_->setValue(GeometryKey, saveGeometry());
  settings_->sync();
}

void TTeacherWindow::closeEvent(QCloseEvent* event) {
  SaveGeometry();
  QTabWidget::closeEvent(event);
}

} // namespace tarvel
