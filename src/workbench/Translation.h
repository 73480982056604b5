#pragma once
// Qt's own texts (standard buttons, file dialogs, the overwrite question) in Russian.
class QCoreApplication;

namespace tarvel {

// Loads Qt's Russian translation into App; false when it is not installed (the texts stay
// English, nothing else changes).
bool InstallRussianTranslation(QCoreApplication& app);

} // namespace tarvel
