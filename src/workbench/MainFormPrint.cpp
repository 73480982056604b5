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
  // The pixels of the screen area as shown, then the monitor alone without its frame.
  QImage shown(screenBox_->size(), QImage::Format_RGB32);
  shown.fill(screenBox_->palette().color(QPalette::Window));
  screenBox_->render(&shown);
  const TMachine& m = ctx_.Machine;
  const QImage printBitmap =
      shown.copy(MonitorX, MonitorY, m.MonitorWidth * MonitorScale, m.MonitorHeight * MonitorScale);
  const Status status = ctx_.PrintSettingsForm->Execute(&printBitmap);
  if (!IsOk(status) && ctx_.ErrorMessage)
    ctx_.ErrorMessage->ShowAlert(QString::fromStdString(status));
}

} // namespace tarvel
