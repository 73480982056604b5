/*
 * Lays the monitor picture out on a page. FindImage crops to the pixels that differ from the
 * monitor background. DrawOnCanvas scales the crop, stacks the copies down the page and writes the
 * signature below them, on whichever painter it is handed.
 */
#include "PageLayout.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "machine/MonitorColors.h"

namespace tarvel {

namespace {

// Scans columns (or rows) from one edge; -1 when every pixel is background.
int FindFirst(const QImage& img, QRgb background, bool columns, bool fromEnd) {
  const int outer = columns ? img.width() : img.height();
  const int inner = columns ? img.height() : img.width();
  for (int i = 0; i < outer; ++i) {
    const int o = fromEnd ? outer - 1 - i : i;
    for (int j = 0; j < inner; ++j) {
      const QRgb c = columns ? img.pixel(o, j) : img.pixel(j, o);
      // Alpha is masked off on both sides, so only colour is compared.
      if ((c & 0xFFFFFF) != (background & 0xFFFFFF)) return o;
    }
  }
  return -1;
}

} // namespace

bool FindImage(const QImage& bitmap, QRect& imageRect) {
  // Converted first so that pixel() gives comparable values whatever the bitmap's format.
  const QImage img = bitmap.convertToFormat(QImage::Format_RGB32);
  const QRgb background = QRgb(RgbFromBgr(ScreenColor));
  const int foundLeft = FindFirst(img, background, true, false);
  if (foundLeft < 0) return false;
  const int foundRight = FindFirst(img, background, true, true);
  const int foundTop = FindFirst(img, background, false, false);
  const int foundBottom = FindFirst(img, background, false, true);
  if (foundRight < 0 || foundTop < 0 || foundBottom < 0) return false;
  // The edges are inclusive: columns 3 to 5 give a width of 3.
  imageRect = QRect(QPoint(foundLeft, foundTop), QPoint(foundRight, foundBottom));
  return true;
}

double ServerPageDpi(int32_t pageWidth) {
  // E.g. 4960 pixels over about 8.27 inches give about 600 dpi; 0 makes DrawOnCanvas size the
  // signature in points.
  return pageWidth > 0 ? pageWidth / AssumedPageWidthInches : 0.0;
}

long RoundHalfEven(double x) {
  // The default rounding mode of the floating-point unit is to nearest, ties to even.
  return std::lrint(x);
}

Status DrawOnCanvas(const QImage& bitmap, QPainter& canvas, const TPageSettings& s) {
  QRect region;
  switch (s.Region) {
  case 0:
    if (!FindImage(bitmap, region)) return "Изображение на экране не найдено";
    break;
  case 1: region = bitmap.rect(); break;
  default: return "Неизвестная область печати";
  }
  const QImage crop = bitmap.copy(region);
  const int ws = std::max(bitmap.width(), 1), hs = std::max(bitmap.height(), 1);
  const int wc = crop.width(), hc = crop.height();

  double scale = 0;
  // Integer division keeps the fit a whole multiple: a 640×480 monitor on a 4960×7016 page gives
  // min(7, 14) = 7, so at 100% each monitor pixel is 7 page pixels wide. A page smaller than the
  // picture gives 0, and no copy is drawn.
  if (s.ScaleMode == 0)
    scale = s.ScalePercent * double(std::min(s.PageWidth / ws, s.PageHeight / hs)) / 100.0;
  else
    scale = std::min(s.PageWidth / std::max(wc, 1), s.PageHeight / std::max(hc, 1));

  const long w = RoundHalfEven(wc * scale);
  const long h = RoundHalfEven(hc * scale);
  canvas.save();
  canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
  long y = 0;
  for (int i = 0; i < s.Copies; ++i) {
    if (w > 0 && h > 0) canvas.drawImage(QRectF(0, double(y), double(w), double(h)), crop);
    // E.g. two copies 3360 high with a gap of 20 leave the signature at y = 6760.
    y += h + s.CopiesDistance;
  }
  QFont font = canvas.font();
  if (s.PageDpi > 0)
    font.setPixelSize(std::max(1, int(std::lround(SignatureFontSize * s.PageDpi / 72.0))));
  else
    font.setPointSize(SignatureFontSize);
  canvas.setFont(font);
  canvas.setPen(Qt::black);
  canvas.drawText(QPointF(10, double(y) + QFontMetricsF(font, canvas.device()).ascent()),
                  s.Authors);
  canvas.restore();
  return kOk;
}

} // namespace tarvel
