/*
 * Installs Qt's Russian translation from Qt's translations folder, reporting whether it both
 * loaded and installed.
 */
#include "Translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace tarvel {

bool InstallRussianTranslation(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  if (!translator->load(QStringLiteral("qtbase_ru"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    // The translator is parented to App once created, so a failed load frees it here at once.
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

} // namespace tarvel
