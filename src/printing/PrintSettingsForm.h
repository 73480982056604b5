#pragma once
// The print settings window: printer, region, scale, copies and signature with a page preview.
// Prints on a local printer through Qt PrintSupport or sends a page image to the classroom
// server.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <functional>
#include <memory>

#include "PageLayout.h"
#include "lib/Status.h"

namespace tarvel {

class TLogger;
class TClassroomClient;
class TPrintTarget;
struct TPaper;
struct TNetworkSettings;

inline const QString ServerPrinterName = QStringLiteral("Принтер на сервере");
// Execute's answer when the computer has no printer and no classroom server is set.
inline constexpr const char* NoPrintersMessage =
    "Печатать некуда: на компьютере нет принтера, и сервер класса не задан";

// The printers the system offers, in its order, and the one it uses now.
struct TInstalledPrinters {
  QStringList Names;
  QString Current;
};
TInstalledPrinters SystemPrinters();

class TPrintSettingsForm : public QDialog {
  Q_OBJECT
public:
  TPrintSettingsForm(TClassroomClient& client, const TNetworkSettings& settings, TLogger* logger,
                     QWidget* parent = nullptr);
  ~TPrintSettingsForm() override;

  Status Execute(const QImage* bitmap);
  // By the id the printer list keeps beside each caption (see PrintTargets.h). A target whose
  // paper comes over the network is asked on another thread: the window stays usable, printing
  // waits for the answer, and a refusal is shown when it comes.
  Status SelectPrinter(const QString& printerId);
  // The paper of the chosen printer is still being asked.
  bool PaperPending() const { return paperPending_; }
  Status DrawOnCanvas(const QImage& bitmap, QPainter& onCanvas) const;
  Status PrintBitmap(const QImage& bitmap);
  void UpdatePreview();
  void PrintActionExecute();
  TPageSettings PageSettings() const;

  // The printer layer's list; tests give their own.
  std::function<TInstalledPrinters()> InstalledPrinters = SystemPrinters;
  // The modal error window.
  std::function<void(const QString&)> ShowError;

  QLabel Label3;
  QComboBox PrintersBox;
  QGroupBox RegionGroup;
  QRadioButton RegionImage, RegionWhole;
  QGroupBox ScaleGroup;
  QRadioButton ScalePercentItem, ScaleWholeItem;
  QSpinBox ScaleEdit;
  QLabel Label1;
  QSpinBox CopyesEdit;
  QSpinBox CopyesDistanceEdit;
  QCheckBox AuthorsBox;
  QLabel Label2;
  QLineEdit AuthorsEdit;
  QLabel PreviewImage;
  QPushButton PrintBtn;
  QAction PrintAction;
  QTimer Timer1;

  const QImage* PrintingBitmap = nullptr;
  std::unique_ptr<TPrintTarget> Target;
  int32_t PageWidth = 0;
  int32_t PageHeight = 0;
  double PageDpi = 0; // of the chosen printer's page
  bool NeedUpdatePreview = false;
  // The last preview drawn, at reduced resolution.
  QImage PreviewPage;

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // Takes the paper a target answered, or gives the target up with the reason.
  Status TakePaper(const QString& printerId, const Status& status, const TPaper& paper);

  int paperQuery_ = 0; // the answer of an older question is not taken
  bool paperPending_ = false;

  void FormCreate();
  void FormShow();
  // True when the key was handled.
  bool FormUTF8KeyPress(int key);
  bool ScaleEditUTF8KeyPress(int key);
  void ScaleEditChange();
  void AuthorsEditChange();
  void CopyesEditChange();
  void PrintersBoxSelect();
  void RegionGroupSelectionChanged();
  void ScaleGroupSelectionChanged();
  void Timer1Timer();
  void SetPrintEnabled(bool enabled);

  TClassroomClient& client_;
  const TNetworkSettings& settings_;
  TLogger* logger_;
};

} // namespace tarvel
