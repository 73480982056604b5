/*
 * Builds the command icons. ActionIcon checks the index, has DrawImage render that image at 24 and
 * 48 pixels into one QIcon, and passes that icon to QIcon::fromTheme as the fallback for the theme
 * name at the same index. DrawImage gives each drawing a transparent, antialiased pixmap whose
 * painter is scaled from a 24-unit square, then picks the Draw function by index. The enum, the
 * ThemeNames array and the index list in the header must stay in the same order.
 */
#include "Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace tarvel {

namespace {

// imCount counts the images and sizes ThemeNames; ActionIcon rejects any index equal to it or
// above it.
enum TImage { imStart, imStop, imNew, imLoad, imSave, imShowTask, imCount };

// Indexed by TImage: each name is looked up in the desktop theme before the drawing is used.
const char* const ThemeNames[imCount] = {"media-playback-start", "media-playback-stop",
                                         "document-new",         "document-open",
                                         "document-save",        "edit-paste"};

// The width is in 24-unit space, so a 48-pixel icon gets a 2.4-pixel outline. Round joins keep the
// sharp polygon corners from spiking.
QPen Outline(const QColor& color) {
  QPen pen(color, 1.2);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

// Every drawing is made on a 24-unit square; the painter is scaled to the pixmap size.
void DrawStart(QPainter& p) {
  p.setPen(Outline(QColor(0, 100, 0)));
  p.setBrush(QColor(40, 170, 40));
  p.drawPolygon(QPolygonF({QPointF(6, 3.5), QPointF(20.5, 12), QPointF(6, 20.5)}));
}

void DrawStop(QPainter& p) {
  p.setPen(Outline(QColor(130, 0, 0)));
  p.setBrush(QColor(210, 30, 30));
  p.drawRoundedRect(QRectF(5, 5, 14, 14), 1.5, 1.5);
}

void DrawNew(QPainter& p) {
  p.setPen(Outline(QColor(70, 70, 70)));
  p.setBrush(Qt::white);
  p.drawPolygon(QPolygonF(
      {QPointF(5, 2), QPointF(14.5, 2), QPointF(19.5, 7), QPointF(19.5, 22), QPointF(5, 22)}));
  p.setBrush(QColor(220, 220, 220));
  p.drawPolygon(QPolygonF({QPointF(14.5, 2), QPointF(14.5, 7), QPointF(19.5, 7)}));
}

void DrawLoad(QPainter& p) {
  p.setPen(Outline(QColor(140, 100, 10)));
  p.setBrush(QColor(225, 180, 50));
  p.drawPolygon(QPolygonF({QPointF(2, 5), QPointF(9, 5), QPointF(11, 7.5), QPointF(20, 7.5),
                           QPointF(20, 20), QPointF(2, 20)}));
  p.setBrush(QColor(250, 215, 100));
  p.drawPolygon(QPolygonF({QPointF(5, 11), QPointF(23, 11), QPointF(20, 20), QPointF(2, 20)}));
}

void DrawSave(QPainter& p) {
  p.setPen(Outline(QColor(20, 40, 100)));
  p.setBrush(QColor(50, 90, 180));
  p.drawRoundedRect(QRectF(3, 3, 18, 18), 1.5, 1.5);
  p.setBrush(QColor(200, 200, 210));
  p.drawRect(QRectF(7, 3, 9, 6));
  p.setBrush(QColor(50, 90, 180));
  p.drawRect(QRectF(13, 4.2, 1.8, 3.6));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(6, 12.5, 12, 8.5));
}

void DrawShowTask(QPainter& p) {
  p.setPen(Outline(QColor(90, 60, 20)));
  p.setBrush(QColor(180, 130, 60));
  p.drawRoundedRect(QRectF(4, 3, 16, 19.5), 1.5, 1.5);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(6, 5.5, 12, 15));
  p.setPen(Outline(QColor(80, 80, 80)));
  p.setBrush(QColor(170, 170, 170));
  p.drawRoundedRect(QRectF(9, 1.5, 6, 4), 1, 1);
  p.setPen(QPen(QColor(60, 60, 160), 1.2));
  // The four lines sit at y 9.5, 12.5, 15.5 and 18.5. Only the last one (18.5 is not below 18)
  // stops at x 13 instead of 16.
  for (qreal y : {9.5, 12.5, 15.5, 18.5}) p.drawLine(QPointF(8, y), QPointF(y < 18 ? 16 : 13, y));
}

QPixmap DrawImage(int imageIndex, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // For example, size 48 gives scale 2, so the stop square at (5, 5, 14, 14) covers pixels 10 to
  // 38.
  p.scale(size / 24.0, size / 24.0);
  switch (static_cast<TImage>(imageIndex)) {
  case imStart: DrawStart(p); break;
  case imStop: DrawStop(p); break;
  case imNew: DrawNew(p); break;
  case imLoad: DrawLoad(p); break;
  case imSave: DrawSave(p); break;
  case imShowTask: DrawShowTask(p); break;
  // imCount is listed only so that every enumerator is handled; it draws nothing and leaves the
  // pixmap transparent.
  case imCount: break;
  }
  return pixmap;
}

} // namespace

QIcon ActionIcon(int imageIndex) {
  if (imageIndex < 0 || imageIndex >= imCount) return QIcon();
  QIcon drawn;
  // Both sizes go into one icon, so Qt can pick the nearer size instead of scaling a single
  // pixmap.
  for (int size : {24, 48}) drawn.addPixmap(DrawImage(imageIndex, size));
  return QIcon::fromTheme(QString::fromLatin1(ThemeNames[imageIndex]), drawn);
}

} // namespace tarvel
