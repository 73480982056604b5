/*
 * A modal print dialog. Execute fills the printer list, picks a printer and runs the window.
 * SelectPrinter turns the chosen id into a print target and takes its paper, either at once or
 * from a worker thread whose answer is kept only while paperQuery_ still matches. Choice changes
 * redraw the preview at once, while edits only set NeedUpdatePreview for Timer1 to pick up each
 * second. The print action checks the signature, hands the bitmap to the target through
 * DrawOnCanvas and closes the window on success.
 */
#include "PrintSettingsForm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPrinterInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <QFutureWatcher>
#include <algorithm>

#include "ClassroomClient.h"
#include "PrintTargets.h"
#include "app/Startup.h"
#include "lib/LogFile.h"

namespace tarvel {

namespace {

// The preview label's on-screen size, also used for the blank page shown while the paper size is
// unknown.
constexpr int PreviewWidth = 205;
constexpr int PreviewHeight = 292;
// The preview is drawn at twice its on-screen size at most: a page of printer pixels would
// need hundreds of megabytes per refresh and look the same.
constexpr int PreviewDrawWidth = 2 * PreviewWidth;
constexpr int PreviewDrawHeight = 2 * PreviewHeight;
QString Q(const std::string& s) { return QString::fromStdString(s); }

// One radio button of a group, with its caption and its place inside the group.
struct TChoice {
  QRadioButton* Button;
  QString Text;
  QRect At;
};

// A titled group of choices, the first one chosen.
void SetUpChoice(QGroupBox& group, const QString& title, const QRect& at,
                 std::initializer_list<TChoice> choices) {
  group.setTitle(title);
  group.setGeometry(at);
  for (const TChoice& c : choices) {
    c.Button->setText(c.Text);
    c.Button->setGeometry(c.At);
  }
  // The list must not be empty, because the first button is checked without a check.
  choices.begin()->Button->setChecked(true);
}

} // namespace

TInstalledPrinters SystemPrinters() {
  return {QPrinterInfo::availablePrinterNames(), QPrinterInfo::defaultPrinterName()};
}

TPrintSettingsForm::TPrintSettingsForm(TClassroomClient& client, const TNetworkSettings& settings,
                                       TLogger* logger, QWidget* parent)
    : QDialog(parent), Label3(this), PrintersBox(this), RegionGroup(this),
      RegionImage(&RegionGroup), RegionWhole(&RegionGroup), ScaleGroup(this),
      ScalePercentItem(&ScaleGroup), ScaleWholeItem(&ScaleGroup), ScaleEdit(&ScaleGroup),
      Label1(this), CopyesEdit(this), CopyesDistanceEdit(this), AuthorsBox(this), Label2(this),
      AuthorsEdit(this), PreviewImage(this), PrintBtn(this), PrintAction(this), Timer1(this),
      client_(client), settings_(settings), logger_(logger) {
  setObjectName(QStringLiteral("PrintSettingsForm"));
  setWindowTitle(QStringLiteral("Настройка печати"));
  setFixedSize(618, 400);

  Label3.setText(QStringLiteral("Принтер:"));
  Label3.setGeometry(8, 12, 70, 20);
  PrintersBox.setGeometry(80, 8, 310, 26);
  PrintersBox.setEditable(false);

  SetUpChoice(
      RegionGroup, QStringLiteral("Область печати"), {8, 42, 382, 76},
      {{&RegionImage, QStringLiteral("Изображение на виртуальном экране"), {10, 24, 360, 22}},
       {&RegionWhole, QStringLiteral("Весь виртуальный экран"), {10, 48, 360, 22}}});
  // The blanks leave room for the number box that lies over the first item.
  SetUpChoice(ScaleGroup, QStringLiteral("Масштаб"), {8, 124, 382, 80},
              {{&ScalePercentItem, QStringLiteral("                    %"), {10, 24, 360, 24}},
               {&ScaleWholeItem, QStringLiteral("На всю ширину страницы"), {10, 52, 360, 22}}});
  ScaleEdit.setRange(0, 10000);
  ScaleEdit.setValue(100);
  ScaleEdit.setGeometry(32, 22, 76, 26);

  Label1.setText(QStringLiteral("Количество копий:"));
  Label1.setGeometry(8, 216, 150, 22);
  // With 0 copies only the signature is drawn, at the top of the page.
  CopyesEdit.setRange(0, 10);
  CopyesEdit.setValue(1);
  CopyesEdit.setGeometry(160, 212, 64, 26);
  CopyesDistanceEdit.setRange(0, 100);
  CopyesDistanceEdit.setValue(20);
  // Hidden, yet its value still goes into the page settings as the gap between copies.
  CopyesDistanceEdit.hide();

  AuthorsBox.setText(QStringLiteral("Подпись обязательна"));
  AuthorsBox.setChecked(true);
  AuthorsBox.setGeometry(8, 250, 300, 22);
  Label2.setText(QStringLiteral("Авторы работы:"));
  Label2.setGeometry(8, 280, 200, 20);
  AuthorsEdit.setGeometry(8, 302, 382, 26);

  PreviewImage.setGeometry(405, 8, PreviewWidth, PreviewHeight);
  // The label stretches whatever PreviewPage holds, up to twice its size, to the preview frame.
  PreviewImage.setScaledContents(true);
  PreviewImage.setFrameShape(QFrame::Box);
  PreviewImage.setWordWrap(true); // the text shown while the paper is asked
  PreviewImage.setAlignment(Qt::AlignCenter);

  PrintAction.setText(QStringLiteral("Печать"));
  PrintBtn.setText(PrintAction.text());
  PrintBtn.setGeometry(510, 360, 100, 30);
  PrintBtn.setDefault(true);
  PrintBtn.setAutoDefault(true);

  // Started when the window is shown and stopped when Execute's modal loop ends.
  Timer1.setInterval(1000);

  // For a screen reader: each field named, its label bound to it.
  Label3.setBuddy(&PrintersBox);
  Label1.setBuddy(&CopyesEdit);
  Label2.setBuddy(&AuthorsEdit);
  PrintersBox.setAccessibleName(QStringLiteral("Принтер"));
  CopyesEdit.setAccessibleName(QStringLiteral("Количество копий"));
  CopyesDistanceEdit.setAccessibleName(QStringLiteral("Расстояние между копиями"));
  AuthorsEdit.setAccessibleName(QStringLiteral("Авторы работы"));
  AuthorsBox.setAccessibleDescription(QStringLiteral("Без подписи работу не напечатать"));
  ScalePercentItem.setAccessibleName(QStringLiteral("Масштаб в процентах"));
  ScaleEdit.setAccessibleName(QStringLiteral("Масштаб, процентов"));
  PreviewImage.setAccessibleName(QStringLiteral("Образец страницы"));
  PreviewImage.setAccessibleDescription(QStringLiteral("Как рисунок ляжет на страницу"));
  PrintBtn.setAccessibleDescription(QStringLiteral("Печатает рисунок монитора"));

  // activated comes only from the user, so filling the list in Execute does not select a printer a
  // second time.
  connect(&PrintersBox, &QComboBox::activated, this, [this] { PrintersBoxSelect(); });
  // toggled also fires for the button turned off; reacting only to on gives one call per change.
  connect(&RegionImage, &QRadioButton::toggled, this, [this](bool on) {
    if (on) RegionGroupSelectionChanged();
  });
  connect(&RegionWhole, &QRadioButton::toggled, this, [this](bool on) {
    if (on) RegionGroupSelectionChanged();
  });
  connect(&ScalePercentItem, &QRadioButton::toggled, this, [this](bool on) {
    if (on) ScaleGroupSelectionChanged();
  });
  connect(&ScaleWholeItem, &QRadioButton::toggled, this, [this](bool on) {
    if (on) ScaleGroupSelectionChanged();
  });
  // Edits only mark the preview stale; Timer1 redraws it within a second, not on every keystroke.
  connect(&ScaleEdit, &QSpinBox::valueChanged, this, [this] { ScaleEditChange(); });
  connect(&AuthorsEdit, &QLineEdit::textChanged, this, [this] { AuthorsEditChange(); });
  connect(&CopyesEdit, &QSpinBox::valueChanged, this, [this] { CopyesEditChange(); });
  connect(&CopyesDistanceEdit, &QSpinBox::valueChanged, this, [this] { CopyesEditChange(); });
  // Button and action share one handler, and SetPrintEnabled disables both.
  connect(&PrintBtn, &QPushButton::clicked, &PrintAction, &QAction::trigger);
  connect(&PrintAction, &QAction::triggered, this, [this] { PrintActionExecute(); });
  connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  // The filter sees ScaleEdit's keys before the spin box and the dialog do, so Enter is consumed
  // there instead of reaching the default button.
  ScaleEdit.installEventFilter(this);
  FormCreate();
}

void TPrintSettingsForm::FormCreate() {
  NeedUpdatePreview = false;
  Target.reset();
}

// Called from showEvent, so the first timer tick draws the preview.
void TPrintSettingsForm::FormShow() {
  NeedUpdatePreview = true;
  Timer1.start();
}

void TPrintSettingsForm::ScaleEditChange() { NeedUpdatePreview = true; }
void TPrintSettingsForm::AuthorsEditChange() { NeedUpdatePreview = true; }
void TPrintSettingsForm::CopyesEditChange() { NeedUpdatePreview = true; }

bool TPrintSettingsForm::ScaleEditUTF8KeyPress(int key) {
  // Enter in the scale box applies the scale to the preview; it does not print.
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  UpdatePreview();
  return true;
}

TPrintSettingsForm::~TPrintSettingsForm() = default;

void TPrintSettingsForm::SetPrintEnabled(bool enabled) {
  PrintAction.setEnabled(enabled);
  PrintBtn.setEnabled(enabled);
}

// The bitmap is kept by pointer for the preview and the print action, so it must outlive the modal
// loop.
Status TPrintSettingsForm::Execute(const QImage* bitmap) {
  PrintingBitmap = bitmap;
  {
    const QSignalBlocker block(PrintersBox);
    PrintersBox.clear();
    const TInstalledPrinters printers = InstalledPrinters();
    // With a server address, the server's printer comes first and is chosen. Otherwise the
    // system's current printer is chosen, or the first one when the current one is not listed
    // (indexOf gives -1).
    if (!settings_.MentorixServerAddress.empty())
      PrintersBox.addItem(ServerPrinterName, ServerPrinterId);
    for (const QString& name : printers.Names) PrintersBox.addItem(name, LocalPrinterId(name));
    if (settings_.MentorixServerAddress.empty())
      PrintersBox.setCurrentIndex(std::max(0, int(printers.Names.indexOf(printers.Current))));
    else
      PrintersBox.setCurrentIndex(0);
  }
  // With no server and no system printer, the window is never shown.
  if (PrintersBox.count() == 0) return NoPrintersMessage;
  const Status status = SelectPrinter(PrintersBox.currentData().toString());
  // A failed selection is shown, but the window still opens, with printing disabled and no target.
  if (!IsOk(status) && ShowError) ShowError(Q(status));
  const int result = exec();
  Timer1.stop();
  ++paperQuery_; // an answer still to come is for a closed window
  paperPending_ = false;
  switch (result) {
  case QDialog::Accepted: return kOk;
  case QDialog::Rejected: return "Отменено";
  // exec returns other values only when done() is called with another code.
  default: return "Неизвестное состояние " + std::to_string(result);
  }
}

Status TPrintSettingsForm::SelectPrinter(const QString& printerId) {
  Target = MakePrintTarget(printerId, client_);
  // Each selection gets a new number, and an answer carrying an older one is dropped.
  const int query = ++paperQuery_;
  if (std::function<Status(TPaper&)> ask = Target->PaperQuery()) {
    paperPending_ = true;
    SetPrintEnabled(false);
    UpdatePreview();
    // Parented to the window and deleted once its answer has been handled.
    auto* answer = new QFutureWatcher<std::pair<Status, TPaper>>(this);
    connect(answer, &QFutureWatcherBase::finished, this, [this, answer, query, printerId] {
      answer->deleteLater();
      if (query != paperQuery_) return; // another printer was chosen, or the window closed
      paperPending_ = false;
      const auto [status, paper] = answer->result();
      const Status taken = TakePaper(printerId, status, paper);
      UpdatePreview();
      if (!IsOk(taken) && ShowError) ShowError(Q(taken));
    });
    // The worker runs its own copy of ask, so replacing Target before it ends does not touch it.
    answer->setFuture(QtConcurrent::run([ask] {
      TPaper paper;
      const Status status = ask(paper);
      return std::pair{status, paper};
    }));
    // Ok here means only that the question has been sent; a refusal reaches the user through
    // ShowError when it comes.
    return kOk;
  }
  paperPending_ = false;
  TPaper paper;
  return TakePaper(printerId, Target->PaperSize(paper), paper);
}

Status TPrintSettingsForm::TakePaper(const QString& printerId, const Status& status,
                                     const TPaper& paper) {
  // Stored even on failure. An unfilled paper leaves 0×0, and UpdatePreview then shows a blank
  // page of the preview's own size.
  PageWidth = paper.Width;
  PageHeight = paper.Height;
  PageDpi = paper.Dpi;
  if (!IsOk(status)) {
    // The window keeps no target it could not take: nothing to print on.
    Target.reset();
    SetPrintEnabled(false);
    const int index = PrintersBox.findData(printerId);
    // Falls back to the id when the printer is no longer in the list.
    const QString caption = index >= 0 ? PrintersBox.itemText(index) : printerId;
    return "Не удается выбрать принтер " + caption.toStdString() + " - " + status;
  }
  SetPrintEnabled(true);
  return kOk;
}

void TPrintSettingsForm::PrintersBoxSelect() {
  // Override cursors stack. The cursor is lifted for the error window and pushed again, so the
  // final restore still balances.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const Status status = SelectPrinter(PrintersBox.currentData().toString());
  if (!IsOk(status)) {
    QApplication::restoreOverrideCursor();
    if (ShowError) ShowError(Q(status));
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  UpdatePreview();
  QApplication::restoreOverrideCursor();
}

TPageSettings TPrintSettingsForm::PageSettings() const {
  TPageSettings s;
  // -1 when neither radio is checked, which DrawOnCanvas refuses as an unknown region.
  s.Region = RegionImage.isChecked() ? 0 : (RegionWhole.isChecked() ? 1 : -1);
  s.ScaleMode = ScaleWholeItem.isChecked() ? 1 : 0;
  s.ScalePercent = ScaleEdit.value();
  s.Copies = CopyesEdit.value();
  s.CopiesDistance = CopyesDistanceEdit.value();
  s.Authors = AuthorsEdit.text();
  s.PageWidth = PageWidth;
  s.PageHeight = PageHeight;
  s.PageDpi = PageDpi;
  return s;
}

Status TPrintSettingsForm::DrawOnCanvas(const QImage& bitmap, QPainter& onCanvas) const {
  return tarvel::DrawOnCanvas(bitmap, onCanvas, PageSettings());
}

// Target is empty when the last selection failed.
Status TPrintSettingsForm::PrintBitmap(const QImage& bitmap) {
  if (!Target) {
    const Status status = "Internal Error! Не назначена переменная SelectedPrinter";
    if (logger_) logger_->WriteErrorToLog("TPrintSettingsForm.PrintBitmap", status);
    return status;
  }
  // Nothing to print is found out before the job starts, so no blank sheet comes out.
  QRect found;
  const TPageSettings s = PageSettings();
  // DrawOnCanvas repeats this search inside the job; here it only keeps a job from starting.
  if (s.Region == 0 && !FindImage(bitmap, found)) return "Изображение на экране не найдено";
  return Target->PrintPage({PageWidth, PageHeight, PageDpi},
                           [&](QPainter& painter) { return DrawOnCanvas(bitmap, painter); });
}

void TPrintSettingsForm::UpdatePreview() {
  if (paperPending_) {
    PreviewImage.setText(QStringLiteral("Сервер класса сообщает размер бумаги…"));
    return;
  }
  // E.g. a 4960×7016 page gives min(1, 410/4960, 584/7016) ≈ 0.0827 and a preview of about
  // 410×580; the 1.0 keeps a small page from being enlarged.
  const double f = (PageWidth > 0 && PageHeight > 0)
                       ? std::min({1.0, double(PreviewDrawWidth) / PageWidth,
                                   double(PreviewDrawHeight) / PageHeight})
                       : 0.0;
  const int w = f > 0 ? std::max(1, int(PageWidth * f)) : PreviewWidth;
  const int h = f > 0 ? std::max(1, int(PageHeight * f)) : PreviewHeight;
  PreviewPage = QImage(w, h, QImage::Format_RGB32);
  PreviewPage.fill(Qt::white);
  if (f > 0 && PrintingBitmap) {
    QPainter painter(&PreviewPage);
    // The painter is scaled so DrawOnCanvas works in page pixels, exactly as it does on paper.
    painter.scale(f, f);
    DrawOnCanvas(*PrintingBitmap, painter); // a failure leaves a white page
  }
  PreviewImage.setPixmap(QPixmap::fromImage(PreviewPage));
}

void TPrintSettingsForm::PrintActionExecute() {
  // A checked box with an empty authors field keeps the window open.
  if (AuthorsBox.isChecked() && AuthorsEdit.text().isEmpty()) {
    if (ShowError) ShowError(QStringLiteral("Необходимо заполнить информацию об авторах работы!"));
    return;
  }
  const Status status =
      PrintingBitmap ? PrintBitmap(*PrintingBitmap) : Status("Изображение на экране не найдено");
  if (!IsOk(status)) {
    if (ShowError) ShowError(QStringLiteral("Не удается распечатать изображение - ") + Q(status));
    return;
  }
  // Closes with Accepted, which Execute reports as Ok. On a failure the window stays open for
  // another try.
  accept();
}

void TPrintSettingsForm::RegionGroupSelectionChanged() { UpdatePreview(); }

void TPrintSettingsForm::ScaleGroupSelectionChanged() {
  // The number only matters in percent mode.
  ScaleEdit.setEnabled(ScalePercentItem.isChecked());
  UpdatePreview();
}

void TPrintSettingsForm::Timer1Timer() {
  if (NeedUpdatePreview) {
    // Cleared before drawing, so one edit gives one redraw.
    NeedUpdatePreview = false;
    UpdatePreview();
  }
}

void TPrintSettingsForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

bool TPrintSettingsForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &ScaleEdit && event->type() == QEvent::KeyPress &&
      ScaleEditUTF8KeyPress(static_cast<QKeyEvent*>(event)->key()))
    return true;
  return QDialog::eventFilter(watched, event);
}

void TPrintSettingsForm::keyPressEvent(QKeyEvent* event) {
  // Keys the window does not handle go on to QDialog.
  if (!FormUTF8KeyPress(event->key())) QDialog::keyPressEvent(event);
}

bool TPrintSettingsForm::FormUTF8KeyPress(int key) {
  // Esc anywhere in the window cancels it.
  if (key != Qt::Key_Escape) return false;
  // reject makes Execute return "Отменено".
  reject();
  return true;
}

} // namespace tarvel
