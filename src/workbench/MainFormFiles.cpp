// The program editor, the file and edit commands, and the keyboard capture for the machine.
#include <QAction>
#include <QClipboard>
#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <utility>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QMenuBar>
#include <QMenu>
#include <QSaveFile>
#include <QSlider>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "AppContext.h"
#include "HelpForm.h"
#include "lib/FileErrors.h"
#include "KeyCodes.h"
#include "MainForm.h"
#include "ProgramEditor.h"
#include "TaskForm.h"
#include "lib/ProgramFile.h"

namespace tarvel {

namespace {

const QString HelpFileName = QStringLiteral("help.htm");

// Why a program file could not be read or written, from the common causes' table. A save is
// written beside the file and then put in its place, so the folder must take new files.
QString FileProblem(const QString& fileName, const QFileDevice& file, bool writing) {
  QFileInfo info(fileName);
  if (writing && QFileInfo(info.absolutePath()).isDir())
    if (const QString problem = FolderWriteProblem(info.absolutePath()); !problem.isEmpty())
      return problem;
  int cause = EIO;
  if (info.isDir())
    cause = EISDIR;
  else if (!writing && !info.exists())
    cause = ENOENT;
  else if (writing && !info.absoluteDir().exists())
    cause = ENOTDIR;
  else if (file.error() == QFileDevice::PermissionsError)
    cause = EACCES;
  else if (file.error() == QFileDevice::ResourceError)
    cause = ENOSPC;
  return QString::fromStdString(FileErrorReason(cause));
}

} // namespace

QString FolderWriteProblem(const QString& folder) {
  const QByteArray probe = QFile::encodeName(
      QDir(folder).filePath(QStringLiteral(".tarvel-probe-%1").arg(QCoreApplication::applicationPid())));
  const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    ::unlink(probe.constData());
    return {};
  }
  const int cause = errno;
  if (cause == EACCES || cause == EPERM || cause == EROFS)
    return QStringLiteral("нет прав на запись в папку ") + QDir::toNativeSeparators(folder);
  if (cause == EEXIST) return {}; // a probe left behind: the folder takes files
  return QString::fromStdString(FileErrorReason(cause));
}

// Cancel abandons the command; Yes saves first and goes on only once the file is saved, so
// cancelling the save dialog (or a save that failed) loses nothing either.
bool TMainForm::AskToSaveProgram() {
  if (!ProgramChanged) return true;
  TModalResult answer =
      AskYesNoCancel(QStringLiteral("Предупреждение"),
                     QStringLiteral("Программа не сохранена! Сохранить ее?"), mtWarning, btnYes);
  if (answer == mrCancel) return false;
  if (answer == mrYes) return SaveProgramActionExecute();
  return true;
}

void TMainForm::NewProgramActionExecute() {
  if (!AskToSaveProgram()) return;
  runControl_.Reset();
  programEditor_->clear();
  programEditor_->ClearBreakpoints();
  programFileName_.clear();
  programEditor_->SetHint(EditorHintText);
  ClearMsg();
  repaint();
  SetProgramChanged(false);
}

void TMainForm::LoadProgramActionExecute() {
  if (!AskToSaveProgram()) return;
  QString fileName = dialogs_.OpenFileName(this);
  if (fileName.isEmpty() || !LoadProgramFrom(fileName)) return;
  runControl_.Reset();
  programFileName_ = fileName;
  ClearMsg();
  repaint();
  SetProgramChanged(false);
}

bool TMainForm::SaveProgramActionExecute() {
  QString fileName = dialogs_.SaveFileName(this);
  if (fileName.isEmpty() || !SaveProgramTo(fileName)) return false;
  programFileName_ = fileName;
  SetProgramChanged(false);
  return true;
}

// Replaces the editor text with the file's lines; on failure the editor is left as it was.
bool TMainForm::LoadProgramFrom(const QString& fileName) {
  std::string text;
  Status status = ReadProgramFile(fileName.toStdString(), text);
  if (!IsOk(status)) {
    dialogs_.ShowErrorDialog(QString::fromStdString(status));
    return false;
  }
  programEditor_->setText(QString::fromStdString(text));
  programEditor_->ClearBreakpoints(); // they belonged to the program before
  return true;
}

// Each line followed by CR LF. QSaveFile replaces the old file only once the new one is
// complete, so a failed save leaves it untouched.
bool TMainForm::SaveProgramTo(const QString& fileName) {
  QSaveFile file(fileName);
  bool saved = false;
  if (file.open(QIODevice::WriteOnly)) {
    QByteArray data;
    for (const QString& line : programEditor_->Lines()) data += line.toUtf8() + "\r\n";
    saved = file.write(data) == data.size() && file.commit();
  }
  if (!saved) {
    dialogs_.ShowErrorDialog(QStringLiteral("Не удается сохранить файл ") + fileName +
                             QStringLiteral(": ") + FileProblem(fileName, file, true));
    file.cancelWriting();
  }
  return saved;
}

void TMainForm::UndoActionExecute() { programEditor_->undo(); }

void TMainForm::SetProgramChanged(bool changed) {
  ProgramChanged = changed;
  if (!changed) {
    keepTimer_.stop();
    ForgetKeptProgram(); // saved or new: nothing to restore
  }
  UpdateCaption();
}

// The widget with the keys copies its own selection: the task's game listing, the messages or
// a field; only the editor copying nothing empties the clipboard.
void TMainForm::CopyActionExecute() {
  QWidget* focus = QApplication::focusWidget();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
    plain->copy();
  } else if (auto* rich = qobject_cast<QTextEdit*>(focus)) {
    rich->copy();
  } else if (auto* line = qobject_cast<QLineEdit*>(focus)) {
    line->copy();
  } else if (auto* label = qobject_cast<QLabel*>(focus)) {
    if (label->hasSelectedText()) QGuiApplication::clipboard()->setText(label->selectedText());
  } else if (programEditor_->hasSelectedText()) {
    programEditor_->copy();
  } else {
    QGuiApplication::clipboard()->setText(QString());
  }
}

void TMainForm::PasteActionExecute() { programEditor_->paste(); }

void TMainForm::ShowProgramActionExecute() {
  bool show = programEditor_->isHidden();
  programEditor_->setVisible(show);
  ShowProgramAction->setText(show ? QStringLiteral("&Спрятать программу")
                                  : QStringLiteral("&Показать программу"));
}

void TMainForm::HelpActionExecute() {
  if (ctx_.HelpForm)
    ctx_.HelpForm->ShowDocument(QFileInfo(ctx_.WorkingFile(HelpFileName)).absoluteFilePath());
}

void TMainForm::ExitActionExecute() { close(); }

void TMainForm::ExportFontActionExecute() {
  const std::string dir = ctx_.Paths.WorkingDir.toStdString();
  for (int32_t letterNum = 1; letterNum <= 32; ++letterNum) {
    Status status = ctx_.Machine.ExportLetter(letterNum, dir);
    if (!IsOk(status)) {
      dialogs_.ShowMessage(QString::fromStdString(status));
      return;
    }
  }
  dialogs_.ShowMessage(QStringLiteral("Экспорт завершен"));
}

// Only a change of the text forgets the current line (it may no longer match the run): keys
// that move the cursor, modifiers and shortcuts leave the step state as it is.
void TMainForm::ProgramEditorChange() {
  SetProgramChanged(true);
  keepTimer_.start(); // kept a few seconds after the last change
  programEditor_->SetHint(QString());
  runControl_.ForgetCurrentLine();
  if (!ErrorInMsg) ClearMsg();
}

void TMainForm::ProgramEditorMouseWheel(int wheelDelta) {
  int size = programEditor_->FontSize();
  if (wheelDelta < 0 && size > 1)
    programEditor_->SetFontSize(size - 1);
  else if (wheelDelta > 0)
    programEditor_->SetFontSize(size + 1);
}

void TMainForm::ShowEditorContextMenu(const QPoint& pos) {
  editorPopupMenu_->exec(programEditor_->mapToGlobal(pos));
}

// The menu whose marked letter lies on the physical key pressed, null for none.
QAction* TMainForm::MenuOfKey(uint16_t physicalKey) const {
  if (physicalKey == 0) return nullptr;
  for (QAction* action : menuBar()->actions()) {
    const QString text = action->text();
    const qsizetype amp = text.indexOf(QLatin1Char('&'));
    if (action->menu() && action->isVisible() && amp >= 0 && amp + 1 < text.size() &&
        LetterKey(text.at(amp + 1).unicode()) == physicalKey)
      return action;
  }
  return nullptr;
}

// The keyboard's way through the window's panes, Ctrl+Tab forward and Ctrl+Shift+Tab back: the
// editor, the speed slider, the messages, the task (when it is shown), and the editor again.
void TMainForm::MovePaneFocus(bool back) {
  std::vector<QWidget*> panes;
  if (programEditor_->isVisible()) panes.push_back(programEditor_);
  panes.push_back(speedBar_);
  panes.push_back(msgMemo_);
  TTaskForm* task = ctx_.TaskForm.get();
  if (task && task->isVisible()) panes.push_back(task);
  QWidget* focus = QApplication::focusWidget();
  int at = -1;
  for (size_t i = 0; i < panes.size(); ++i)
    if (focus && (panes[i] == focus || panes[i]->isAncestorOf(focus))) at = int(i);
  const int n = int(panes.size());
  const int next = at < 0 ? (back ? n - 1 : 0) : (at + (back ? n - 1 : 1)) % n;
  QWidget* pane = panes[size_t(next)];
  if (pane == task) {
    task->ShowWithKeys();
    if (task->TaskMemo().isVisible()) task->TaskMemo().setFocus(Qt::TabFocusReason);
    return;
  }
  if (!isActiveWindow()) activateWindow();
  pane->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

// Keys of the window's own: Ctrl+Tab and Ctrl+Shift+Tab through the panes, Alt+letter (or a
// letter while the menu bar has the keys) to the menu marked with it in either layout; any other
// Alt+letter does nothing, never typing into the program. True when the key is the window's;
// Serve: act now (at the key press, not at the ShortcutOverride before it).
bool TMainForm::ServeWindowKey(QObject* watched, const QKeyEvent& key, bool serve) {
  auto* widget = qobject_cast<QWidget*>(watched);
  TTaskForm* task = ctx_.TaskForm.get();
  if (!widget || QApplication::activePopupWidget() ||
      (widget->window() != this && widget->window() != task))
    return false;
  const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
  if ((key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) &&
      (mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) {
    if (serve) MovePaneFocus(key.key() == Qt::Key_Backtab || (mods & Qt::ShiftModifier));
    return true;
  }
  if (widget->window() != this) return false;
  const bool menuBarKeys = widget == menuBar() && mods == Qt::NoModifier;
  if (mods != Qt::AltModifier && !menuBarKeys) return false;
  const uint16_t physical =
      PhysicalKeyFromQt(key.key(), key.nativeScanCode(), key.nativeVirtualKey());
  QAction* menu = MenuOfKey(physical);
  if (!menu) {
    // Alt with a key that types: nothing (Alt alone, Alt+F4 and the like pass).
    return !menuBarKeys && !key.text().isEmpty() && key.text().at(0).isPrint();
  }
  if (serve) menuBar()->setActiveAction(menu);
  return true;
}

// Installed on the application: every key of every window passes here first.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
  case QEvent::KeyPress:
  case QEvent::ShortcutOverride: {
    // A key bound to a command arrives only as ShortcutOverride.
    auto* key = static_cast<QKeyEvent*>(event);
    PressedKey = VirtualKeyFromQt(key->key(), key->nativeVirtualKey());
    if (event->type() == QEvent::KeyPress && !key->isAutoRepeat())
      altAlone_ = key->key() == Qt::Key_Alt && key->modifiers() == Qt::AltModifier;
    // Claimed at ShortcutOverride, so that no shortcut or mnemonic of the toolkit takes it
    // (they go by the typed letter); served at the key press that follows.
    if (ServeWindowKey(watched, *key, event->type() == QEvent::KeyPress)) {
      event->accept();
      return true;
    }
    break;
  }
  case QEvent::KeyRelease: {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->isAutoRepeat()) break;
    PressedKey = 0;
    // A bare Alt opens the menu bar visibly (the style's own Alt mode only takes the keys
    // away, showing nothing); it is served here once, for the widget that has the focus.
    if (key->key() == Qt::Key_Alt && std::exchange(altAlone_, false) &&
        watched == QApplication::focusWidget() && isActiveWindow()) {
      QTimer::singleShot(0, this, [this] { OpenMenuBar(); });
      return true;
    }
    break;
  }
  case QEvent::FocusIn:
    // Where the style has an Alt mode of its own (X11), the menu bar takes the bare Alt before
    // this filter sees its release and only highlights a title: the menu drops down as well.
    if (watched == static_cast<QObject*>(menuBar()) &&
        static_cast<QFocusEvent*>(event)->reason() == Qt::MenuBarFocusReason &&
        std::exchange(altAlone_, false))
      QTimer::singleShot(0, this, [this] { OpenMenuBar(); });
    break;
  default: return QMainWindow::eventFilter(watched, event);
  }
  return false;
}

} // namespace tarvel
