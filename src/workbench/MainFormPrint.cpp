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
  // The monitor without its frame at its base scale, whatever the zoom on screen.
  const QImage printBitmap = screenBox_->MonitorImage();
  const Status status = ctx_.PrintSettingsForm->Execute(&printBitmap);
  if (!IsOk(status) && ctx_.ErrorMessage)
    ctx_.ErrorMessage->ShowAlert(QString::fromStdString(status));
}

} // namespace tarvel
