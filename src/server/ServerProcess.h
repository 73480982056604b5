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
// normal end (half-received files removed). Call once, after the application object exists.
void QuitOnTerminationSignals();

} // namespace tarvel
