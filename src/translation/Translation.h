#pragma once
// Qt's own texts (standard buttons, file dialogs, the overwrite question) in Russian, and Russian
// dates and names in the file dialogs, whatever the system's locale.
class QCoreApplication;

namespace tarvel {

// Loads Qt's Russian translation into App and makes Russian the default locale; false when the
// translation is not installed (the texts stay English, nothing else changes).
bool InstallRussianTranslation(QCoreApplication& app);

} // namespace tarvel
