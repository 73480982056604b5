#pragma once
// The names the teacher gives pupils, remembered per computer and login in a small text file of
// the teacher's own (one "computer<TAB>login<TAB>name" line each), so that a name given once holds
// across lessons and restarts. The computer is its host name: under DHCP the address of one
// computer changes from day to day, its name does not.
#include <QHash>
#include <QString>

namespace tarvel {

class TPupilNames {
public:
  // Path empty: the names live only as long as the object.
  explicit TPupilNames(QString path = {});

  static constexpr int MaxName = 60;
  static constexpr int MaxNames = 5000;

  // The name as it is kept: blanks at the ends and control characters gone, at most MaxName.
  static QString Clean(const QString& name);
  QString Name(const QString& computer, const QString& login) const;
  // Sets or (with an empty name) forgets a name and writes the file; empty or why it failed.
  QString SetName(const QString& computer, const QString& login, const QString& name);
  const QString& Path() const { return path_; }
  // Why the file could not be read at start, or empty. An unread file is never written.
  const QString& Error() const { return error_; }

private:
  static QString Key(const QString& computer, const QString& login);
  QString path_;
  QString error_;
  bool unread_ = false; // the file is there but could not be read: it is never written over
  QHash<QString, QString> names_;
};

} // namespace tarvel
