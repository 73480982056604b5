/*
 * Makes the workbench readable by a screen reader. It names and describes the widgets of each
 * window and installs an accessibility factory. The factory exposes the custom-drawn widgets
 * (machine screen, letter sample, memory table) as read-only child parts that are rebuilt from the
 * model on every query. A paint filter compares those parts with what was last reported and sends
 * name events for the ones that differ. An invisible announcer widget speaks new messages.
 * DescribeWindows also applies the high-contrast theme, either as saved in the state file or as
 * the desktop asks, and recolours message text when the theme switches.
 */
#include "Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QSplitter>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <vector>

#include "AboutForm.h"
#include "AppContext.h"
#include "ErrorMessage.h"
#include "HelpForm.h"
#include "MainForm.h"
#include "MemoryForm.h"
#include "Palette.h"
#include "ProgramEditor.h"
#include "ScreenBox.h"
#include "StatisticsForm.h"
#include "TaskForm.h"
#include "machine/Machine.h"

namespace tarvel {

namespace {

// The same object name creates the announcer, makes the factory pick it, and lets Announce find it
// again.
const QString AnnouncerName = QStringLiteral("Announcer");
// ShowMonitorText finds its earlier dialog by this name and reuses it.
const QString MonitorTextName = QStringLiteral("MonitorTextForm");
const QString PlaceFile = QStringLiteral("window.ini");
const QString HighContrastKey = QStringLiteral("highContrast");

// A readable piece of a drawn widget: a register, a flag, the monitor, a row of a grid.
struct TPart {
  // This role is used when a part does not set one, and also when its part can no longer be found.
  QAccessible::Role Role = QAccessible::StaticText;
  QString Name;
  QString Description;
};
using TParts = std::function<std::vector<TPart>(QWidget*)>;
using TWidgetName = std::function<QString(QWidget*)>;

// Declared ahead because TPartInterface::Part casts its parent to this type.
class TDrawnInterface;

// A part has no widget of its own: it asks its widget's interface for its texts each time, so
// it never shows an old value.
class TPartInterface : public QAccessibleInterface {
public:
  // index_ is the position in the parent's current parts list. owner_ becomes null when the widget
  // is destroyed, which makes isValid false.
  TPartInterface(QWidget* owner, int index) : owner_(owner), index_(index) {}
  bool isValid() const override { return !owner_.isNull(); }
  // A part has no QObject of its own; it exists only as this interface.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override {
    return owner_ ? owner_->window()->windowHandle() : nullptr;
  }
  QAccessibleInterface* parent() const override {
    return owner_ ? QAccessible::queryAccessibleInterface(owner_) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QString text(QAccessible::Text t) const override;
  void setText(QAccessible::Text, const QString&) override {}
  // Parts have no geometry of their own, so each one reports the whole owner widget's rectangle in
  // global coordinates.
  QRect rect() const override {
    return owner_ ? QRect(owner_->mapToGlobal(QPoint(0, 0)), owner_->size()) : QRect();
  }
  QAccessible::Role role() const override;
  QAccessible::State state() const override {
    QAccessible::State s;
    s.readOnly = true;
    if (!owner_ || !owner_->isVisible()) s.invisible = true;
    return s;
  }

private:
  // Fills holder and returns its address. Parts() returns a temporary vector, so a pointer into
  // that vector would not survive the call.
  const TPart* Part(TPart& holder) const;
  QPointer<QWidget> owner_;
  int index_;
};

class TDrawnInterface : public QAccessibleWidget {
public:
  // An empty name function leaves the widget's own accessible name in use.
  TDrawnInterface(QWidget* w, QAccessible::Role role, TParts parts, TWidgetName name = {})
      : QAccessibleWidget(w, role), parts_(std::move(parts)), name_(std::move(name)) {}
  // Unregisters each child interface that child() created. A zero id marks an index that was never
  // asked for.
  ~TDrawnInterface() override {
    for (QAccessible::Id id : ids_)
      if (id) QAccessible::deleteAccessibleInterface(id);
  }
  // Recomputed on every call, like childCount, so the counts and texts always follow the model.
  std::vector<TPart> Parts() const { return parts_(widget()); }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && name_) return name_(widget());
    return QAccessibleWidget::text(t);
  }
  int childCount() const override { return int(Parts().size()); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    // ids_ grows on demand and is mutable because child() is const. Each index registers one
    // TPartInterface, which is reused from then on.
    if (ids_.size() <= size_t(index)) ids_.resize(size_t(index) + 1, 0);
    QAccessible::Id& id = ids_[size_t(index)];
    if (!id) id = QAccessible::registerAccessibleInterface(new TPartInterface(widget(), index));
    return QAccessible::accessibleInterface(id);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // Only children already created can be found; anything else gives -1.
    for (size_t i = 0; i < ids_.size(); ++i)
      if (ids_[i] && QAccessible::accessibleInterface(ids_[i]) == child) return int(i);
    return -1;
  }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  // What was last told: the events of a change go out only for what differs.
  std::vector<QString> Shown;
  QString ShownName;

private:
  TParts parts_;
  TWidgetName name_;
  mutable std::vector<QAccessible::Id> ids_;
};

const TPart* TPartInterface::Part(TPart& holder) const {
  // The parent is the factory's interface for the owner. When that is not a TDrawnInterface, the
  // part has no texts.
  auto* drawn = dynamic_cast<TDrawnInterface*>(parent());
  if (!drawn) return nullptr;
  const std::vector<TPart> parts = drawn->Parts();
  // When the list has shrunk below this index, text is empty and the role falls back to
  // StaticText.
  if (index_ >= int(parts.size())) return nullptr;
  holder = parts[size_t(index_)];
  return &holder;
}

QString TPartInterface::text(QAccessible::Text t) const {
  TPart holder;
  const TPart* part = Part(holder);
  if (!part) return {};
  if (t == QAccessible::Name) return part->Name;
  if (t == QAccessible::Description) return part->Description;
  return {};
}

QAccessible::Role TPartInterface::role() const {
  TPart holder;
  const TPart* part = Part(holder);
  return part ? part->Role : QAccessible::StaticText;
}

// --- the parts of each drawn widget ---

QString FlagDescription(size_t index) {
  // Index 0 gets the zero-flag text; every other index gets the carry text.
  return index == 0 ? QStringLiteral("Флаг нуля: 1, когда результат равен нулю")
                    : QStringLiteral("Флаг переноса: 1, когда результат вышел за разрядность");
}

// Part order is the monitor first, then the registers (up to the shorter of the values and
// descriptions lists), then the flags. So register i is child i + 1.
std::vector<TPart> ScreenParts(const TMachine& m) {
  std::vector<TPart> parts;
  parts.push_back({QAccessible::Graphic, QStringLiteral("Монитор"), MonitorDescription(m)});
  const size_t count = std::min(m.Registers.size(), m.RegisterDescriptions.size());
  for (size_t i = 0; i < count; ++i) {
    const TRegisterDescription& r = m.RegisterDescriptions[i];
    // For a register named A with 8 bits, this gives "Регистр A, 8 бит", plus ": " and its
    // description when that is not empty.
    QString description = QStringLiteral("Регистр %1, %2 бит").arg(QString::fromStdString(r.Name))
                              .arg(r.Bits);
    if (!r.Description.empty()) description += QStringLiteral(": ") + QString::fromStdString(r.Description);
    parts.push_back({QAccessible::StaticText, RegisterText(m, i), description});
  }
  for (size_t i = 0; i < m.Flags.size(); ++i)
    parts.push_back({QAccessible::StaticText, FlagText(m, i), FlagDescription(i)});
  return parts;
}

std::vector<TPart> LetterParts(const TTaskForm& form) {
  std::vector<TPart> parts;
  // The form is cast to non-const to call Assignments().
  const TTaskCharRasters& rasters = const_cast<TTaskForm&>(form).Assignments().TaskCharRasters;
  for (size_t c = 0; c < rasters.size(); ++c)
    for (size_t r = 0; r < rasters[c].size(); ++r) {
      // Rows are numbered from 1. The letter number appears only when there is more than one
      // letter.
      const QString place = rasters.size() > 1
                                ? QStringLiteral("Буква %1, строка %2").arg(c + 1).arg(r + 1)
                                : QStringLiteral("Строка %1").arg(r + 1);
      parts.push_back({QAccessible::StaticText, place + QStringLiteral(": ") +
                                                    RasterRowText(rasters[c][r]),
                       {}});
    }
  return parts;
}

std::vector<TPart> MemoryParts(const TMemoryForm& form) {
  std::vector<TPart> parts;
  for (const QString& row : form.RowTexts())
    parts.push_back({QAccessible::StaticText, QStringLiteral("Блок ") + row, {}});
  return parts;
}

template <typename T> T* Ancestor(QWidget* w) {
  // The search starts at the parent, so w itself is never returned.
  for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
    if (auto* found = qobject_cast<T*>(p)) return found;
  return nullptr;
}

// The screen box belongs to the main window, whose context holds the machine.
const TMachine* MachineOf(QWidget* box) {
  auto* form = Ancestor<TMainForm>(box);
  // A box outside a main form yields null, and its parts list is then empty.
  return form ? &form->Context().Machine : nullptr;
}

// The announcer: an invisible point in the main window that a screen reader hears as a
// notification each time it is shown with a new text.
class TAnnouncerInterface : public QAccessibleWidget {
public:
  explicit TAnnouncerInterface(QWidget* w) : QAccessibleWidget(w, QAccessible::Notification) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      // Reads the "announced" property that Announce and the message handler in DescribeMainForm
      // write.
      const QString text = widget()->property("announced").toString();
      return text.isEmpty() ? QStringLiteral("Новых сообщений нет") : text;
    }
    return QAccessibleWidget::text(t);
  }
};

// The key is ignored and the choice is made by widget class. Returning null leaves every other
// object to Qt's default interfaces.
QAccessibleInterface* Factory(const QString&, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  auto* w = static_cast<QWidget*>(object);
  if (qobject_cast<TScreenBox*>(w))
    return new TDrawnInterface(w, QAccessible::Grouping, [](QWidget* box) {
      const TMachine* m = MachineOf(box);
      return m ? ScreenParts(*m) : std::vector<TPart>{};
    });
  if (qobject_cast<TLetterBox*>(w))
    return new TDrawnInterface(w, QAccessible::Grouping, [](QWidget* box) {
      auto* form = Ancestor<TTaskForm>(box);
      return form ? LetterParts(*form) : std::vector<TPart>{};
    });
  // The parent must be a TMemoryForm because both lambdas static_cast the parent to it.
  if (qobject_cast<TMemoryBox*>(w) && qobject_cast<TMemoryForm*>(w->parentWidget()))
    return new TDrawnInterface(
        w, QAccessible::Table,
        [](QWidget* box) { return MemoryParts(*static_cast<TMemoryForm*>(box->parentWidget())); },
        // Its name is the first row: the arrows that move the table are heard as they move it.
        [](QWidget* box) {
          const QStringList rows = static_cast<TMemoryForm*>(box->parentWidget())->RowTexts();
          // An empty table gives just the prefix.
          return QStringLiteral("Память, блок ") + (rows.isEmpty() ? QString() : rows.first());
        });
  if (w->objectName() == AnnouncerName) return new TAnnouncerInterface(w);
  return nullptr;
}

// After a paint of a drawn widget: a name event for each part whose text changed, so a screen
// reader never holds an old value (and speaks a focused table's new first row).
class TPaintWatch : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Nothing is done unless an assistive client is active. The filter returns false, so painting
    // always goes ahead.
    if (event->type() == QEvent::Paint && QAccessible::isActive()) {
      auto* w = static_cast<QWidget*>(watched);
      // The zero timer runs after the paint has finished, and w as its context drops the call if w
      // is destroyed first.
      QTimer::singleShot(0, w, [w] { TellChanges(*w); });
    }
    return false;
  }
  static void TellChanges(QWidget& w) {
    // A widget the factory declined has no drawn interface, so there is nothing to compare.
    auto* drawn = dynamic_cast<TDrawnInterface*>(QAccessible::queryAccessibleInterface(&w));
    if (!drawn) return;
    const QString name = drawn->text(QAccessible::Name);
    if (name != drawn->ShownName) {
      drawn->ShownName = name;
      QAccessibleEvent event(&w, QAccessible::NameChanged);
      QAccessible::updateAccessibility(&event);
    }
    const std::vector<TPart> parts = drawn->Parts();
    if (parts.size() != drawn->Shown.size()) {
      // When the count changes, Shown is reset to empty strings, so the loop below reports every
      // part (except an empty-named one) after the reorder event.
      drawn->Shown.assign(parts.size(), QString());
      QAccessibleEvent event(&w, QAccessible::ObjectReorder);
      QAccessible::updateAccessibility(&event);
    }
    for (size_t i = 0; i < parts.size(); ++i) {
      if (parts[i].Name == drawn->Shown[i]) continue;
      drawn->Shown[i] = parts[i].Name;
      QAccessibleEvent event(&w, QAccessible::NameChanged);
      // The child index tells the client which part's name changed.
      event.setChild(int(i));
      QAccessible::updateAccessibility(&event);
    }
  }
};

void Watch(QWidget& w) {
  // One filter serves every watched widget. It is created on the first call and owned by the
  // application.
  static TPaintWatch* watch = new TPaintWatch(qApp);
  w.installEventFilter(watch);
}

// --- the windows ---

void DescribeMainForm(TMainForm& form) {
  form.setAccessibleDescription(QStringLiteral(
      "Программа слева, монитор с регистрами и флагами справа, сообщения под ними. "
      "F5 — пуск, F7 — шаг, Ctrl+Alt+M — монитор текстом."));
  form.menuBar()->setAccessibleName(QStringLiteral("Меню"));
  if (auto* bar = form.findChild<QToolBar*>()) {
    bar->setAccessibleName(bar->windowTitle());
    for (QToolButton* button : bar->findChildren<QToolButton*>())
      if (QAction* action = button->defaultAction())
        button->setAccessibleName(action->text().remove(QLatin1Char('&')));
      else // the one that shows the buttons a narrow window has no room for
        Describe(*button, QStringLiteral("Остальные кнопки панели"));
  }
  QToolButton& startStop = form.StartStopButton();
  startStop.setAccessibleName(QStringLiteral("Пуск или стоп"));
  startStop.setAccessibleDescription(QStringLiteral("F5 — пуск, Shift+F5 — стоп"));
  Describe(form.SpeedBar(), QStringLiteral("Скорость выполнения"),
           QStringLiteral("От 0 до 10; 10 — полная скорость. F6 — быстрее, Shift+F6 — медленнее"));
  Describe(form.ProgramEditor(), QStringLiteral("Программа"),
           QStringLiteral("Текст программы, одна команда в строке. F9 — точка останова"));
  Describe(form.MsgMemo(), QStringLiteral("Сообщения"),
           QStringLiteral("Ошибки с номером строки и проверка задания"));
  Describe(form.ScreenBox(), QStringLiteral("Монитор и регистры"),
           QStringLiteral("Монитор, значения регистров и флагов"));
  QSplitter& panes = form.Panes();
  Describe(panes, QStringLiteral("Панели"));
  if (panes.count() >= 2) {
    // The first pane is named for the program and the second for the machine.
    Describe(*panes.widget(0), QStringLiteral("Панель программы"));
    Describe(*panes.widget(1), QStringLiteral("Панель машины"));
  }
  for (int i = 0; i < panes.count(); ++i)
    if (QSplitterHandle* handle = panes.handle(i))
      Describe(*handle, QStringLiteral("Граница панелей"));
  Watch(form.ScreenBox());

  // The announcer sits under the message box, where the messages are.
  auto* announcer = new QWidget(form.MsgMemo().parentWidget());
  announcer->setObjectName(AnnouncerName);
  announcer->setAttribute(Qt::WA_TransparentForMouseEvents);
  announcer->setFocusPolicy(Qt::NoFocus);
  announcer->setGeometry(0, 0, 1, 1);
  announcer->lower();
  QPlainTextEdit& memo = form.MsgMemo();
  QObject::connect(&memo, &QPlainTextEdit::textChanged, &form, [&form, announcer] {
    // Nobody listens: only the text is kept, a held F5 restarting runs pays nothing more.
    if (!QAccessible::isActive()) {
      const QString text = form.MsgText();
      // The property is kept current even without a client. Then a reader that starts later hears
      // the latest text as the name, and Announce's repeat check compares against it.
      if (text != announcer->property("announced").toString())
        announcer->setProperty("announced", text);
      return;
    }
    // Once the event loop turns: a message and its colouring are one change.
    QTimer::singleShot(0, &form, [&form] { Announce(form, form.MsgText()); });
  });
  QObject::connect(form.MonitorTextAction, &QAction::triggered, &form,
                   [&form] { ShowMonitorText(form); });
}

void DescribeTaskForm(TTaskForm& form) {
  form.setAccessibleName(QStringLiteral("Задание"));
  form.setAccessibleDescription(QStringLiteral("Текст задания, образец буквы или программа игры; "
                                               "Esc закрывает"));
  Describe(form.LabelsPanel(), QStringLiteral("Текст задания"));
  form.ReasonLabel().setAccessibleDescription(QStringLiteral("Почему задание не принято"));
  form.StartEffectButton().setAccessibleDescription(
      QStringLiteral("Показывает эффект, который нужно повторить"));
  Describe(form.LetterBox(), QStringLiteral("Образец"),
           QStringLiteral("Буква по строкам сверху вниз: # — точка светится; после знака "
                          "равенства байт этой строки"));
  Describe(form.TaskMemo(), QStringLiteral("Программа игры"),
           QStringLiteral("Её нужно перепечатать в редактор"));
  Watch(form.LetterBox());
}

void DescribeMemoryForm(TMemoryForm& form) {
  form.setAccessibleDescription(QStringLiteral("Байты памяти по десять в строке, в шестнадцатеричном виде"));
  // The first label becomes the buddy of the address field, so the label names the field and its
  // mnemonic moves focus there.
  if (auto* label = form.findChild<QLabel*>()) label->setBuddy(&form.AddressEdit());
  Describe(form.AddressEdit(), QStringLiteral("Адрес"),
           QStringLiteral("С какого адреса показывать память"));
  if (auto* box = form.findChild<TMemoryBox*>()) {
    box->setAccessibleDescription(QStringLiteral(
        "Строки по десять байт; стрелки вверх и вниз — на строку, Page Up и Page Down — на экран"));
    Watch(*box);
  }
}

void DescribeOthers(TAppContext& ctx) {
  if (ctx.StatisticsForm)
    if (auto* grid = ctx.StatisticsForm->findChild<QTableWidget*>())
      Describe(*grid, QStringLiteral("Статистика"),
               QStringLiteral("Сколько раз программа использовала команды, числа, метки и "
                              "подпрограммы"));
  if (TAboutForm* about = ctx.AboutForm.get()) {
    about->setAccessibleName(QStringLiteral("О программе"));
    Describe(about->PrevBtn(), QStringLiteral("Предыдущая мысль"));
    Describe(about->NextBtn(), QStringLiteral("Следующая мысль"));
    Describe(about->BitBtn1(), QStringLiteral("Закрыть"));
    Describe(about->Memo1(), QStringLiteral("Мудрая мысль"));
  }
  if (ctx.HelpForm)
    Describe(ctx.HelpForm->Browser(), QStringLiteral("Справка"),
             QStringLiteral("Описание Тарвела и его команд"));
  if (ctx.ErrorMessage) {
    if (auto* memo = ctx.ErrorMessage->findChild<QPlainTextEdit*>())
      Describe(*memo, QStringLiteral("Текст ошибки"));
    if (auto* button = ctx.ErrorMessage->findChild<QPushButton*>())
      button->setAccessibleDescription(QStringLiteral("Закрывает окно ошибки"));
  }
}

QString StateFile(const TAppContext& ctx) {
  // With no state directory this is empty, and both reading and saving the theme are skipped.
  return ctx.Paths.StateDir.isEmpty() ? QString() : ctx.Paths.StateDir + '/' + PlaceFile;
}

// The desktop asks for high contrast: its palette is one, or its theme says so by name.
bool DesktopHighContrast() {
  return IsHighContrastPalette(QApplication::palette()) ||
         qEnvironmentVariable("GTK_THEME").contains(QLatin1String("HighContrast"),
                                                    Qt::CaseInsensitive);
}

// A message's colours, taken from the theme that was to the one that is.
void Recolour(QPlainTextEdit& memo, const TThemeColors& was, const TThemeColors& now) {
  // Only the old theme's exact OK and error colours are mapped; any other colour is kept.
  const auto map = [&](const QColor& c) {
    if (c == was.MessageOk) return now.MessageOk;
    if (c == was.MessageError) return now.MessageError;
    return c;
  };
  QPalette palette = memo.palette();
  // The Active text colour, once mapped, is written to every colour group.
  palette.setColor(QPalette::All, QPalette::Text, map(palette.color(QPalette::Active, QPalette::Text)));
  memo.setPalette(palette);
  for (QTextBlock block = memo.document()->begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat format = fragment.charFormat();
      // Fragments without their own foreground follow the palette, which has just been set.
      if (!format.hasProperty(QTextFormat::ForegroundBrush)) continue;
      const QColor to = map(format.foreground().color());
      if (to == format.foreground().color()) continue;
      QTextCursor cursor(memo.document());
      cursor.setPosition(fragment.position());
      cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
      QTextCharFormat recoloured;
      recoloured.setForeground(to);
      // The merge changes only the foreground over the fragment's span and keeps its other format
      // properties.
      cursor.mergeCharFormat(recoloured);
    }
}

void ApplyTheme(TAppContext& ctx, bool on) {
  // The old colours are captured before the switch, so Recolour can map old to new.
  const TThemeColors was = ThemeColors();
  SetHighContrast(on);
  if (TMainForm* form = ctx.MainForm.get()) {
    Recolour(form->MsgMemo(), was, ThemeColors());
    form->ProgramEditor().ApplyColors();
    form->ScreenBox().update();
    if (form->HighContrastAction && form->HighContrastAction->isChecked() != on)
      form->HighContrastAction->setChecked(on);
  }
  if (TTaskForm* task = ctx.TaskForm.get()) {
    QPalette palette = task->ReasonLabel().palette();
    palette.setColor(QPalette::WindowText, ThemeColors().TaskReason);
    task->ReasonLabel().setPalette(palette);
    task->LetterBox().update();
  }
}

} // namespace

void Describe(QWidget& widget, const QString& name, const QString& description) {
  widget.setAccessibleName(name);
  // An empty description leaves any description already set.
  if (!description.isEmpty()) widget.setAccessibleDescription(description);
}

QString RegisterText(const TMachine& m, size_t index) {
  // An index past either list gives an empty string.
  if (index >= m.RegisterDescriptions.size() || index >= m.Registers.size()) return {};
  return QStringLiteral("Регистр %1: %2")
      .arg(QString::fromStdString(m.RegisterDescriptions[index].Name),
           RegisterValueText(m.Registers[index]));
}

QString FlagText(const TMachine& m, size_t index) {
  if (index >= m.Flags.size()) return {};
  // Values print as 1 or 0. FlagNames must have an entry for each index of Flags.
  return QStringLiteral("Флаг %1: %2").arg(QString::fromUtf8(FlagNames[index])).arg(m.Flags[index] ? 1 : 0);
}

QString MonitorDescription(const TMachine& m) {
  int lit = 0;
  for (int32_t y = 0; y < m.MonitorHeight; ++y)
    for (int32_t x = 0; x < m.MonitorWidth; ++x) lit += m.PixelLit(x, y) ? 1 : 0;
  return QStringLiteral("%1 на %2 точек, светятся: %3. Ctrl+Alt+M — рисунок текстом")
      .arg(m.MonitorWidth)
      .arg(m.MonitorHeight)
      .arg(lit);
}

QString MonitorText(const TMachine& m) {
  QStringList lines;
  lines << QStringLiteral("Монитор %1 на %2 точек. Светятся, по строкам (y — строка, x — столбец, от 0):")
               .arg(m.MonitorWidth)
               .arg(m.MonitorHeight);
  bool any = false;
  for (int32_t y = 0; y < m.MonitorHeight; ++y) {
    QStringList runs;
    for (int32_t x = 0; x < m.MonitorWidth; ++x) {
      if (!m.PixelLit(x, y)) continue;
      int32_t end = x;
      while (end + 1 < m.MonitorWidth && m.PixelLit(end + 1, y)) ++end;
      runs << (end == x ? QString::number(x) : QStringLiteral("%1–%2").arg(x).arg(end));
      // After a run, x jumps to its end, so the loop's increment continues past it. For example,
      // lit points 2, 3, 4 and 7 give "2–4, 7".
      x = end;
    }
    if (runs.isEmpty()) continue;
    any = true;
    lines << QStringLiteral("y %1: x %2").arg(y).arg(runs.join(QStringLiteral(", ")));
  }
  if (!any) lines << QStringLiteral("Ни одна точка не светится.");
  lines << QString() << QStringLiteral("Рисунок по строкам: # — светится, точка — нет.");
  // A blank line and a legend come first, then one ScreenLine per monitor row.
  for (int32_t y = 0; y < m.MonitorHeight; ++y) lines << QString::fromStdString(m.ScreenLine(y));
  return lines.join(QLatin1Char('\n'));
}

QString RasterRowText(unsigned char row) {
  QString pixels;
  // Bits are read from the most significant down, so 5 gives ".....#.# = 5".
  for (int bit = 7; bit >= 0; --bit) pixels += (row >> bit) & 1 ? QLatin1Char('#') : QLatin1Char('.');
  return pixels + QStringLiteral(" = ") + QString::number(row);
}

void Announce(TMainForm& form, const QString& text) {
  auto* announcer = form.findChild<QWidget*>(AnnouncerName);
  if (!announcer) return;
  const QString last = announcer->property("announced").toString();
  // An empty box is not spoken, and it lets the same message be spoken again next time.
  if (text.isEmpty() || text == last) {
    // Clearing the stored text lets the same message be spoken again after an empty box.
    if (text.isEmpty()) announcer->setProperty("announced", QString());
    return;
  }
  // The text is stored before the events, because the interface's name is read from this property.
  announcer->setProperty("announced", text);
  // A notification is spoken when it shows. (Hiding it first made Orca 43 drop every one as a
  // duplicate; as it is, a message overtaken by the next within Orca's queue is not spoken.)
  QAccessibleEvent name(announcer, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&name);
  QAccessibleEvent show(announcer, QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&show);
}

void ShowMonitorText(TMainForm& form) {
  // The dialog is created on the first call. Later calls find it by name, refill its text from the
  // current machine, and bring it forward.
  auto* window = form.findChild<QDialog*>(MonitorTextName);
  QPlainTextEdit* view = nullptr;
  if (!window) {
    window = new QDialog(&form);
    window->setObjectName(MonitorTextName);
    window->setWindowTitle(QStringLiteral("Монитор текстом"));
    auto* layout = new QVBoxLayout(window);
    view = new QPlainTextEdit(window);
    view->setReadOnly(true);
    view->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Describe(*view, QStringLiteral("Монитор текстом"),
             QStringLiteral("Светящиеся точки по строкам, затем рисунок; Esc закрывает"));
    layout->addWidget(view);
    window->resize(720, 560);
  } else {
    view = window->findChild<QPlainTextEdit*>();
  }
  view->setPlainText(MonitorText(form.Context().Machine));
  view->moveCursor(QTextCursor::Start);
  window->show();
  window->raise();
  window->activateWindow();
  view->setFocus(Qt::OtherFocusReason);
}

void SetHighContrastFor(TAppContext& ctx, bool on) {
  ApplyTheme(ctx, on);
  const QString file = StateFile(ctx);
  // The theme is applied even when it cannot be saved. The save is skipped if the directory cannot
  // be created.
  if (file.isEmpty() || !QDir().mkpath(ctx.Paths.StateDir)) return;
  // The temporary QSettings writes the value when it is destroyed at the end of this statement.
  QSettings(file, QSettings::IniFormat).setValue(HighContrastKey, on);
}

void DescribeWindows(TAppContext& ctx) {
  // A function-local static, so the factory is installed once however often this is called.
  static const bool installed = [] {
    QAccessible::installFactory(Factory);
    return true;
  }();
  (void)installed;
  if (ctx.MainForm) DescribeMainForm(*ctx.MainForm);
  if (ctx.TaskForm) DescribeTaskForm(*ctx.TaskForm);
  if (ctx.MemoryForm) DescribeMemoryForm(*ctx.MemoryForm);
  DescribeOthers(ctx);

  // The theme: as chosen last time, else as the desktop asks.
  const QString file = StateFile(ctx);
  QVariant kept;
  if (!file.isEmpty()) kept = QSettings(file, QSettings::IniFormat).value(HighContrastKey);
  // A saved choice takes priority; without one, the desktop's request decides.
  ApplyTheme(ctx, kept.isValid() ? kept.toBool() : DesktopHighContrast());
  if (TMainForm* form = ctx.MainForm.get())
    QObject::connect(form->HighContrastAction, &QAction::toggled, form, [&ctx](bool on) {
      if (on != HighContrastOn()) SetHighContrastFor(ctx, on);
    });
}

} // namespace tarvel
