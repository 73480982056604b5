#pragma once
// Everything one run of the workbench owns: the file lock, log, settings, machine, statistics,
// interpreter, task catalogue, network settings, the random generator and the windows created
// at launch. Tests create a fresh context per case, pointed at their own files.
#include <QString>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "ClientAddress.h"
#include "app/DataFiles.h"
#include "app/Startup.h"
#include "interpreter/Interpreter.h"
#include "lib/FileLock.h"
#include "lib/LogFile.h"
#include "lib/MemIni.h"
#include "machine/Machine.h"
#include "statistics/Statistics.h"
#include "tasks/Assignments.h"
#include "tasks/TaskCatalogue.h"

namespace tarvel {

class IDialogs;
class ITaskFlow;
class TAboutForm;
class TClassProgress;
class TLessonFollow;
class TErrorMessage;
class THelpForm;
class TMainForm;
class TMemoryForm;
class TClassroomClient;
class TPrintSettingsForm;
class TStatisticsForm;
class TTaskForm;

struct TAppPaths {
  // The settings file (same name, extension ".ini") and the default log files sit beside it.
  QString ExecutablePath;
  // Relative names of the font, the help document and the dictionaries are looked up here
  // first, then beside the executable.
  QString WorkingDir;
  // The user's state folder: the window's place and the program kept against a crash. Empty
  // keeps nothing (the tests' windows).
  QString StateDir;

  // The running executable and the process's current directory.
  static TAppPaths FromApplication();
};

class TAppContext {
public:
  // Dialogs: null gives the Qt dialogs.
  explicit TAppContext(TAppPaths paths, std::unique_ptr<IDialogs> dialogs = nullptr);
  ~TAppContext();
  TAppContext(const TAppContext&) = delete;
  TAppContext& operator=(const TAppContext&) = delete;

  // Creates the windows in launch order, the main window first; all but it stay hidden.
  void CreateWindows();

  // A data file (font, help, dictionary, game program) as TDataFiles finds it.
  QString WorkingFile(const QString& name) const;
  std::string WorkingFilePath(const std::string& name) const;

  // Replaces the assignment flow (the main window calls the current one).
  void SetTaskFlow(std::unique_ptr<ITaskFlow> flow);
  ITaskFlow* TaskFlow() const { return taskFlow_.get(); }

  const TAppPaths Paths;
  const TDataFiles DataFiles;
  TFileLock FileLock;
  TLogger Logger;
  TIniFiles IniFiles;
  TMachine Machine;
  TStatistics Statistics;
  TInterpreter Interpreter;
  TTaskCatalogue TaskCatalogue;
  TClientAddress ClientAddress;
  TNetworkSettings Classroom; // the classroom server endpoint, read at start-up
  std::mt19937 Random;
  // The current assignment; the task window presents it.
  TAssignments Assignments;
  // The client address lookup of the start-up; tests replace the network request.
  std::function<TMyIPData()> LookupClientIP;
  std::unique_ptr<IDialogs> Dialogs;

  std::unique_ptr<TMainForm> MainForm;
  std::unique_ptr<TAboutForm> AboutForm;
  std::unique_ptr<TStatisticsForm> StatisticsForm;
  std::unique_ptr<TErrorMessage> ErrorMessage;
  std::unique_ptr<TMemoryForm> MemoryForm;
  std::unique_ptr<TTaskForm> TaskForm;
  std::unique_ptr<TClassroomClient> ClassroomClient;
  std::unique_ptr<TPrintSettingsForm> PrintSettingsForm;
  std::unique_ptr<THelpForm> HelpForm;
  std::unique_ptr<TClassProgress> ClassProgress; // the class view on the teacher's server
  std::unique_ptr<TLessonFollow> Lesson;         // the lesson set on the teacher's computer

private:
  std::unique_ptr<ITaskFlow> taskFlow_;
};

} // namespace tarvel
