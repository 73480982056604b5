// What a screen reader is given: names of every control, the registers, flags, monitor, the
// task's grid and the memory table as text, the messages announced, and the high-contrast choice
// kept across a restart.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QSettings>
#include <QToolBar>
#include <QtTest>
#include <vector>

#include "Accessibility.h"
#include "AboutForm.h"
#include "HelpForm.h"
#include "MemoryForm.h"
#include "Palette.h"
#include "PrintSettingsForm.h"
#include "StatisticsForm.h"
#include "TaskForm.h"
#include "WorkbenchFixture.h"

using namespace tarvel;

namespace {

// Gives the accessibility interface Qt builds for an object, or null when it has none; the tests
// read names, roles and children through it as a screen reader would.
QAccessibleInterface* Of(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

// Only the direct children are read, in index order, so a test sees the flat list a reader walks
// through at this level.
QStringList ChildNames(QAccessibleInterface* iface) {
  QStringList names;
  for (int i = 0; i < iface->childCount(); ++i) names << iface->child(i)->text(QAccessible::Name);
  return names;
}

// Every object below Root whose role a pupil reaches by keys or reads, without a name.
void Unnamed(QAccessibleInterface* iface, QStringList& out, int depth = 0) {
  // A null interface ends the branch, and the depth limit of 30 keeps a very deep or looping tree
  // from recursing without end.
  if (!iface || depth > 30) return;
  // Roles a pupil moves to with keys or reads; labels, panes and windows are not checked and may
  // stay unnamed.
  static const QList<QAccessible::Role> roles = {
      QAccessible::PushButton, QAccessible::EditableText, QAccessible::Slider,
      QAccessible::SpinBox,    QAccessible::ComboBox,     QAccessible::Table,
      QAccessible::Graphic,    QAccessible::ToolBar,      QAccessible::MenuBar,
      QAccessible::CheckBox,   QAccessible::RadioButton,  QAccessible::ButtonMenu};
  // A name of spaces only counts as missing, and hidden objects are skipped because a reader never
  // reaches them.
  if (roles.contains(iface->role()) && iface->text(QAccessible::Name).trimmed().isEmpty() &&
      !iface->state().invisible) {
    QObject* o = iface->object();
    QString path;
    // The path climbs from the object to its top-level window, each step as
    // "/objectName:ClassName", so a failure shows where the unnamed control sits; the number
    // before it is the role's enum value.
    for (QObject* p = o; p; p = p->parent())
      path += QLatin1Char('/') + p->objectName() + QLatin1Char(':') + p->metaObject()->className();
    out << QStringLiteral("%1 %2").arg(int(iface->role())).arg(path);
  }
  // Named objects are walked too, since an unnamed button can sit inside a named panel.
  for (int i = 0; i < iface->childCount(); ++i) Unnamed(iface->child(i), out, depth + 1);
}

} // namespace

class TestAccessibility : public QObject {
  Q_OBJECT
private slots:
  // Registers, flags and memory are changed after start-up and only then read, so the texts must
  // be built at each read, not kept from start.
  void registersFlagsAndMonitorReadAsText() {
    TWorkbenchFolder bench(QStringLiteral("a11y"));
    bench.Start();
    TMachine& m = bench.ctx->Machine;
    QAccessibleInterface* box = Of(&bench.form->ScreenBox());
    QVERIFY(box);
    QCOMPARE(box->text(QAccessible::Name), QStringLiteral("Монитор и регистры"));
    m.Registers[0] = 254;
    m.Flags[0] = true;
    // 0xE0 is 11100000: the three high bits light points 0, 1 and 2, so the monitor counts 3 lit
    // points and its text row reads "###" then 77 dots.
    m.TheMemory[0] = 0xE0; // x 0 ... 2 of row 0
    const QStringList names = ChildNames(box);
    QVERIFY2(names.contains(QStringLiteral("Регистр A: 254")), qPrintable(names.join('|')));
    QVERIFY(names.contains(QStringLiteral("Регистр B: 0")));
    QVERIFY(names.contains(QStringLiteral("Флаг Z: 1")));
    QVERIFY(names.contains(QStringLiteral("Флаг C: 0")));
    QAccessibleInterface* monitor = box->child(0);
    QCOMPARE(monitor->role(), QAccessible::Graphic);
    QCOMPARE(monitor->text(QAccessible::Name), QStringLiteral("Монитор"));
    QVERIFY2(monitor->text(QAccessible::Description).startsWith(QStringLiteral("80 на 72 точек, светятся: 3")),
             qPrintable(monitor->text(QAccessible::Description)));
    // The monitor must lead back to the box and sit at index 0, so a reader can move both up and
    // down the tree.
    QCOMPARE(monitor->parent(), box);
    QCOMPARE(box->indexOfChild(monitor), 0);

    // The picture as text, on request: the lit runs of each row, then the rows themselves.
    bench.form->MonitorTextAction->trigger();
    auto* window = bench.form->findChild<QDialog*>(QStringLiteral("MonitorTextForm"));
    QVERIFY(window && window->isVisible());
    const QStringList lines = window->findChild<QPlainTextEdit*>()->toPlainText().split('\n');
    QVERIFY2(lines.contains(QStringLiteral("y 0: x 0–2")), qPrintable(lines.mid(0, 4).join('|')));
    QVERIFY(lines.contains(QStringLiteral("###") + QString(77, '.')));
    // Of the 72 rows only row 0 has lit points, leaving 71 rows of 80 dots.
    QCOMPARE(lines.count(QString(80, '.')), 71);
  }

  void everyControlNamed() {
    TWorkbenchFolder bench(QStringLiteral("a11y"));
    bench.Start();
    // The task window appears some time after start-up, hence the wait of up to five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(bench.ctx->TaskForm->isVisible(), 5000);
    QStringList unnamed;
    // Each window is shown first, because Unnamed skips what is invisible.
    for (QWidget* w : std::initializer_list<QWidget*>{
             bench.form, bench.ctx->TaskForm.get(), bench.ctx->MemoryForm.get(),
             bench.ctx->StatisticsForm.get(), bench.ctx->AboutForm.get(),
             bench.ctx->HelpForm.get(), bench.ctx->PrintSettingsForm.get()}) {
      w->show();
      Unnamed(Of(w), unnamed);
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
    QCOMPARE(Of(bench.form->findChild<QToolBar*>())->text(QAccessible::Name),
             QStringLiteral("Панель инструментов"));
  }

  void taskGridAndMemoryRows() {
    TWorkbenchFolder bench(QStringLiteral("a11y"), "[Tasks]\nLetterInAnyCoords=1\n");
    // Calls to Wait now do nothing and return at once.
    bench.ctx->TaskForm->Wait = [](int32_t) {};
    bench.Start();
    QTRY_VERIFY_WITH_TIMEOUT(bench.ctx->TaskForm->isVisible(), 5000);
    const TTaskCharRaster raster = bench.ctx->Assignments.TaskCharRasters.at(0);
    const QStringList rows = ChildNames(Of(&bench.ctx->TaskForm->LetterBox()));
    QCOMPARE(rows.size(), 8);
    for (int r = 0; r < 8; ++r)
      QCOMPARE(rows[r], QStringLiteral("Строка %1: ").arg(r + 1) + RasterRowText(raster[size_t(r)]));
    // 0x92 is 10010010: the high bit is the leftmost point, giving "#..#..#." and decimal 146.
    QCOMPARE(RasterRowText(0x92), QStringLiteral("#..#..#. = 146"));

    TMemoryForm& memory = *bench.ctx->MemoryForm;
    memory.show();
    // Written after the window is shown; the rows read next show it, and row 1 starting with AB
    // means that row begins at address 10.
    bench.ctx->Machine.TheMemory[10] = 0xAB;
    auto* table = Of(memory.findChild<TMemoryBox*>());
    const QStringList memoryRows = ChildNames(table);
    QVERIFY(memoryRows.size() > 2);
    QVERIFY2(memoryRows[1].startsWith(QStringLiteral("Блок 001: AB 00")), qPrintable(memoryRows[1]));
    // The table's own name is its first row: moving it by keys is heard.
    memory.AddressEdit().setValue(10);
    QVERIFY2(table->text(QAccessible::Name).startsWith(QStringLiteral("Память, блок 001: AB")),
             qPrintable(table->text(QAccessible::Name)));
    QCOMPARE(Of(&memory.AddressEdit())->text(QAccessible::Name), QStringLiteral("Адрес"));
  }

  // A new message is what the announcer holds: a notification whose name is its text (the
  // events that make a screen reader speak it are read through AT-SPI in e2e.screen_reader).
  void messagesAnnounced() {
    TWorkbenchFolder bench(QStringLiteral("a11y"));
    bench.Start();
    QAccessibleInterface* announcer =
        Of(bench.form->findChild<QWidget*>(QStringLiteral("Announcer")));
    QVERIFY(announcer);
    QCOMPARE(announcer->role(), QAccessible::Notification);
    for (const QString& text : {QStringLiteral("Неизвестная команда «FOO» в строке 2"),
                                QStringLiteral("Задание №1 выполнено!")}) {
      bench.form->ShowError(text);
      // QTRY lets the announcer's text change after the call returns.
      QTRY_COMPARE(announcer->text(QAccessible::Name), text);
    }
    // The two parts of a refusal are joined with a line break in what is announced.
    bench.form->ShowRefusal(QStringLiteral("Ok"), QStringLiteral("Задание не выполнено: нет"));
    QTRY_COMPARE(announcer->text(QAccessible::Name),
                 QStringLiteral("Ok\nЗадание не выполнено: нет"));
  }

  // "Высокий контраст": every colour to 7:1, the message recoloured, kept for the next start.
  void highContrastRemembered() {
    const QPalette before = QApplication::palette();
    {
      // The last argument gives a state folder, the only place window.ini can be written.
      TWorkbenchFolder bench(QStringLiteral("a11y"), {}, true, {"", "127.0.0.1", "Ok"}, true);
      bench.Start();
      QVERIFY(!bench.form->HighContrastAction->isChecked());
      bench.form->ShowError(QStringLiteral("ошибка"));
      QCOMPARE(bench.form->MsgColor(), NormalTheme().MessageError);
      bench.form->HighContrastAction->trigger();
      QVERIFY(HighContrastOn());
      QCOMPARE(bench.form->MsgColor(), HighContrastTheme().MessageError);
      QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(Qt::white));
      const QString dir = bench.dir->path();
      // The choice is on disk as soon as it is switched, not only when the window closes.
      QVERIFY(QSettings(dir + "/state/window.ini", QSettings::IniFormat).value("highContrast").toBool());
      bench.form->HighContrastAction->trigger();
      QVERIFY(!HighContrastOn());
      QCOMPARE(bench.form->MsgColor(), NormalTheme().MessageError);
    }
    // Switching back, and then tearing the workbench down, must leave the application palette as
    // it was before, or later tests would run in high contrast.
    QCOMPARE(QApplication::palette(), before);
  }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
