#pragma once
// The teacher's window: where the pupils send their pages, the printer, "Печатать сразу", and the
// pages received with their thumbnails.
#include <QHostAddress>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

#include "PageViewer.h"

namespace tarvel {

class TClassService;

class TClassWindow : public QWidget {
  Q_OBJECT
public:
  explicit TClassWindow(TClassService& service, QWidget* parent = nullptr);

  // The list shows the newest page first.
  void AddPage(const QString& path, const QString& from, const QDateTime& time);
  // The addresses pupils may use: Listening itself unless it is "any address".
  void ShowAddress(quint16 port, const QHostAddress& listening = QHostAddress::Any);
  // Shows a received page in the window's own viewer.
  void OpenPage(const QString& path);

  QLabel AddressLabel;
  QComboBox PrinterBox;
  QLabel PaperLabel;
  QCheckBox PrintAtOnceBox;
  QListWidget Pages;
  QPushButton ReprintBtn;
  QPushButton OpenBtn;
  QLabel StatusLabel;
  TPageViewer Viewer;

private:
  void ChoosePrinter();
  TClassService& service_;
};

} // namespace tarvel
