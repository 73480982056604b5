/*
 * Starts the workbench: the application with its icon and Russian Qt texts, then the windows, then
 * the event loop; running out of memory, whether thrown or reported as the main form's start-up
 * status, exits with code 2.
 */
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <new>

#include "AppContext.h"
#include "MainForm.h"
#include "Translation.h"
#include "lib/OutOfMemory.h"

int main(int argc, char** argv) {
  // Memory running out at start-up is a Russian message and exit code 2, as in tarvel-run.
  const QString outOfMemory = QString::fromStdString(tarvel::OutOfMemoryMessage);
  try {
    QApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/tarvel.png")));
    tarvel::InstallRussianTranslation(app);
    tarvel::TAppContext context(tarvel::TAppPaths::FromApplication());
    context.CreateWindows();
    bool startupOutOfMemory = false;
    QObject::connect(context.MainForm.get(), &tarvel::TMainForm::StartupFinished,
                     [&](const QString& status) { startupOutOfMemory = status == outOfMemory; });
    context.MainForm->show();
    const int code = app.exec();
    return startupOutOfMemory ? 2 : code;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s\n", tarvel::OutOfMemoryMessage.c_str());
    return 2;
  }
}
