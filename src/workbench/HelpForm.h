#pragma once
// The help window: the help document in Qt's own HTML viewer, offline, with its links and
// examples, and no browser needed.
#include <QTextBrowser>
#include <QWidget>

namespace tarvel {

class THelpForm : public QWidget {
  Q_OBJECT
public:
  explicit THelpForm(QWidget* parent = nullptr);

  // Shows the document at Path (a missing or unreadable one is said in the window itself)
  // and brings the window to the front.
  void ShowDocument(const QString& path);
  QTextBrowser& Browser() { return browser_; }

private:
  QTextBrowser browser_;
  QString shownPath_;
};

} // namespace tarvel
