// What a pupil meets at the workbench: keys that change no text keep the step state, Cancel in
// the save dialog loses nothing, the failing line is marked, the current line stays readable
// during a timed run, help opens in a window of the program's own, and the monitor zooms.
#include <QAction>
#include <QFile>
#include <QScrollBar>
#include <QSlider>
#include <QTextBrowser>
#include <QtTest>
#include <cmath>

#include "AppContext.h"
#include "EditorWorkbench.h"
#include "HelpForm.h"
#include "MainForm.h"
#include "ProgramEditor.h"
#include "ScreenBox.h"
#include "WorkbenchFixture.h"

using namespace tarvel;

namespace {

struct TWorkbench : TEditorWorkbench {
  TWorkbench() : TEditorWorkbench(QStringLiteral("pupil")) {}
  int64_t RegA() const { return ctx->Machine.Registers[RegisterAIndex]; }
};

// WCAG relative luminance and contrast ratio.
double Luminance(const QColor& c) {
  auto channel = [](double v) {
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

class TestMainFormPupil : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() { qApp->setQuitOnLastWindowClosed(false); }

  // Shift before F7, Ctrl, the arrows and other navigation change no text: Shift+F7 steps
  // back and F4 goes on from where the step state stands. Typing ends the step state.
  void onlyAChangeOfTheTextEndsTheStepState() {
    TWorkbench bench;
    bench.SetProgram(QStringLiteral("mov a, 1\nmov a, 2\nmov a, 3\nmov a, 4\nmov a, 5"), 4);
    bench.Key(Qt::Key_F7);
    bench.Key(Qt::Key_F7);
    QCOMPARE(bench.RegA(), 2);
    for (Qt::Key key : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Up, Qt::Key_Down, Qt::Key_Left,
                        Qt::Key_Right, Qt::Key_Home, Qt::Key_End, Qt::Key_PageDown})
      bench.Key(key);
    bench.Key(Qt::Key_Home, Qt::ControlModifier);
    bench.Key(Qt::Key_F7, Qt::ShiftModifier);
    QCOMPARE(bench.RegA(), 1);
    QCOMPARE(bench.editor().HighlightedLine(), 1);
    QCOMPARE(bench.form->MsgText(), QStringLiteral("Шаг назад: отменена строка 2"));
    bench.editor().setCursorPosition(3, 0);
    bench.Key(Qt::Key_F4); // on from line 2 to the cursor's line
    QTRY_COMPARE(bench.editor().HighlightedLine(), 3);
    QCOMPARE(bench.RegA(), 3);

    bench.Key(Qt::Key_Space); // a change of the text
    QCOMPARE(bench.editor().HighlightedLine(), -1);
    bench.Key(Qt::Key_F7);
    QCOMPARE(bench.editor().HighlightedLine(), 1); // from the top again
  }

  // "Да" to the question, then Cancel in the save dialog: New, Load and closing are cancelled.
  void cancellingTheSaveDialogCancelsTheCommand() {
    TWorkbench bench;
    const QString other = bench.dir->filePath(QStringLiteral("other.asm"));
    QFile file(other);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("hlt\r\n");
    file.close();
    bench.Key(Qt::Key_A);
    for (int command = 0; command < 3; ++command) {
      bench.dialogs->Answers = {mrYes};
      bench.dialogs->SaveNames = {QString()};
      bench.dialogs->OpenNames = {other};
      if (command == 0) bench.form->NewProgramActionExecute();
      if (command == 1) bench.form->LoadProgramActionExecute();
      if (command == 2) bench.form->close();
      QCOMPARE(bench.editor().text(), QStringLiteral("a"));
      QVERIFY(bench.form->ProgramChanged);
      QVERIFY(bench.form->isVisible());
    }
  }

  void theFailingLineIsMarkedUntilTheNextEditOrRun() {
    TWorkbench bench;
    bench.SetProgram(QStringLiteral("mov a, 1\nfoo\nmov a, 2"), SpeedBarMax);
    bench.form->StartActionExecute();
    QCOMPARE(bench.editor().ErrorLine(), 1);
    const unsigned marks = bench.editor().markersAtLine(1);
    QVERIFY(marks & (1u << TProgramEditor::ErrorMarker));
    QVERIFY(marks & (1u << TProgramEditor::ErrorLineMarker));
    bench.Key(Qt::Key_Down); // moving the cursor keeps it
    QCOMPARE(bench.editor().ErrorLine(), 1);
    bench.Key(Qt::Key_X);
    QCOMPARE(bench.editor().ErrorLine(), -1);
    bench.form->StepActionExecute();
    bench.form->StepActionExecute(); // fails again, now in the step state
    QCOMPARE(bench.editor().ErrorLine(), 1);
    bench.editor().setText(QStringLiteral("mov a, 1"));
    bench.form->StartActionExecute();
    QCOMPARE(bench.editor().ErrorLine(), -1);
  }

  // The editor is locked (greyed) during a timed run; its current line must still read well.
  void theCurrentLineIsReadableDuringATimedRun() {
    TWorkbench bench;
    bench.SetProgram(QStringLiteral("l: add a, 1\njp l"), 0);
    bench.form->StartActionExecute();
    bench.form->ProgramTimerTimer();
    QVERIFY(!bench.editor().isEnabled());
    QCOMPARE(bench.editor().HighlightedLine(), 0);
    const QImage image = bench.editor().viewport()->grab().toImage();
    int gutter = 0; // the margins have colours of their own
    for (int m = 0; m < bench.editor().margins(); ++m) gutter += bench.editor().marginWidth(m);
    QColor darkest = CurrentLineColor;
    int highlighted = 0;
    for (int y = 0; y < image.height(); ++y) {
      // Rows of the highlight: the green reaches the viewport's right edge.
      if (image.pixelColor(image.width() - 2, y) != CurrentLineColor) continue;
      ++highlighted;
      for (int x = gutter; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (Luminance(c) < Luminance(darkest)) darkest = c;
      }
    }
    QVERIFY(highlighted > 0);
    QVERIFY2(Contrast(darkest, CurrentLineColor) >= 4.5,
             qPrintable(QStringLiteral("text %1 on %2: %3 : 1")
                            .arg(darkest.name(), CurrentLineColor.name())
                            .arg(Contrast(darkest, CurrentLineColor))));
  }

  void f1OpensTheHelpInAWindowOfItsOwn() {
    TWorkbench bench;
    QVERIFY(QFile::copy(QStringLiteral(TARVEL_SOURCE_DIR "/data/help.htm"),
                        bench.dir->filePath(QStringLiteral("help.htm"))));
    bench.Key(Qt::Key_F1);
    THelpForm& help = *bench.ctx->HelpForm;
    QVERIFY(help.isVisible());
    QTextBrowser& browser = help.Browser();
    QVERIFY(browser.toPlainText().contains(QStringLiteral("Тарвел — справка")));
    QCOMPARE(browser.verticalScrollBar()->value(), 0);
    // A link of the table of contents scrolls to its section.
    emit browser.anchorClicked(QUrl(QStringLiteral("#registers")));
    QCOMPARE(browser.source().fragment(), QStringLiteral("registers"));
    QTRY_VERIFY(browser.verticalScrollBar()->value() > 0);

    QVERIFY(QFile::remove(bench.dir->filePath(QStringLiteral("help.htm"))));
    bench.form->HelpAction->trigger();
    QVERIFY(browser.toPlainText().contains(QStringLiteral("Справка недоступна")));
  }

  void theMonitorZoomsInWholeSteps() {
    TWorkbench bench;
    TScreenBox& box = bench.form->ScreenBox();
    TMachine& machine = bench.ctx->Machine;
    machine.TheMemory[0] = 0x80; // pixel (0, 0)
    QCOMPARE(box.PixelSide(), MonitorScale);
    bench.form->ZoomActions[2]->trigger();
    // The box asks for the zoom's size; given the room (more than this test's screen has), the
    // monitor takes the zoom's step.
    bench.form->resize(1400, 1000);
    QTRY_COMPARE(box.PixelSide(), 2 * MonitorScale);
    QVERIFY(box.sizeHint().width() >= 80 * 2 * MonitorScale);
    QTRY_VERIFY(box.width() >= box.minimumWidth() && box.height() >= box.minimumHeight());
    int32_t x = 0, y = 0;
    QVERIFY(box.PixelAt(QPoint(MonitorX + 8 * 5 + 7, MonitorY + 8 * 3), x, y));
    QCOMPARE(QPoint(x, y), QPoint(5, 3));
    const QImage shown = box.grab().toImage();
    QCOMPARE(shown.pixelColor(MonitorX + 7, MonitorY + 7), NormalTheme().MonitorPixel);
    QVERIFY(shown.pixelColor(MonitorX + 8, MonitorY + 8) != NormalTheme().MonitorPixel);
    // The print takes the monitor at its base scale.
    const QImage print = box.MonitorImage();
    QCOMPARE(print.size(), QSize(80 * MonitorScale, 72 * MonitorScale));
    QCOMPARE(print.pixelColor(MonitorScale - 1, MonitorScale - 1), NormalTheme().MonitorPixel);
    QVERIFY(print.pixelColor(MonitorScale, 0) != NormalTheme().MonitorPixel);

    // Fitting the window: the largest whole step the box has room for.
    bench.form->ZoomActions[FitZoom]->trigger();
    bench.form->resize(1600, 1400);
    QTRY_VERIFY(box.PixelSide() >= 3 * MonitorScale);
    QCOMPARE(box.PixelSide() % MonitorScale, 0);
    QVERIFY(80 * box.PixelSide() + 44 <= box.width());
    bench.form->ZoomActions[1]->trigger();
    QCOMPARE(box.PixelSide(), MonitorScale);
  }
};

QTEST_MAIN(TestMainFormPupil)
#include "test_mainform_pupil.moc"
