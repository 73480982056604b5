/*
 * Lesson editor tab: the teacher builds a plan of task kinds with their counts and parameters,
 * previews the tasks as a workbench would show them, saves the lesson file and publishes it
 * through TLessonService. Every value lives in values_, keyed by the spelling of the matching
 * entry in keys_. Rebuild recreates the plan widgets from values_. Each edit calls Edited, which
 * updates the placeholders, restarts the preview timer and emits Changed. The preview writes
 * Keys() to a temporary lesson file and reads it back, so it sees the file exactly as it would be
 * saved. Publishing saves first when the file on disk says something else, then has the service
 * serve it. The service's signals redraw the pupils' status line.
 */
#include "LessonTab.h"

#include "tasks/TaskKinds.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpressionValidator>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "LessonArchive.h"
#include "LessonPreview.h"
#include "LessonService.h"
#include "app/DataFiles.h"

namespace tarvel {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

bool IsCount(const std::string& value, int* count = nullptr) {
  bool ok = false;
  const int n = Q(value).trimmed().toInt(&ok);
  if (ok && count) *count = n;
  return ok;
}

QString KeyHint(const std::string& key, const QString& fallback) {
  return QStringLiteral("Ключ в файле урока: %1. Пусто - как на рабочем месте без этого ключа: %2")
      .arg(Q(key), fallback.isEmpty() ? QStringLiteral("(пусто)") : fallback);
}

// The letter grid of the task window, drawn small: a cell per pixel of each letter.
QImage LetterGrid(const TTaskCharRasters& letters) {
  // Each letter is 8 rows of 8 bits, drawn as 6-pixel cells with a 6-pixel gap between letters.
  // The +1 lets the last rectangle's edge fit. Example: two letters give a width of 2 * (48 + 6) -
  // 6 + 1 = 103.
  constexpr int Cell = 6, Gap = 6;
  QImage image(int(letters.size()) * (8 * Cell + Gap) - Gap + 1, 8 * Cell + 1,
               QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setPen(QColor(0xA0, 0xA0, 0xA0));
  for (size_t c = 0; c < letters.size(); ++c)
    for (int row = 0; row < 8; ++row)
      for (int bit = 0; bit < 8; ++bit) {
        // (7 - bit) puts the highest bit of a row in the leftmost cell.
        const QRect cell(int(c) * (8 * Cell + Gap) + (7 - bit) * Cell, row * Cell, Cell, Cell);
        p.setBrush((letters[c][size_t(row)] >> bit) & 1 ? QColor(0x80, 0x80, 0x80) : Qt::white);
        p.drawRect(cell);
      }
  return image;
}

} // namespace

const std::vector<TLessonWords>& LessonWords() {
  // Built once, on the first call: the settings of every kind, in kTaskKinds order. Later calls
  // return the same vector.
  static const std::vector<TLessonWords> words = [] {
    std::vector<TLessonWords> all;
    for (const TTaskKind& kind : kTaskKinds)
      all.insert(all.end(), kind.Settings.begin(), kind.Settings.end());
    return all;
  }();
  return words;
}

TLessonTab::TLessonTab(TLessonService& service, QWidget* parent)
    : QWidget(parent), service_(service), keys_(LessonKeys()) {
  PathLabel.setText(QStringLiteral("Урок не сохранён"));
  PathLabel.setTextFormat(Qt::PlainText);
  StatusLabel.setWordWrap(true);
  StatusLabel.setTextFormat(Qt::PlainText); // pupils' refusals are shown here
  PreviewLabel.setText(QStringLiteral("Как увидит ученик"));
  TryView.setReadOnly(true);
  TryView.setPlaceholderText(QStringLiteral("Добавьте вид задания: здесь появятся задания урока "
                                            "так, как их покажет рабочее место ученика"));
  PlanArea.setWidgetResizable(true);
  KindBox.setToolTip(QStringLiteral("Вид задания, который добавить в урок"));
  AddBtn.setToolTip(QStringLiteral("Добавить выбранный вид задания в урок"));

  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {&OpenBtn, &SaveBtn, &TryBtn, &PublishBtn, &FolderBtn})
    buttons->addWidget(b);
  buttons->addStretch();
  auto* add = new QHBoxLayout;
  add->addWidget(new QLabel(QStringLiteral("Вид задания:"), this));
  add->addWidget(&KindBox, 1);
  add->addWidget(&AddBtn);
  auto* left = new QVBoxLayout;
  auto* planTitle = new QLabel(QStringLiteral("План урока (задания идут в этом порядке)"), this);
  left->addWidget(planTitle);
  left->addLayout(add);
  left->addWidget(&PlanArea, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(&PreviewLabel);
  right->addWidget(&TryView, 1);
  auto* columns = new QHBoxLayout;
  columns->addLayout(left, 3);
  columns->addLayout(right, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(&PathLabel);
  layout->addLayout(buttons);
  layout->addLayout(columns, 1);
  layout->addWidget(&StatusLabel);

  // Both default to file dialogs. Replacing them changes where Open, Save and Publish take their
  // path from.
  AskOpenPath = [this] {
    return QFileDialog::getOpenFileName(this, QStringLiteral("Открыть урок"), path_,
                                        QStringLiteral("Уроки (*.ini);;Все файлы (*)"));
  };
  AskSavePath = [this] {
    return QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить урок"),
                                        path_.isEmpty() ? QStringLiteral("урок.ini") : path_,
                                        QStringLiteral("Уроки (*.ini)"));
  };
  // Single-shot and restarted by each edit, so typing builds the preview only once, 300 ms after
  // the last keystroke.
  previewTimer_.setSingleShot(true);
  previewTimer_.setInterval(300);
  connect(&previewTimer_, &QTimer::timeout, this, [this] { ShowPreview(); });
  connect(&AddBtn, &QPushButton::clicked, this,
          [this] { ShowStatus(AddKind(KindBox.currentText())); });
  connect(&OpenBtn, &QPushButton::clicked, this, [this] {
    const QString p = AskOpenPath();
    // Open and Save report their success. Add, Try and Publish pass no success text, so only their
    // failures change the status line.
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
    // The folder is created first, so the file manager has something to open even before any file
    // is kept there.
    QDir().mkpath(folder);
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
      ShowStatus("Не удается открыть папку " + folder.toStdString());
  });
  // Publishing and a pupil's reply redraw the pupils' line. A published file that changed and can
  // no longer be read shows its reason instead.
  connect(&service_, &TLessonService::Published, this, [this] { ShowPupils(); });
  connect(&service_, &TLessonService::PupilChanged, this, [this] { ShowPupils(); });
  connect(&service_, &TLessonService::PublishFailed, this,
          [this](const QString& reason) { ShowStatus(reason.toStdString()); });
  Rebuild();
  ShowPreview();
}

// --- the keys ---

QString TLessonTab::Value(const QString& key) const {
  // Case-insensitive lookup returning the trimmed value. An unset key gives empty text.
  for (const auto& [k, v] : values_)
    if (Q(k).compare(key, Qt::CaseInsensitive) == 0) return Q(v).trimmed();
  return {};
}

// Only known keys are stored, under keys_' spelling. Empty text erases the key, so its default
// applies. The rebuild follows because a count can add a kind to the plan or take one out.
void TLessonTab::SetValue(const QString& key, const QString& value) {
  for (const TLessonKey& k : keys_)
    if (Q(k.Key).compare(key, Qt::CaseInsensitive) == 0) {
      if (value.trimmed().isEmpty())
        values_.erase(k.Key);
      else
        values_[k.Key] = value.trimmed().toStdString();
    }
  Rebuild();
  Edited();
}

std::vector<std::pair<std::string, std::string>> TLessonTab::Keys() const {
  std::vector<std::pair<std::string, std::string>> keys;
  // Keys come in keys_ order, with unset and empty values left out.
  for (const TLessonKey& k : keys_)
    if (const auto it = values_.find(k.Key); it != values_.end() && !it->second.empty())
      keys.emplace_back(k.Key, it->second);
  // A lesson of the defaults alone still names its plan: a file needs its "Tasks" section.
  if (keys.empty())
    for (const TLessonKey& k : keys_)
      if (k.Kind && InPlan(k.Kind)) keys.emplace_back(k.Key, k.Default);
  return keys;
}

// A setting whose words name DefaultFrom shows that key's current value as its default. Otherwise
// keys_' default applies, and an unknown key gives empty text.
QString TLessonTab::DefaultOf(const std::string& key) const {
  for (const TLessonWords& w : LessonWords())
    if (key == w.Key && w.DefaultFrom)
      if (const auto it = values_.find(w.DefaultFrom); it != values_.end()) return Q(it->second);
  for (const TLessonKey& k : keys_)
    if (k.Key == key) return Q(k.Default);
  return {};
}

bool TLessonTab::InPlan(int kind) const {
  for (const TLessonKey& k : keys_) {
    if (k.Kind != kind) continue;
    const auto it = values_.find(k.Key);
    const std::string value = it == values_.end() ? k.Default : it->second;
    int count = 0;
    return IsCount(value, &count) ? count > 0 : true; // bindings give tasks to some computers
  }
  return false;
}

std::vector<int> TLessonTab::PlanKinds() const {
  std::vector<int> kinds;
  for (const TLessonKey& k : keys_)
    if (k.Kind && InPlan(k.Kind)) kinds.push_back(k.Kind);
  return kinds;
}

// The title is matched case-insensitively against the kind titles. A kind not yet in the plan
// enters it with a count of 1.
Status TLessonTab::AddKind(const QString& title) {
  for (const TLessonKey& k : keys_) {
    if (!k.Kind || KindTitle(k.Kind).compare(title.trimmed(), Qt::CaseInsensitive) != 0) continue;
    if (InPlan(k.Kind)) return "Вид «" + title.toStdString() + "» уже есть в уроке";
    values_[k.Key] = "1";
    Rebuild();
    Edited();
    return kOk;
  }
  return "Нет такого вида задания: " + title.toStdString();
}

// Writing "0" is needed where erasing would bring back a non-zero default, and where the opened
// file named the key, so a saved file keeps it switched off. Example: with a default of "1",
// erasing would leave the kind in the plan.
void TLessonTab::RemoveKind(int kind) {
  for (const TLessonKey& k : keys_)
    if (k.Kind == kind) {
      // A kind given by default (one letter task) is switched off by 0, as the workbench reads it.
      if (k.Default != "0" || opened_.count(k.Key))
        values_[k.Key] = "0";
      else
        values_.erase(k.Key);
    }
  Rebuild();
  Edited();
}

QSpinBox* TLessonTab::CountBox(int kind) const {
  const auto it = counts_.find(kind);
  return it == counts_.end() ? nullptr : it->second;
}

QLineEdit* TLessonTab::ParamBox(const QString& key) const {
  for (const auto& [k, box] : params_)
    if (Q(k).compare(key, Qt::CaseInsensitive) == 0) return box;
  return nullptr;
}

void TLessonTab::Edited() {
  // The placeholders that follow another key's value (the dictionary) follow it now.
  for (const auto& [key, box] : params_) box->setPlaceholderText(DefaultOf(key));
  previewTimer_.start();
  emit Changed();
}

// --- the editor ---

void TLessonTab::Rebuild() {
  // counts_ and params_ point into the old rows, which the scroll area deletes below, so they are
  // emptied first and refilled by KindRow.
  counts_.clear();
  params_.clear();
  plan_ = new QWidget;
  auto* rows = new QVBoxLayout(plan_);
  for (size_t i = 0; i < keys_.size(); ++i)
    if (keys_[i].Kind && InPlan(keys_[i].Kind)) rows->addWidget(KindRow(keys_[i].Kind, i));
  if (rows->isEmpty())
    rows->addWidget(new QLabel(QStringLiteral("В уроке нет заданий: выберите вид задания выше и "
                                              "нажмите «Добавить»"),
                               plan_));
  rows->addStretch(1);
  PlanArea.setWidget(plan_); // the scroll area deletes the rows it had

  // The box lists only the kinds not in the plan. The choice is kept by its text, and when that
  // kind has gone findText gives -1, so the box falls back to the first item.
  const QString chosen = KindBox.currentText();
  KindBox.clear();
  for (const TLessonKey& k : keys_)
    if (k.Kind && !InPlan(k.Kind)) {
      KindBox.addItem(KindTitle(k.Kind), k.Kind);
      KindBox.setItemData(KindBox.count() - 1,
                          QStringLiteral("Ключ в файле урока: %1").arg(Q(k.Key)), Qt::ToolTipRole);
    }
  KindBox.setCurrentIndex(std::max(0, KindBox.findText(chosen)));
  AddBtn.setEnabled(KindBox.count() > 0);
}

// A kind's frame: its name, its count and a button to take it out; its parameters below.
QWidget* TLessonTab::KindRow(int kind, size_t keyIndex) {
  // A kind's parameters are the keys after its own that have Kind 0, up to the next kind's key.
  const TLessonKey& own = keys_[keyIndex];
  auto* frame = new QFrame(plan_);
  frame->setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(frame);
  auto* head = new QHBoxLayout;
  auto* title = new QLabel(KindTitle(kind), frame);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  title->setToolTip(QStringLiteral("Ключ в файле урока: %1").arg(Q(own.Key)));
  head->addWidget(title);
  head->addStretch(1);
  const auto it = values_.find(own.Key);
  const std::string value = it == values_.end() ? own.Default : it->second;
  int count = 0;
  const QString countHint =
      QStringLiteral("Число заданий этого вида. Ключ в файле урока: %1").arg(Q(own.Key));
  // A numeric value gets a spin box from 1 to 999. A count below 1 is shown as 1.
  if (IsCount(value, &count)) {
    head->addWidget(new QLabel(QStringLiteral("Заданий:"), frame));
    auto* box = new QSpinBox(frame);
    box->setRange(1, 999);
    box->setValue(std::max(1, count));
    box->setToolTip(countHint);
    connect(box, &QSpinBox::valueChanged, this, [this, key = own.Key](int n) {
      values_[key] = std::to_string(n);
      Edited();
    });
    head->addWidget(box);
    counts_[kind] = box;
  } else {
    // Counts bound to computers ("10.0.0.5:2;10.0.0.6:1") are kept as written.
    head->addWidget(new QLabel(QStringLiteral("Заданий по компьютерам:"), frame));
    auto* edit = new QLineEdit(Q(value), frame);
    edit->setToolTip(countHint + QStringLiteral(" (адрес:число;адрес:число)"));
    connect(edit, &QLineEdit::textEdited, this, [this, key = own.Key](const QString& text) {
      values_[key] = text.trimmed().toStdString();
      Edited();
    });
    head->addWidget(edit, 1);
    params_[own.Key] = edit;
  }
  auto* remove = new QPushButton(QStringLiteral("Убрать"), frame);
  remove->setToolTip(QStringLiteral("Убрать этот вид заданий из урока"));
  // Queued, so the Rebuild inside RemoveKind deletes this frame only after the click handler has
  // returned.
  connect(
      remove, &QPushButton::clicked, this, [this, kind] { RemoveKind(kind); },
      Qt::QueuedConnection); // the button goes with its row
  head->addWidget(remove);
  layout->addLayout(head);

  // The kind's parameters: numbers on one line, files each on a line of their own.
  QHBoxLayout* numbers = nullptr;
  for (size_t i = keyIndex + 1; i < keys_.size() && keys_[i].Kind == 0; ++i) {
    const std::string& key = keys_[i].Key;
    // The label falls back to the key itself when no words name it.
    QString before = Q(key);
    for (const TLessonWords& w : LessonWords())
      if (key == w.Key) before = QString::fromUtf8(w.Before);
    // A parameter counts as numeric when its default is a whole number. It accepts an optional
    // minus and up to six digits. Consecutive numeric parameters share one line, and a file
    // parameter closes that line.
    const bool number = IsCount(keys_[i].Default);
    const auto v = values_.find(key);
    auto* edit = new QLineEdit(v == values_.end() ? QString() : Q(v->second), frame);
    edit->setPlaceholderText(DefaultOf(key));
    edit->setToolTip(KeyHint(key, DefaultOf(key)));
    // Empty text erases the key, so the placeholder's default applies again.
    connect(edit, &QLineEdit::textEdited, this, [this, key](const QString& text) {
      if (text.trimmed().isEmpty())
        values_.erase(key);
      else
        values_[key] = text.trimmed().toStdString();
      Edited();
    });
    params_[key] = edit;
    auto* label = new QLabel(before, frame);
    label->setToolTip(edit->toolTip());
    label->setBuddy(edit);
    if (number) {
      edit->setValidator(
          new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,6}")), edit));
      edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
      if (!numbers) {
        numbers = new QHBoxLayout;
        layout->addLayout(numbers);
      }
      numbers->addWidget(label);
      numbers->addWidget(edit);
      continue;
    }
    if (numbers) numbers->addStretch(1);
    numbers = nullptr;
    auto* line = new QHBoxLayout;
    line->addWidget(label);
    line->addWidget(edit, 1);
    layout->addLayout(line);
  }
  if (numbers) numbers->addStretch(1);
  return frame;
}

// --- the file ---

Status TLessonTab::Open(const QString& path) {
  std::vector<std::pair<std::string, std::string>> keys;
  // The file must name at least one key, and every key must match a known one case-insensitively.
  // Any failure returns before values_ is replaced, leaving the editor as it was.
  Status s = ReadLessonKeys(path.toStdString(), keys);
  if (!IsOk(s)) return s;
  if (keys.empty()) return "В файле " + path.toStdString() + " нет раздела [Tasks] с заданиями";
  std::map<std::string, std::string> values;
  for (const auto& [key, value] : keys) {
    const auto known = std::find_if(keys_.begin(), keys_.end(), [&key](const TLessonKey& k) {
      return Q(k.Key).compare(Q(key), Qt::CaseInsensitive) == 0;
    });
    if (known == keys_.end()) return "Урок не открыт: неизвестный ключ " + key;
    values[known->Key] = value;
  }
  values_ = std::move(values);
  opened_.clear();
  // opened_ holds the keys the file named, which RemoveKind uses to decide when to write an
  // explicit "0".
  for (const auto& [key, value] : values_) opened_.insert(key);
  path_ = QFileInfo(path).absoluteFilePath();
  PathLabel.setText(QStringLiteral("Урок: %1").arg(path_));
  Rebuild();
  ShowPreview();
  return kOk;
}

Status TLessonTab::Save(const QString& path) {
  // path_ and its label change only when the write succeeds.
  const Status s = WriteLessonKeys(path.toStdString(), Keys());
  if (!IsOk(s)) return s;
  path_ = QFileInfo(path).absoluteFilePath();
  PathLabel.setText(QStringLiteral("Урок: %1").arg(path_));
  return kOk;
}

// Data files named by a relative path are read beside the lesson file (before it is saved, in
// the working folder), else where the workbench's own are installed, as publishing finds them;
// a default the lesson does not name and found nowhere reads as empty, as publishing leaves it
// to the workbench's own.
std::string TLessonTab::FindData(const std::string& name, const QString& empty) const {
  const QString n = Q(name);
  // Search order: an absolute path as it stands, then beside the lesson, then the installed copy.
  // When none holds the file, a name the lesson's values contain, or a call without an empty
  // fallback, gets the path beside the lesson. Otherwise the empty file is returned.
  if (QFileInfo(n).isAbsolute()) return name;
  const QString folder = path_.isEmpty() ? QDir::currentPath() : QFileInfo(path_).absolutePath();
  const QString beside = QDir(folder).filePath(n);
  if (QFileInfo(beside).isFile()) return beside.toStdString();
  const TDataFiles installed(QDir::currentPath().toStdString(),
                             QCoreApplication::applicationFilePath().toStdString());
  const std::string found = installed.Find(name);
  if (QFileInfo(Q(found)).isFile()) return found;
  const bool named = std::any_of(values_.begin(), values_.end(),
                                 [&name](const auto& kv) { return kv.second == name; });
  return named || empty.isEmpty() ? beside.toStdString() : empty.toStdString();
}

// --- the preview ---

Status TLessonTab::Try() {
  // A new random seed. Plain previews reuse seed_, so the tasks stay the same until Try is pressed
  // again.
  seed_ = QRandomGenerator::global()->generate();
  return ShowPreview();
}

Status TLessonTab::ShowPreview() {
  previewTimer_.stop();
  TLessonPreview preview;
  // The temporary folder, with its lesson file and the zero-length empty.dat that open() creates,
  // is removed when the preview returns. The preview is built entirely before then.
  QTemporaryDir dir;
  const std::string file = dir.filePath(QStringLiteral("lesson.ini")).toStdString();
  const QString empty = dir.filePath(QStringLiteral("empty.dat"));
  QFile(empty).open(QIODevice::WriteOnly);
  Status s = WriteLessonKeys(file, Keys());
  if (IsOk(s))
    s = PreviewLesson(
        file, [&](const std::string& n) { return FindData(n, empty); }, FindData("8X8WIN1251.FNT"),
        seed_, preview);
  TryView.clear();
  QTextDocument* doc = TryView.document();
  QTextCursor cursor(doc);
  QTextCharFormat plain;
  QTextCharFormat heading;
  heading.setFontWeight(QFont::Bold);
  QTextCharFormat note;
  note.setForeground(QColor(0x70, 0x70, 0x70));
  QTextCharFormat error;
  error.setForeground(QColor(0xC0, 0x00, 0x00));
  bool first = true;
  // insertText takes the text as it is: a dictionary word is never read as markup.
  auto block = [&](const QString& text, const QTextCharFormat& format) {
    if (!first) cursor.insertBlock();
    first = false;
    cursor.insertText(text, format);
  };
  if (!IsOk(s)) {
    block(Q(s), error);
    PreviewLabel.setText(QStringLiteral("Как увидит ученик: урок не читается"));
    return s;
  }
  for (const TPreviewTask& t : preview.Tasks) {
    // Consecutive tasks are separated by a blank paragraph.
    if (!first) block({}, plain);
    block(QStringLiteral("Задание %1").arg(t.Number), heading);
    cursor.insertText(QStringLiteral("   ") + KindTitle(t.Kind), note);
    for (const std::string& line : t.Lines) block(Q(line), plain);
    if (!t.Letters.empty()) {
      // The letter grid is drawn only when some letter has a bit set.
      const bool drawn = std::any_of(t.Letters.begin(), t.Letters.end(), [](const auto& r) {
        return std::any_of(r.begin(), r.end(), [](uint8_t b) { return b != 0; });
      });
      if (drawn) {
        // Each grid image is named by its task number, so every task has its own resource in the
        // document.
        const QString name = QStringLiteral("letters-%1").arg(t.Number);
        doc->addResource(QTextDocument::ImageResource, QUrl(name), LetterGrid(t.Letters));
        block({}, plain);
        cursor.insertImage(name);
      }
    }
    QString teacher = QStringLiteral("--task %1").arg(Q(t.Spec));
    if (t.HasAnswer) teacher = QStringLiteral("Ответ: %1   ").arg(t.Answer) + teacher;
    block(teacher, note);
  }
  if (!preview.Stopped.empty()) {
    if (!first) block({}, plain);
    // The preview stops at the first task it cannot make. Its number is one past the tasks made;
    // with four made, "Задание 5" is reported.
    block(QStringLiteral("Задание %1 не сформировано: %2")
              .arg(preview.Tasks.size() + 1)
              .arg(Q(preview.Stopped)),
          error);
  }
  if (preview.Cut)
    block(QStringLiteral("… и дальше: показаны первые %1 заданий").arg(MaxPreviewTasks), note);
  if (preview.Tasks.empty() && preview.Stopped.empty())
    block(QStringLiteral("В плане нет ни одного задания"), note);
  TryView.moveCursor(QTextCursor::Start);
  PreviewLabel.setText(QStringLiteral("Как увидит ученик (заданий: %1)").arg(preview.Tasks.size()));
  return preview.Stopped.empty() ? kOk : "Задание не сформировано: " + preview.Stopped;
}

// --- publishing ---

Status TLessonTab::PublishLesson() {
  // Without a path one is asked for. A cancel returns Ok with nothing published.
  if (path_.isEmpty()) {
    const QString p = AskSavePath();
    if (p.isEmpty()) return kOk;
    path_ = p;
  }
  // A file that already says what the editor shows is served as it is: a lesson written by hand
  // keeps its comments, and the workbenches see the same version.
  std::vector<std::pair<std::string, std::string>> onDisk;
  // Keys are compared case-insensitively and values after trimming. is_permutation ignores order,
  // so a file that is unreadable or differs in any pair is saved again.
  const auto same = [](const std::pair<std::string, std::string>& a,
                       const std::pair<std::string, std::string>& b) {
    return Q(a.first).compare(Q(b.first), Qt::CaseInsensitive) == 0 &&
           Q(a.second).trimmed() == Q(b.second).trimmed();
  };
  const auto keys = Keys();
  Status s = kOk;
  if (!IsOk(ReadLessonKeys(path_.toStdString(), onDisk)) ||
      !std::is_permutation(onDisk.begin(), onDisk.end(), keys.begin(), keys.end(), same))
    s = Save(path_);
  // The service is asked to serve only a file that was read or saved successfully.
  if (IsOk(s)) s = service_.Publish(path_);
  if (IsOk(s)) ShowPupils();
  return s;
}

// Success with no text leaves the line as it was. A failure is shown in red.
void TLessonTab::ShowStatus(const Status& s, const QString& done) {
  QPalette palette = StatusLabel.palette();
  palette.setColor(QPalette::WindowText, IsOk(s) ? this->palette().color(QPalette::WindowText)
                                                 : QColor(0xC0, 0x00, 0x00));
  if (IsOk(s)) {
    if (done.isEmpty()) return;
    StatusLabel.setPalette(palette);
    StatusLabel.setText(done);
    return;
  }
  StatusLabel.setPalette(palette);
  StatusLabel.setText(Q(s));
}

void TLessonTab::ShowPupils() {
  StatusLabel.setPalette(palette());
  if (service_.Lesson().Empty()) {
    StatusLabel.setText(
        QStringLiteral("Урок не опубликован: ученики работают по своим настройкам"));
    return;
  }
  QString text = QStringLiteral("Урок опубликован (%1). Получили: %2")
                     .arg(service_.Path())
                     .arg(service_.TakenBy());
  QStringList refusals;
  // Only refusals of the version served now are listed, each under the token or address the
  // service keeps it by.
  for (auto it = service_.Pupils().begin(); it != service_.Pupils().end(); ++it)
    if (!it->Refused.isEmpty() && it->Version == service_.Version())
      refusals << QStringLiteral("%1: %2").arg(it.key(), it->Refused);
  if (!refusals.isEmpty())
    text += QStringLiteral(". Не приняли: ") + refusals.join(QStringLiteral("; "));
  StatusLabel.setText(text); // plain text: a pupil's reason is never read as markup
}

} // namespace tarvel
