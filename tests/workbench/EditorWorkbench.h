#pragma once
// A started workbench with the keyboard in the editor and no first task: for tests that press
// keys as a pupil does.
#include <QtTest>

#include "MainForm.h"
#include "ProgramEditor.h"
#include "WorkbenchFixture.h"

namespace tarvel {

struct TEditorWorkbench : TWorkbenchFolder {
  explicit TEditorWorkbench(const QString& name) : TWorkbenchFolder(name) {
    Start();
    form->FirstTaskTimer().stop();
    form->activateWindow();
    editor().setFocus();
  }
  ~TEditorWorkbench() { form->ProgramTimer().stop(); }
  TProgramEditor& editor() { return form->ProgramEditor(); }
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(&editor(), key, mods);
  }
};

} // namespace tarvel
