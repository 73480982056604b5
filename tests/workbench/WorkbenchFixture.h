#pragma once
// A workbench in a fresh folder for the window tests: the dictionary, the font (unless left
// out) and "tarvel.ini" (when given); dialogs answered from a script, the address lookup faked.
#include <QDir>
#include <QFile>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "AppContext.h"
#include "Dialogs.h"
#include "ScriptedDialogs.h"
#include "MainForm.h"
#include "ProgramEditor.h"

namespace tarvel {

struct TWorkbenchFolder {
  explicit TWorkbenchFolder(const QString& prefix, const QByteArray& ini = {}, bool withFont = true,
                            TMyIPData lookup = {"", "127.0.0.1", "Ok"}, bool withStateDir = false) {
    QDir().mkpath(TARVEL_TEST_TMP);
    dir = std::make_unique<QTemporaryDir>(QStringLiteral(TARVEL_TEST_TMP "/") + prefix +
                                          QStringLiteral("-XXXXXX"));
    if (!ini.isNull()) {
      QFile file(dir->filePath("tarvel.ini"));
      file.open(QIODevice::WriteOnly);
      file.write(ini);
    }
    const QString data = QStringLiteral(TARVEL_SOURCE_DIR "/data/");
    QFile::copy(data + "words.dat", dir->filePath("words.dat"));
    if (withFont) QFile::copy(data + "8X8WIN1251.FNT", dir->filePath("8X8WIN1251.FNT"));
    auto scripted = std::make_unique<TScriptedDialogs>();
    dialogs = scripted.get();
    // The user's state folder only where a test asks for it: nothing else writes there.
    ctx = std::make_unique<TAppContext>(
        TAppPaths{dir->filePath("tarvel"), dir->path(), withStateDir ? dir->filePath("state") : ""},
        std::move(scripted));
    ctx->LookupClientIP = [lookup] { return lookup; };
    ctx->CreateWindows();
    form = ctx->MainForm.get();
  }

  // The program in the editor and the speed bar's position.
  void SetProgram(const QString& text, int speed) {
    form->ProgramEditor().setText(text);
    form->SpeedBar().setValue(speed);
  }

  // Draws the current task's first letter at the top left of the screen.
  QStringList LetterProgram() const {
    QStringList lines;
    const TTaskCharRaster& raster = ctx->Assignments.TaskCharRasters.at(0);
    for (int row = 0; row < 8; ++row)
      lines << QStringLiteral("MOV [%1], %2")
                   .arg(row * ctx->Machine.MonitorWidthBytes)
                   .arg(raster[size_t(row)]);
    return lines;
  }

  // Shows the window and waits for the start-up sequence to end.
  void Start() {
    form->show();
    QTRY_VERIFY(form->StartupDone());
  }

  std::unique_ptr<QTemporaryDir> dir;
  TScriptedDialogs* dialogs = nullptr;
  std::unique_ptr<TAppContext> ctx;
  TMainForm* form = nullptr;
};

} // namespace tarvel
