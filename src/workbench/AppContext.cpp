/*
 * Builds one run's shared state and its windows. The constructor derives every file-based service
 * from the paths, taking the executable path and working directory as given. CreateWindows then
 * makes the windows in a fixed order, because later windows and helpers are handed earlier ones.
 * The destructor tears them down in roughly the reverse order. The context is the single owner of
 * everything here; other parts reach each other through its fields.
 */
#include "AppContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "AboutForm.h"
#include "Accessibility.h"
#include "ClassProgress.h"
#include "Dialogs.h"
#include "ErrorMessage.h"
#include "HelpForm.h"
#include "LessonFollow.h"
#include "MainForm.h"
#include "MemoryForm.h"
#include "ClassroomClient.h"
#include "PrintSettingsForm.h"
#include "StatisticsForm.h"
#include "TaskFlow.h"
#include "TaskForm.h"
#include "lib/Locations.h"

namespace tarvel {

TAppPaths TAppPaths::FromApplication() {
  return {QCoreApplication::applicationFilePath(), QDir::currentPath(),
          QString::fromStdString(UserStateDir())};
}

// Members are built in their declaration order in the header, not the order written here. The
// logger and settings need the file lock, and the interpreter and assignments need the machine,
// statistics, catalogue and generator, so all of these must stay declared before their users.
TAppContext::TAppContext(TAppPaths paths, std::unique_ptr<IDialogs> dialogs)
    : Paths(std::move(paths)),
      DataFiles(Paths.WorkingDir.toStdString(), Paths.ExecutablePath.toStdString()),
      Logger(Paths.ExecutablePath.toStdString(), FileLock),
      IniFiles(Paths.ExecutablePath.toStdString(), FileLock, &Logger),
      Interpreter(Machine, Statistics, &Logger),
      Assignments(TaskCatalogue, Machine, Statistics, Random, &Logger),
      Dialogs(dialogs ? std::move(dialogs) : std::make_unique<TQtDialogs>()) {
  // This is the default lookup. It captures this, so it must not be called after the context is
  // gone.
  LookupClientIP = [this] { return ClientAddress.GetClientIP(&Logger); };
}

TAppContext::~TAppContext() {
  // The flow refers to the main window; the windows go in reverse order of creation.
  Lesson.reset();
  ClassProgress.reset();
  taskFlow_.reset();
  HelpForm.reset();
  PrintSettingsForm.reset();
  ClassroomClient.reset();
  TaskForm.reset();
  MemoryForm.reset();
  ErrorMessage.reset();
  StatisticsForm.reset();
  AboutForm.reset();
  MainForm.reset();
}

void TAppContext::CreateWindows() {
  // The main window comes first because the task window, the task flow and the class progress are
  // all given it.
  MainForm = std::make_unique<TMainForm>(*this);
  AboutForm = std::make_unique<TAboutForm>(Random);
  StatisticsForm = std::make_unique<TStatisticsForm>(Statistics);
  ErrorMessage = std::make_unique<TErrorMessage>(&Logger);
  MemoryForm = std::make_unique<TMemoryForm>(Machine);
  TaskForm = std::make_unique<TTaskForm>(Assignments, *ErrorMessage);
  TaskForm->SetMainWindow(MainForm.get(), &MainForm->Panes());
  // From here on, the assignments show themselves through the task window.
  Assignments.SetPresenter(TaskForm.get());
  taskFlow_ = std::make_unique<TTaskFlow>(*MainForm, *TaskForm, *Dialogs);
  ClassroomClient = std::make_unique<TClassroomClient>(Classroom, FileLock, &Logger);
  PrintSettingsForm = std::make_unique<TPrintSettingsForm>(*ClassroomClient, Classroom, &Logger);
  // Errors from the print settings appear as a modal error window, which also writes them to the
  // log.
  PrintSettingsForm->ShowError = [this](const QString& text) {
    ErrorMessage->ShowError(text, emModal);
  };
  HelpForm = std::make_unique<THelpForm>();
  // The main window is the application: an open helper window must not outlive it.
  for (QWidget* window : std::initializer_list<QWidget*>{
           AboutForm.get(), StatisticsForm.get(), ErrorMessage.get(), MemoryForm.get(),
           TaskForm.get(), PrintSettingsForm.get(), HelpForm.get()})
    window->setAttribute(Qt::WA_QuitOnClose, false);
  // Every window that gets described must already exist at this point.
  DescribeWindows(*this);
  // The constructor of ClassProgress connects to the main window and takes over
  // Assignments.Judged. It is created before Lesson, and its lesson lookups give an empty id while
  // Lesson is still null.
  ClassProgress = std::make_unique<TClassProgress>(*this);
  Lesson = std::make_unique<TLessonFollow>(*this);
}

// Swapping the flow destroys the previous one immediately.
void TAppContext::SetTaskFlow(std::unique_ptr<ITaskFlow> flow) { taskFlow_ = std::move(flow); }

QString TAppContext::WorkingFile(const QString& name) const {
  return QString::fromStdString(WorkingFilePath(name.toStdString()));
}

std::string TAppContext::WorkingFilePath(const std::string& name) const {
  // A relative name is looked for in the working directory first, then beside the executable.
  return DataFiles.Find(name);
}

} // namespace tarvel
