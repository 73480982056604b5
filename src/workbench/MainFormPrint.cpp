// The print command of the workbench window.
#include <QImage>
#include <QPainter>

#include "AppContext.h"
#include "ErrorMessage.h"
#include "MainForm.h"
#include "PrintSettingsForm.h"
#include "ScreenBox.h"
#include "machine/Machine.h"

namespace tarvel {

void TMainForm::PrintScreenActionExecute() {
  if (!ctx_.PrintSettingsForm) return;
  if (taskPause_) {
    printAfterPause_ = true;
    return;
  }
  // The monitor without its frame at its base scale, whatever the zoom on screen.
  const QImage printBitmap = screenBox_->MonitorImage();
  const Status status = ctx_.PrintSettingsForm->Execute(&printBitmap);
  if (status == NoPrintersMessage) {
    // Nothing to choose from: one line where the messages are, no window to close.
    ShowError(QString::fromStdString(status));
    return;
  }
  if (!IsOk(status) && ctx_.ErrorMessage)
    ctx_.ErrorMessage->ShowAlert(QString::fromStdString(status));
}

} // namespace tarvel
