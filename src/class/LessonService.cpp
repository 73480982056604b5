/*
 * Publishes a lesson file to workbenches and answers their lesson requests over the classroom
 * server. Publish loads the file, watches it so that each later save is published again after a
 * settling delay, and chooses the lesson id; Serve stores the lesson, writes its own copy under
 * the id's dated folder and records that id as current so Resume can serve it after a restart.
 * Take answers each request with no lesson, "same lesson" or the whole lesson, handing out tokens
 * and seeds; Plan reads the kept copy per address and monitor width and caches it for PlanKinds
 * and GivenTask.
 */
#include "LessonService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTimer>

#include "ClassroomServer.h"
#include "app/DataFiles.h"
#include "lib/FileRead.h"
#include "machine/Machine.h"
#include "tasks/TaskCatalogue.h"

namespace tarvel {

namespace {
// An editor saves in several writes, or by replacing the file: read it once it has settled.
constexpr int SettleMs = 300;
const QString IdFormat = QStringLiteral("yyyyMMdd-HHmmss");
const QString CurrentFile = QStringLiteral("текущий урок.txt");
const QString OwnFolder = QStringLiteral("урок");

QString Plain(const QHostAddress& a) {
  bool v4 = false;
  const quint32 ip = a.toIPv4Address(&v4);
  return (v4 ? QHostAddress(ip) : a).toString();
}

// Sixty-four random bits from the system generator as exactly 16 hexadecimal digits, zero-padded.
QString NewToken() {
  return QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16,
                                  QLatin1Char('0'));
}
} // namespace

TLessonService::TLessonService(QString root, QObject* parent)
    : QObject(parent), root_(std::move(root)) {
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) {
    // The settling delay lets multi-write saves finish; a change for a file no longer published is
    // dropped.
    QTimer::singleShot(SettleMs, this, [this, path] {
      if (path != path_) return;
      // A file replaced on save is no longer watched, so it is added again whenever it exists.
      if (!watcher_.files().contains(path) && QFileInfo::exists(path)) watcher_.addPath(path);
      const Status s = Publish(path);
      if (!IsOk(s)) emit PublishFailed(QString::fromStdString(s));
    });
  });
}

TLessonService::~TLessonService() = default;

void TLessonService::Attach(TClassroomServer& server) {
  auto before = server.OtherCommand;
  server.OtherCommand = [this, before](const std::string& command, const QHostAddress& from,
                                       QByteArray& reply) {
    if (Take(command, from, reply)) return true;
    return before ? before(command, from, reply) : false;
  };
}

std::function<std::string(const std::string&)>
TLessonService::FindAsPublished(const QString& lessonPath) {
  // The workbench's files as an installed tarvel-class finds them (the same data folder).
  auto installed = std::make_shared<TDataFiles>(
      QDir::currentPath().toStdString(), QCoreApplication::applicationFilePath().toStdString());
  const std::string folder = QFileInfo(lessonPath).absolutePath().toStdString();
  // A name is looked for first as given or beside the lesson file, then among the installed data
  // files; when neither has it, the path beside the lesson is returned so a later error names it.
  return [installed, folder](const std::string& name) -> std::string {
    const QString beside =
        QFileInfo(QString::fromStdString(name)).isAbsolute()
            ? QString::fromStdString(name)
            : QDir(QString::fromStdString(folder)).filePath(QString::fromStdString(name));
    if (QFileInfo(beside).isFile()) return beside.toStdString();
    const std::string there = installed->Find(name);
    return there.empty() ? beside.toStdString() : there;
  };
}

QString TLessonService::LessonFolder(const QString& id) const {
  // An id in yyyyMMdd-HHmmss form names the folder with the same time in the archive's "yyyy-MM-dd
  // HH-mm-ss" form; an id that does not parse maps to "_".
  const QDateTime at = QDateTime::fromString(id, IdFormat);
  return QDir(root_).filePath(at.isValid() ? at.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"))
                                           : QStringLiteral("_"));
}

QDateTime TLessonService::Started() const { return started_; }

Status TLessonService::Publish(const QString& path) {
  TLesson lesson;
  const QString absolute = QFileInfo(path).absoluteFilePath();
  const auto find = FindAsPublished(absolute);
  const Status s = LoadLesson(absolute.toStdString(), lesson, find);
  if (!IsOk(s)) return s;
  // Compared before Serve replaces lesson_, so a save that leaves the version unchanged is not
  // announced again.
  const bool changed = lesson.Version() != lesson_.Version();
  if (absolute != path_) {
    if (!path_.isEmpty()) watcher_.removePath(path_);
    path_ = absolute;
    watcher_.addPath(path_);
  }
  // The same lesson published again the same day goes on; a changed one is a new lesson.
  const QDateTime now = QDateTime::currentDateTime();
  QString id = id_;
  QDateTime started = started_;
  // The id is kept only if one exists, the version is the one it was made for, and the day is the
  // same; otherwise the start is now with milliseconds dropped.
  if (id.isEmpty() || lesson.Version() != idVersion_ || started.date() != now.date()) {
    started = now;
    started.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    id = started.toString(IdFormat);
    // Two lessons within one second keep apart.
    while (id == id_ || (!root_.isEmpty() && QFileInfo::exists(LessonFolder(id)))) {
      started = started.addSecs(1);
      id = started.toString(IdFormat);
    }
  }
  Serve(std::move(lesson), id, started);
  if (changed || id != id_) emit Published(path_, Version());
  return kOk;
}

void TLessonService::Serve(TLesson lesson, const QString& id, const QDateTime& started) {
  const bool fresh = id != id_;
  lesson_ = std::move(lesson);
  id_ = id;
  idVersion_ = lesson_.Version();
  started_ = started;
  // Storage happens only for a new id; a republish under the same id changes only memory.
  if (root_.isEmpty() || !fresh) return;
  // Kept whole: the server resumes it and makes its tasks after a restart.
  std::string kept;
  const QString folder = QDir(LessonFolder(id)).filePath(OwnFolder);
  // The current-lesson file is written only after the lesson's own copy is written, so a restart
  // never points at a folder without it.
  if (!IsOk(WriteLessonFolder(lesson_, folder.toStdString(), kept))) return;
  QSaveFile current(QDir(root_).filePath(CurrentFile));
  if (current.open(QIODevice::WriteOnly)) {
    current.write(id.toUtf8());
    // QSaveFile replaces the file only on commit, so a failed write leaves the previous current id
    // in place.
    current.commit();
  }
}

Status TLessonService::Resume() {
  if (root_.isEmpty()) return kOk;
  std::string text;
  const TFileRead read =
      ReadWholeFile(QDir(root_).filePath(CurrentFile).toStdString(), 64, text);
  // No readable current file is not an error: the server simply starts with no lesson.
  if (!read.Ok()) return kOk; // none was current
  const QString id = QString::fromStdString(text).trimmed();
  const QDateTime started = QDateTime::fromString(id, IdFormat);
  if (!ValidLessonId(id.toStdString()) || !started.isValid())
    return "Урок " + text + " не продолжен: неверное имя";
  TLesson lesson;
  const QString file = QDir(QDir(LessonFolder(id)).filePath(OwnFolder)).filePath("lesson.ini");
  const Status s = LoadLesson(file.toStdString(), lesson, FindAsPublished(file));
  if (!IsOk(s)) return "Урок " + id.toStdString() + " не продолжен: " + s;
  Serve(std::move(lesson), id, started);
  emit Published(path_, Version());
  return kOk;
}

void TLessonService::Withdraw() {
  if (!path_.isEmpty()) watcher_.removePath(path_);
  path_.clear();
  // id_ and idVersion_ stay, so publishing the same version again today reuses the id.
  lesson_ = {};
  // Published again today, the same lesson goes on; a restart no longer resumes it.
  if (!root_.isEmpty()) QFile::remove(QDir(root_).filePath(CurrentFile));
  emit Published({}, {});
}

int TLessonService::TakenBy() const {
  int n = 0;
  const QString version = Version();
  // Only workbenches reporting the current version without a refusal count; with no lesson nothing
  // counts.
  for (const TPupilLesson& p : pupils_)
    if (!version.isEmpty() && p.Version == version && p.Refused.isEmpty()) ++n;
  return n;
}

const TTaskCatalogue* TLessonService::Plan(const QString& id, const QString& address,
                                           int32_t monitorWidth, Status& error) {
  const QString key = id + QLatin1Char('/') + address + QLatin1Char('/') +
                      QString::number(monitorWidth);
  // The returned pointer is owned by the cache, which a later call clears beyond 4096 entries, so
  // it must not be kept across Plan calls.
  if (const auto it = plans_.constFind(key); it != plans_.constEnd()) return it->get();
  if (!ValidLessonId(id.toStdString())) {
    error = "урок не тот, что опубликован";
    return nullptr;
  }
  const QString file = QDir(QDir(LessonFolder(id)).filePath(OwnFolder)).filePath("lesson.ini");
  if (!QFileInfo(file).isFile()) {
    error = "урок " + id.toStdString() + " учителю неизвестен";
    return nullptr;
  }
  // Read as the workbench reads a lesson: its address and monitor first.
  auto plan = std::make_shared<TTaskCatalogue>();
  if (!address.isEmpty()) plan->ClientIP = address.toStdString();
  plan->DeriveFromMonitorWidth(monitorWidth);
  // The lesson was checked when published: a default dictionary found nowhere here reads as
  // empty, as publishing took it.
  const auto find = FindAsPublished(file);
  // A dictionary not found here is replaced by an empty file in the temporary folder, created once
  // when absent.
  const QString empty = QDir::temp().filePath(QStringLiteral("tarvel-lesson-empty.dat"));
  if (!QFileInfo::exists(empty)) {
    QFile f(empty);
    f.open(QIODevice::WriteOnly);
  }
  error = ReadLessonPlan(file.toStdString(), [&](const std::string& name) {
    const std::string found = find(name);
    return QFileInfo(QString::fromStdString(found)).isFile() ? found : empty.toStdString();
  }, *plan);
  if (!IsOk(error)) return nullptr;
  if (plans_.size() > 4096) plans_.clear(); // a bound; they are read again when asked
  plans_.insert(key, plan);
  return plan.get();
}

QList<int> TLessonService::PlanKinds(const QString& id, const QString& address) {
  Status error;
  const TTaskCatalogue* plan = Plan(id, address, TMachine().MonitorWidth, error);
  QList<int> kinds;
  if (!plan) return kinds;
  // A copy with its position reset to the start walks the plan, so the cached catalogue is not
  // moved.
  TTaskCatalogue order = *plan;
  order.CurrentTaskType = 1;
  order.TaskInBlockNumber = 0;
  order.TaskNumber = 0;
  constexpr int MaxPlaces = 10000; // far above any lesson; a bound all the same
  while (kinds.size() < MaxPlaces && IsOk(order.SelectNextTask())) kinds << order.CurrentTaskType;
  return kinds;
}

Status TLessonService::GivenTask(const QString& id, const QString& token, const QString& address,
                                 int place, const TMachine& machine, TLessonPlace& task) {
  Status error;
  const TTaskCatalogue* plan = Plan(id, address, machine.MonitorWidth, error);
  if (!plan) return error;
  // The seed comes from the lesson id and the token, so a workbench asking again for a place gets
  // the same task.
  return LessonPlace(*plan, machine, LessonSeed(id.toStdString(), token.toStdString()), place,
                     task);
}

bool TLessonService::Take(const std::string& command, const QHostAddress& from,
                          QByteArray& reply) {
  std::string have, refused, token;
  bool knowsTokens = false;
  // Commands that are not lesson requests return false, letting the next handler in the chain take
  // them.
  if (!DecodeLessonRequest(command, have, refused, &token, &knowsTokens)) return false;
  const QString address = Plain(from);
  if (knowsTokens && token.empty()) {
    if (pupils_.size() >= MaxWorkbenches) {
      reply = QByteArrayLiteral("Слишком много рабочих мест");
      return true;
    }
    token = NewToken().toStdString();
  }
  // Workbenches that know tokens are kept by token, older ones by address, so several token
  // holders can share one address.
  const QString key = knowsTokens ? QString::fromStdString(token) : address;
  TPupilLesson& pupil = pupils_[key];
  // The earlier record is copied so only a change in version or refusal signals the roster.
  const TPupilLesson was = pupil;
  pupil.Version = QString::fromStdString(have);
  pupil.Refused = QString::fromStdString(refused);
  pupil.At = QDateTime::currentDateTime();
  pupil.Address = address;
  pupil.Token = knowsTokens ? key : QString();
  if (lesson_.Empty()) {
    reply = QByteArray::fromStdString(NoLessonReply);
  } else if (have == lesson_.Version()) {
    reply = QByteArray::fromStdString(SameLessonReply);
    // Token-aware workbenches are also told the lesson id they are in.
    if (knowsTokens) reply += "\nlesson=" + id_.toUtf8();
  } else {
    TLessonGrant grant;
    if (knowsTokens)
      grant = {id_.toStdString(), token, LessonSeed(id_.toStdString(), token)};
    reply = QByteArray::fromStdString(EncodeLessonReply(lesson_, grant));
  }
  if (pupil.Version != was.Version || pupil.Refused != was.Refused) {
    emit PupilChanged(address);
    if (!pupil.Refused.isEmpty()) emit PupilRefused(address, pupil.Refused);
  }
  return true;
}

} // namespace tarvel
