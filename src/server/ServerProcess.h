#pragma once
// What the server programs share as processes: their usage text and options read without a
// display, the port option checked, and a clean end on SIGTERM or SIGINT.
#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

namespace tarvel {

struct TServerCommandLine {
  QString Program;     // the name the usage text shows
  QString Description; // one line below the usage line
  QList<QCommandLineOption> Options;
};

// "Использование: …", the description and every option with its default, in Russian.
QString UsageText(const TServerCommandLine& commandLine);

// A port 0 … 65535 (0: any free port); false for anything else.
bool ParsePort(const QString& text, quint16& port);

// SIGTERM and SIGINT end the event loop at its next turn, so that everything is closed as at a
// normal end (half-received files removed). A second signal before the loop took the first
// (start-up still running, or something blocking) ends the process at once. Call once, after
// the application object exists.
void QuitOnTerminationSignals();

// Why a file of the teacher's that another library opens itself (the window's remembered
// choices, the journal) cannot be used: a pipe, a device, a folder, larger than MaxBytes,
// unreadable, in Russian; empty when it is a regular file within the bound or not there yet.
// Opening a pipe or a device for QSettings or QFile would block the start for good.
QString TeacherFileProblem(const QString& path, qint64 maxBytes);

} // namespace tarvel
