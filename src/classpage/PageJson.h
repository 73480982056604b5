#pragma once
// The class page's data as JSON: what the WebSocket pushes (cards, the summary) and what a
// pupil's page fetches. Times are milliseconds since the epoch (0: none), so the page counts
// "N мин назад" against the server's clock it is told, not the phone's.
#include <QByteArray>
#include <QJsonObject>

#include "PageSource.h"

namespace tarvel {

// Png: the card's picture when it changed since the viewers last got it, else empty.
QJsonObject CardJson(const TPageCard& card, int version, int pictureVersion, const QByteArray& png);
QJsonObject PupilJson(const TPagePupil& pupil);
QJsonObject SummaryJson(const TPageSummary& summary);
qint64 Ms(const QDateTime& time);
// A picture as PNG bytes (empty for a null one).
QByteArray PngOf(const QImage& image);

} // namespace tarvel
