/*
 * Loads Qt's own Russian catalogue and adds a second translator on top of it. The second one
 * answers lookups in the QAbstractFileIconProvider context from the QFileDialog context of that
 * same catalogue. Both translators are parented to the application, and the second keeps a
 * reference to the first.
 */
#include "Translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tarvel {

namespace {

// Qt 6 asks for the file type names ("Folder", "File Folder") under QAbstractFileIconProvider;
// its Russian translation still has them under QFileDialog.
class TFileTypeNames : public QTranslator {
public:
  TFileTypeNames(const QTranslator& qtbase, QObject* parent)
      : QTranslator(parent), qtbase_(qtbase) {}
  QString translate(const char* context, const char* sourceText, const char*,
                    int n) const override {
    if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return {};
    return qtbase_.translate("QFileDialog", sourceText, nullptr, n);
  }
  bool isEmpty() const override { return false; }

private:
  const QTranslator& qtbase_;
};

} // namespace

bool InstallRussianTranslation(QCoreApplication& app) {
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  auto* translator = new QTranslator(&app);
  if (!translator->load(QStringLiteral("qtbase_ru"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  // Qt searches the newest translator first, so the forwarder is asked first, and its empty answer
  // for other contexts passes them on to the catalogue.
  return QCoreApplication::installTranslator(translator) &&
         QCoreApplication::installTranslator(new TFileTypeNames(*translator, &app));
}

} // namespace tarvel
