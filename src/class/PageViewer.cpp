/*
 * Shows one received page in a dialog. Open reads the file as a PNG or BMP picture, judged by its
 * content. It then sizes the window to the page within nine tenths of the screen. Fit scales the
 * kept image into the scroll area's viewport, keeping its proportions, and runs again on each
 * resize.
 */
#include "PageViewer.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

namespace tarvel {

TPageViewer::TPageViewer(QWidget* parent) : QDialog(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  picture_.setAlignment(Qt::AlignCenter);
  picture_.setBackgroundRole(QPalette::Dark);
  area_.setWidget(&picture_);
  area_.setWidgetResizable(true);
  layout->addWidget(&area_);
  resize(600, 800);
}

bool TPageViewer::Open(const QString& path) {
  QImageReader reader(path);
  reader.setDecideFormatFromContent(true);
  const QByteArray format = reader.format();
  // Only PNG and BMP are taken; any other content, including one the reader cannot recognise, is
  // refused before the image is read.
  if (format != "png" && format != "bmp") return false;
  page_ = reader.read();
  if (page_.isNull()) return false;
  setWindowTitle(QStringLiteral("Страница %1").arg(QFileInfo(path).fileName()));
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QSize room = screen->availableGeometry().size() * 0.9;
    // Worked example: a 600x1000 page in a 1000x900 room scales by min(1000/600, 900/1000) = 0.9
    // to 540x900.
    resize(page_.size().scaled(room, Qt::KeepAspectRatio).boundedTo(room));
  }
  Fit();
  return true;
}

void TPageViewer::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  Fit();
}

void TPageViewer::Fit() {
  // A resize before any page is open has nothing to fit.
  if (page_.isNull()) return;
  const QSize room = area_.viewport()->size();
  picture_.setPixmap(
      QPixmap::fromImage(page_.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

} // namespace tarvel
