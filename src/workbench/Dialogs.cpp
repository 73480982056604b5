/*
 * Implements the Qt side of IDialogs. Each call builds its message box or file dialog on the stack
 * and runs it modally with exec. It returns only after the user answers, and then maps the answer
 * onto the workbench's own result or file name.
 */
#include "Dialogs.h"

#include "ErrorMessage.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace tarvel {

namespace {

// A value outside the four declared types falls through to the plain box with no icon.
QMessageBox::Icon IconOf(TMsgDlgType msgType) {
  switch (msgType) {
  case mtWarning: return QMessageBox::Warning;
  case mtError: return QMessageBox::Critical;
  case mtInformation: return QMessageBox::Information;
  case mtConfirmation: return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

// An open dialog accepts only existing files, while a save dialog accepts any name.
QString RunFileDialog(QWidget* parent, QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(mode);
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile);
  dialog.setNameFilter(ProgramFileFilter);
  // The pupil's own folder, made on first use.
  const QString pupilDir = QDir::home().filePath(QStringLiteral("Ученик"));
  // mkpath also succeeds when the folder already exists. If it fails, the dialog keeps its default
  // folder.
  if (QDir().mkpath(pupilDir)) dialog.setDirectory(pupilDir);
  // A typed name without an extension gets ".asm" appended.
  dialog.setDefaultSuffix(QStringLiteral("asm"));
  // Both cancelling and an empty selection return an empty string, which callers read as
  // cancelled.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

} // namespace

void TQtDialogs::ShowMessage(const QString& text) {
  // Over-long text is shortened by ShownMessage before it is shown.
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Тарвел"), ShownMessage(text),
                  QMessageBox::Ok);
  box.exec();
}

TModalResult TQtDialogs::AskYesNoCancel(const QString& caption, const QString& message,
                                        TMsgDlgType msgType, TDefaultButton defaultButton) {
  QMessageBox box(IconOf(msgType), caption, message);
  QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
  QPushButton* cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
  switch (defaultButton) {
  case btnYes: box.setDefaultButton(yes); break;
  case btnNo: box.setDefaultButton(no); break;
  case btnCancel: box.setDefaultButton(cancel); break;
  }
  // Esc and the window's close button both count as a click on "Отмена".
  box.setEscapeButton(cancel);
  box.exec();
  if (box.clickedButton() == yes) return mrYes;
  if (box.clickedButton() == no) return mrNo;
  if (box.clickedButton() == cancel) return mrCancel;
  // This is reached only if no button was recorded as clicked.
  return mrNone;
}

void TQtDialogs::ShowErrorDialog(const QString& text) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Ошибка"), text);
  box.addButton(QStringLiteral("Ok"), QMessageBox::AcceptRole);
  box.exec();
}

QString TQtDialogs::OpenFileName(QWidget* parent) {
  return RunFileDialog(parent, QFileDialog::AcceptOpen);
}

QString TQtDialogs::SaveFileName(QWidget* parent) {
  return RunFileDialog(parent, QFileDialog::AcceptSave);
}

} // namespace tarvel
