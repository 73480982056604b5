#include "LessonTab.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "LessonArchive.h"
#include "LessonService.h"

namespace tarvel {

namespace {
enum { colKey = 0, colValue = 1, colDefault = 2 };

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Data files are found as publishing finds them: beside the lesson file (or, before it is saved,
// in the working folder), else the installation's copy.
std::function<std::string(const std::string&)> BesideLesson(const QString& lessonPath) {
  return TLessonService::FindAsPublished(
      lessonPath.isEmpty() ? QDir::current().filePath(QStringLiteral("lesson.ini")) : lessonPath);
}
} // namespace

TLessonTab::TLessonTab(TLessonService& service, QWidget* parent)
    : QWidget(parent), service_(service), keys_(LessonKeys()) {
  Plan.setColumnCount(3);
  Plan.setHorizontalHeaderLabels({QStringLiteral("Вид задания / параметр"),
                                  QStringLiteral("Значение"), QStringLiteral("Если не задано")});
  Plan.setRowCount(int(keys_.size()));
  QFont bold = Plan.font();
  bold.setBold(true);
  for (int row = 0; row < int(keys_.size()); ++row) {
    const TLessonKey& k = keys_[size_t(row)];
    auto* key =
        new QTableWidgetItem(k.Kind ? QStringLiteral("%1 (%2)").arg(Q(k.Key), KindTitle(k.Kind))
                                    : QStringLiteral("    ") + Q(k.Key));
    key->setFlags(Qt::ItemIsEnabled);
    if (k.Kind) key->setFont(bold);
    key->setToolTip(k.Kind ? QStringLiteral("Число заданий этого вида (0: не давать) или "
                                            "привязки адрес:данные;адрес:данные")
                           : QStringLiteral("Параметр вида задания выше"));
    auto* fallback = new QTableWidgetItem(Q(k.Default));
    fallback->setFlags(Qt::ItemIsEnabled);
    Plan.setItem(row, colKey, key);
    Plan.setItem(row, colValue, new QTableWidgetItem());
    Plan.setItem(row, colDefault, fallback);
  }
  Plan.horizontalHeader()->setSectionResizeMode(colKey, QHeaderView::ResizeToContents);
  Plan.horizontalHeader()->setSectionResizeMode(colValue, QHeaderView::Stretch);
  Plan.verticalHeader()->hide();
  TryView.setReadOnly(true);
  TryView.setPlaceholderText(
      QStringLiteral("«Проверить урок» покажет по одному заданию каждого вида с ответами"));
  PathLabel.setText(QStringLiteral("Урок не сохранён"));
  StatusLabel.setWordWrap(true);

  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {&OpenBtn, &SaveBtn, &TryBtn, &PublishBtn, &FolderBtn})
    buttons->addWidget(b);
  buttons->addStretch();
  auto* tables = new QHBoxLayout;
  tables->addWidget(&Plan, 3);
  tables->addWidget(&TryView, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(&PathLabel);
  layout->addLayout(buttons);
  layout->addLayout(tables, 1);
  layout->addWidget(&StatusLabel);

  AskOpenPath = [this] {
    return QFileDialog::getOpenFileName(this, QStringLiteral("Открыть урок"), path_,
                                        QStringLiteral("Уроки (*.ini);;Все файлы (*)"));
  };
  AskSavePath = [this] {
    return QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить урок"),
                                        path_.isEmpty() ? QStringLiteral("урок.ini") : path_,
                                        QStringLiteral("Уроки (*.ini)"));
  };
  connect(&OpenBtn, &QPushButton::clicked, this, [this] {
    const QString p = AskOpenPath();
    if (!p.isEmpty()) ShowStatus(Open(p), QStringLiteral("Урок открыт"));
  });
  connect(&SaveBtn, &QPushButton::clicked, this, [this] {
    const QString p = AskSavePath();
    if (!p.isEmpty()) ShowStatus(Save(p), QStringLiteral("Урок сохранён"));
  });
  connect(&TryBtn, &QPushButton::clicked, this, [this] { ShowStatus(Try()); });
  connect(&PublishBtn, &QPushButton::clicked, this, [this] { ShowStatus(PublishLesson()); });
  connect(&FolderBtn, &QPushButton::clicked, this, [this] {
    if (!LessonFolder) return;
    const QString folder = LessonFolder();
    QDir().mkpath(folder);
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
      ShowStatus("Не удается открыть папку " + folder.toStdString());
  });
  connect(&service_, &TLessonService::Published, this, [this] { ShowPupils(); });
  connect(&service_, &TLessonService::PupilChanged, this, [this] { ShowPupils(); });
  connect(&service_, &TLessonService::PublishFailed, this,
          [this](const QString& reason) { ShowStatus(reason.toStdString()); });
}

int TLessonTab::Row(const QString& key) const {
  for (int row = 0; row < int(keys_.size()); ++row)
    if (Q(keys_[size_t(row)].Key).compare(key, Qt::CaseInsensitive) == 0) return row;
  return -1;
}

QString TLessonTab::Value(const QString& key) const {
  const int row = Row(key);
  return row < 0 ? QString() : Plan.item(row, colValue)->text().trimmed();
}

void TLessonTab::SetValue(const QString& key, const QString& value) {
  const int row = Row(key);
  if (row >= 0) Plan.item(row, colValue)->setText(value);
}

std::vector<std::pair<std::string, std::string>> TLessonTab::Keys() const {
  std::vector<std::pair<std::string, std::string>> keys;
  for (int row = 0; row < int(keys_.size()); ++row) {
    const QString v = Plan.item(row, colValue)->text().trimmed();
    if (!v.isEmpty()) keys.emplace_back(keys_[size_t(row)].Key, v.toStdString());
  }
  return keys;
}

Status TLessonTab::Open(const QString& path) {
  std::vector<std::pair<std::string, std::string>> keys;
  Status s = ReadLessonKeys(path.toStdString(), keys);
  if (!IsOk(s)) return s;
  if (keys.empty()) return "В файле " + path.toStdString() + " нет раздела [Tasks] с заданиями";
  for (const auto& [key, value] : keys)
    if (Row(Q(key)) < 0) return "Урок не открыт: неизвестный ключ " + key;
  for (int row = 0; row < Plan.rowCount(); ++row) Plan.item(row, colValue)->setText({});
  for (const auto& [key, value] : keys) SetValue(Q(key), Q(value));
  path_ = QFileInfo(path).absoluteFilePath();
  PathLabel.setText(QStringLiteral("Урок: %1").arg(path_));
  return kOk;
}

Status TLessonTab::Save(const QString& path) {
  const Status s = WriteLessonKeys(path.toStdString(), Keys());
  if (!IsOk(s)) return s;
  path_ = QFileInfo(path).absoluteFilePath();
  PathLabel.setText(QStringLiteral("Урок: %1").arg(path_));
  return kOk;
}

Status TLessonTab::Try() {
  QTemporaryDir dir;
  const std::string file = dir.filePath(QStringLiteral("lesson.ini")).toStdString();
  Status s = WriteLessonKeys(file, Keys());
  std::vector<TLessonTry> tries;
  if (IsOk(s))
    s = TryLesson(file, BesideLesson(path_), QRandomGenerator::global()->generate(), tries);
  if (!IsOk(s)) {
    TryView.setPlainText(Q(s));
    return s;
  }
  QString text;
  int n = 0;
  for (const TLessonTry& t : tries) {
    text += QStringLiteral("Задание %1 - %2 (%3)\n").arg(++n).arg(KindTitle(t.Kind), Q(t.Key));
    if (!t.Error.empty()) {
      text += QStringLiteral("  Не сформировано: %1\n\n").arg(Q(t.Error));
      continue;
    }
    for (const std::string& line : t.Lines) text += QStringLiteral("  ") + Q(line) + '\n';
    if (t.HasAnswer) text += QStringLiteral("  Ответ: %1\n").arg(t.Answer);
    text += QStringLiteral("  --task %1\n\n").arg(Q(t.Spec));
  }
  if (tries.empty()) text = QStringLiteral("В плане нет ни одного задания");
  TryView.setPlainText(text);
  return kOk;
}

Status TLessonTab::PublishLesson() {
  if (path_.isEmpty()) {
    const QString p = AskSavePath();
    if (p.isEmpty()) return kOk;
    path_ = p;
  }
  Status s = Save(path_);
  if (IsOk(s)) s = service_.Publish(path_);
  if (IsOk(s)) ShowPupils();
  return s;
}

void TLessonTab::ShowStatus(const Status& s, const QString& done) {
  if (IsOk(s)) {
    if (!done.isEmpty()) StatusLabel.setText(done);
    return;
  }
  StatusLabel.setText(
      QStringLiteral("<span style='color:#c00000'>%1</span>").arg(Q(s).toHtmlEscaped()));
}

void TLessonTab::ShowPupils() {
  if (service_.Lesson().Empty()) {
    StatusLabel.setText(
        QStringLiteral("Урок не опубликован: ученики работают по своим настройкам"));
    return;
  }
  QString text = QStringLiteral("Урок опубликован (%1). Получили: %2")
                     .arg(service_.Path())
                     .arg(service_.TakenBy());
  QStringList refusals;
  for (auto it = service_.Pupils().begin(); it != service_.Pupils().end(); ++it)
    if (!it->Refused.isEmpty() && it->Version == service_.Version())
      refusals << QStringLiteral("%1: %2").arg(it.key(), it->Refused);
  if (!refusals.isEmpty())
    text += QStringLiteral(". Не приняли: ") + refusals.join(QStringLiteral("; "));
  StatusLabel.setText(text.toHtmlEscaped());
}

} // namespace tarvel
