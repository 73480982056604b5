#include <QApplication>

#include "AppContext.h"
#include "MainForm.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  tarvel::TAppContext context(tarvel::TAppPaths::FromApplication());
  context.CreateWindows();
  context.MainForm->show();
  return app.exec();
}
