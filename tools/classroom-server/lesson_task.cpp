// tarvel-lesson-task: the task the teacher's server gives at a place of a lesson for a seed, as
// the load scripts' honest pupils need it. Reads "SEED PLACE" lines and prints each place's
// --task SPEC (or "-" and the reason), with the machine tarvel-class checks programs with.
//   tarvel-lesson-task TARVEL_CLASS LESSON.ini < pairs
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <iostream>
#include <string>

#include "Lesson.h"
#include "app/DataFiles.h"
#include "ProgramChecker.h"
#include "ProgramJudge.h"
#include "tasks/LessonTasks.h"
#include "tasks/TaskCatalogue.h"

using namespace tarvel;

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::cerr << "tarvel-lesson-task TARVEL_CLASS LESSON.ini < \"SEED PLACE\" lines\n";
    return 2;
  }
  const std::string server = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath().toStdString();
  TProgramChecker checker;
  const QString error = checker.Prepare(server);
  if (!error.isEmpty()) {
    std::cerr << error.toStdString() << "\n";
    return 2;
  }
  const TMachine& machine = checker.Setup()->Machine;
  const std::string path = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath().toStdString();
  const std::string folder = QFileInfo(QString::fromStdString(path)).absolutePath().toStdString();
  TTaskCatalogue plan;
  plan.DeriveFromMonitorWidth(machine.MonitorWidth);
  // Data files as tarvel-class finds them: beside the lesson, else beside tarvel-class.
  const TDataFiles installed(QDir::currentPath().toStdString(), server);
  const Status s = ReadLessonPlan(path, [&](const std::string& n) {
    const QString beside = QDir(QString::fromStdString(folder)).filePath(QString::fromStdString(n));
    return QFileInfo(beside).isFile() ? beside.toStdString() : installed.Find(n);
  }, plan);
  if (!IsOk(s)) {
    std::cerr << s << "\n";
    return 2;
  }
  uint64_t seed = 0;
  int place = 0;
  while (std::cin >> seed >> place) {
    TLessonPlace task;
    const Status t = LessonPlace(plan, machine, uint32_t(seed), place, task);
    std::cout << (IsOk(t) ? task.Spec : "- " + t) << std::endl;
  }
  return 0;
}
