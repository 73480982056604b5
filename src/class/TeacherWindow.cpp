#include "TeacherWindow.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QScreen>
#include <QTabBar>

#include "lib/FileRead.h"

namespace tarvel {

namespace {
const QString PrintAtOnceKey = QStringLiteral("Window/PrintAtOnce");
const QString StuckMinutesKey = QStringLiteral("Window/StuckMinutes");
const QString CompactKey = QStringLiteral("Window/Compact");
const QString StuckFirstKey = QStringLiteral("Window/StuckFirst");
const QString GeometryKey = QStringLiteral("Window/Geometry");
const QString TabKey = QStringLiteral("Window/Tab");
} // namespace

TTeacherWindow::TTeacherWindow(TClassService& service, TClassRoster& roster, int stuckMinutes,
                               QWidget* parent)
    : QTabWidget(parent), Pages(service), Class(roster, stuckMinutes) {
  setWindowTitle(QStringLiteral("Тарвел - урок в классе"));
  resize(1100, 760);
  addTab(&Class, QStringLiteral("Класс"));
  addTab(&Pages, QStringLiteral("Страницы"));
  connect(this, &QTabWidget::currentChanged, this, [this](int index) {
    if (settings_ && opened_ && isVisible() && index >= 0)
      settings_->setValue(TabKey, tabText(index));
  });
}

// The tabs are all there once the window is shown: it opens on the tab used last, else on the
// class, where the lesson is run; the received pages go last.
void TTeacherWindow::showEvent(QShowEvent* event) {
  if (!opened_) {
    tabBar()->moveTab(indexOf(&Pages), count() - 1);
    const QString last = settings_ ? settings_->value(TabKey).toString() : QString();
    int index = indexOf(&Class);
    for (int i = 0; i < count(); ++i)
      if (!last.isEmpty() && tabText(i) == last) index = i;
    setCurrentIndex(index);
    opened_ = true;
  }
  QTabWidget::showEvent(event);
}

TTeacherWindow::~TTeacherWindow() {
  SaveGeometry();
  // The tabs going one by one change the current one: that is no choice of the teacher's.
  disconnect(this, &QTabWidget::currentChanged, this, nullptr);
}

QString TTeacherWindow::Remember(const QString& path, const TChoiceOverrides& overrides) {
  // QSettings would wait on a pipe standing at the path, and write over what it cannot read.
  if (const QFileInfo info(path); info.exists() || info.isSymLink()) {
    std::string bytes;
    const TFileRead read = ReadWholeFile(path.toStdString(), MaxSettingsFileBytes, bytes);
    if (!read.Ok() || !info.isFile()) {
      const QString error =
          QStringLiteral("Настройки окна не прочитаны из %1: %2. Выбор учителя не запоминается.")
              .arg(path, read.Ok()
                             ? QStringLiteral("это не обычный файл")
                             : QString::fromStdString(FileReadReason(read, MaxSettingsFileBytes)));
      Class.Notice(error);
      return error;
    }
  }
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
  return {};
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
