#include "ProgramChecker.h"

#include "ProgramJudge.h"
#include "lib/LogFile.h"
#include "lib/MemIni.h"

namespace tarvel {

TProgramChecker::TProgramChecker(QObject* parent) : QObject(parent) {
  // One at a time: the classroom computer also serves the teacher's window and the printer.
  pool_.setMaxThreadCount(1);
}

TProgramChecker::~TProgramChecker() {
  quit_ = true;
  pool_.clear();
  pool_.waitForDone();
}

QString TProgramChecker::Prepare(const std::string& exePath, const TRunSettings& settings) {
  auto setup = std::make_shared<TJudgeSetup>();
  TFileLock lock;
  TLogger logger(exePath, lock);
  TIniFiles ini(exePath, lock, &logger);
  const Status s = PrepareRunner(settings, exePath, ini, logger, setup->Machine, setup->Catalogue);
  if (!IsOk(s)) {
    prepareError_ = QStringLiteral("нет настроек для проверки (%1)").arg(QString::fromStdString(s));
    return prepareError_;
  }
  setup_ = std::move(setup);
  prepareError_.clear();
  return {};
}

QString TProgramChecker::Check(const std::string& spec, const std::string& program) const {
  if (!setup_) return NotConfirmedText + prepareError_;
  const TVerdict v = JudgeProgram(*setup_, spec, program, Limits, [this] { return quit_.load(); });
  if (v.Passed) return ConfirmedText;
  // An endless loop ends at the line bound or the time bound, whichever comes first.
  if (v.State == "time" || (v.State == "limit" && !v.Verdict))
    return NotConfirmedText + QStringLiteral("превышено время проверки");
  const QString reason = QString::fromStdString(v.Reason);
  // The server presses no keys: a game played by the pupil is not played again.
  if (v.Game)
    return NotConfirmedText +
           QStringLiteral("игру сервер повторить не может, клавиш ученика он не знает (%1)").arg(reason);
  return NotConfirmedText + QStringLiteral("другой результат: ") + reason;
}

bool TProgramChecker::Submit(quint64 id, std::string spec, std::string program) {
  if (queued_ >= MaxQueued) return false;
  ++queued_;
  pool_.start([this, id, spec = std::move(spec), program = std::move(program)] {
    const QString result = Check(spec, program);
    --queued_;
    if (quit_) return;
    QMetaObject::invokeMethod(
        this, [this, id, result] { emit Checked(id, result); }, Qt::QueuedConnection);
  });
  return true;
}

} // namespace tarvel
