/*
 * Turns the page's plain values into the JSON objects the page receives. CardJson builds the flat
 * card object, PupilJson reuses it for the card fields and adds the pupil's run, program, tasks
 * and attempts, and SummaryJson builds the lesson table. Every time goes through Ms, so a missing
 * time arrives as 0. A picture travels only as base64 PNG inside a card, and only when the caller
 * passes its bytes.
 */
#include "PageJson.h"

#include <QBuffer>
#include <QJsonArray>

namespace tarvel {

// An invalid (never set) QDateTime yields 0, the page's "none", instead of being converted.
qint64 Ms(const QDateTime& time) { return time.isValid() ? time.toMSecsSinceEpoch() : 0; }

QByteArray PngOf(const QImage& image) {
  QByteArray png;
  // A null image gives an empty array, which CardJson takes as no picture to send.
  if (image.isNull()) return png;
  // QBuffer writes straight into png, so the bytes are in place once save returns.
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

// The version and pictureVersion numbers let the page tell a changed card from a changed picture;
// "named" carries only whether a name exists, not the name itself.
QJsonObject CardJson(const TPageCard& c, int version, int pictureVersion, const QByteArray& png) {
  QJsonObject o{{"id", c.Id},
                {"v", version},
                {"title", c.Title},
                {"named", !c.Name.isEmpty()},
                {"computer", c.Computer},
                {"address", c.Address},
                {"task", c.Task},
                {"kind", c.Kind},
                {"text", c.Text},
                {"done", c.Done},
                {"unconfirmed", c.Unconfirmed},
                {"verdict", c.Verdict},
                {"vtask", c.VerdictTask},
                {"vunconfirmed", c.VerdictUnconfirmed},
                {"reason", c.Reason},
                {"last", Ms(c.LastActivity)},
                {"stuck", c.Stuck},
                {"stuckSince", Ms(c.StuckSince)},
                {"pv", pictureVersion}};
  // The picture is attached only when bytes are given; base64 is plain ASCII, so fromLatin1
  // carries it unchanged into the JSON string.
  if (!png.isEmpty()) o.insert("png", QString::fromLatin1(png.toBase64()));
  return o;
}

QJsonObject PupilJson(const TPagePupil& p) {
  QJsonArray tasks, attempts;
  for (const TPageTask& t : p.Tasks)
    tasks.append(QJsonObject{{"task", t.Task},
                             {"kind", t.Kind},
                             {"text", t.Text},
                             {"started", Ms(t.Started)},
                             {"accepted", Ms(t.Accepted)},
                             {"check", t.Check}});
  for (const TPageAttempt& a : p.Attempts)
    attempts.append(QJsonObject{{"n", a.Number},
                                {"time", Ms(a.Time)},
                                {"task", a.Task},
                                {"kind", a.Kind},
                                {"accepted", a.Accepted},
                                {"reason", a.Reason}});
  // Card fields only: both versions are 0 and the PNG is empty, so no "png" key is added.
  QJsonObject o = CardJson(p.Card, 0, 0, {});
  o.insert("run", p.Run);
  o.insert("program", p.Program);
  o.insert("tasks", tasks);
  o.insert("attempts", attempts);
  return o;
}

QJsonObject SummaryJson(const TPageSummary& s) {
  QJsonArray tasks, rows;
  for (const TPageSummaryTask& t : s.Tasks)
    tasks.append(QJsonObject{{"task", t.Task},
                             {"header", t.Header},
                             {"accepted", t.Accepted},
                             {"tried", t.Tried},
                             {"refused", t.Refused}});
  for (const TPageSummaryRow& r : s.Rows) {
    QJsonArray cells;
    // Cells keep the lesson's task order and sign rule: 0 not tried, positive the accepted
    // attempt, negative the refused runs, e.g. -2 after two refusals.
    for (int c : r.Cells) cells.append(c);
    rows.append(QJsonObject{
        {"title", r.Title}, {"accepted", r.Accepted}, {"seconds", r.Seconds}, {"cells", cells}});
  }
  return {{"started", Ms(s.Started)}, {"tasks", tasks}, {"rows", rows}};
}

} // namespace tarvel
