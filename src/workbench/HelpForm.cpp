#include "HelpForm.h"

#include <QShortcut>
#include <QFileInfo>
#include <QUrl>
#include <QVBoxLayout>

namespace tarvel {

namespace {
constexpr int MinimumWidth = 640;
} // namespace

THelpForm::THelpForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("Справка"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(&browser_);
  // Links inside the document are followed here; a link out of it is not opened at all, so
  // nothing ever needs a browser or the network.
  browser_.setOpenExternalLinks(false);
  browser_.setOpenLinks(false);
  connect(&browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
    const QUrl url = browser_.source().resolved(link);
    if (url.isLocalFile()) browser_.setSource(url);
  });
  // The text wraps at the window's width and the widest table fits the narrowest window, so
  // the help never scrolls sideways (a relayout after a resize briefly asked for it).
  browser_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setMinimumWidth(MinimumWidth);
  resize(760, 640);
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
          &QWidget::close);
}

void THelpForm::ShowDocument(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile() || !info.isReadable()) {
    shownPath_.clear();
    browser_.setHtml(QStringLiteral("<h2>Справка недоступна</h2><p>Не найден файл справки: %1</p>")
                         .arg(path.toHtmlEscaped()));
  } else if (shownPath_ != info.absoluteFilePath()) {
    shownPath_ = info.absoluteFilePath();
    browser_.setSource(QUrl::fromLocalFile(shownPath_));
  }
  show();
  raise();
  activateWindow();
}

} // namespace tarvel
