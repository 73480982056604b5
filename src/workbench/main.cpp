#include <QApplication>
#include <QIcon>

#include "AppContext.h"
#include "MainForm.h"
#include "Translation.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setWindowIcon(QIcon(QStringLiteral(":/tarvel.png")));
  tarvel::InstallRussianTranslation(app);
  tarvel::TAppContext context(tarvel::TAppPaths::FromApplication());
  context.CreateWindows();
  context.MainForm->show();
  return app.exec();
}
