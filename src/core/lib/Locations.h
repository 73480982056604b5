#pragma once
// Where the program's files are when it runs from a portable folder (everything beside the
// executable) and when it is installed by the package (/usr/bin, /usr/share/tarvel,
// /etc/tarvel). Installed parts are found relative to the executable, so that a package
// unpacked into any root works from there as it does from /.
#include <string>

#include "lib/Status.h"

namespace tarvel {

// The installation's data folder, <executable's folder>/../share/tarvel, when it exists;
// otherwise empty (a portable folder has none).
std::string InstalledDataDir(const std::string& executablePath);

// The school's settings of an installation: <executable's folder>/../../etc/tarvel/tarvel.ini,
// which is /etc/tarvel/tarvel.ini for /usr/bin.
std::string InstalledSettingsPath(const std::string& executablePath);

// The settings file: BesideExecutable when it exists (the portable folder), else for an
// installation (one with InstalledDataDir) its settings when they exist, else
// BesideExecutable (missing: every key its default).
std::string SettingsFilePath(const std::string& besideExecutable,
                             const std::string& executablePath);

// The user's state folder for this program: $XDG_STATE_HOME/tarvel, by default
// ~/.local/state/tarvel. Empty when the home folder is unknown.
std::string UserStateDir();

// Where log files go by default, and what a relative "LogFilePath" is taken from: the
// executable's folder when it is writable and not an installation's, else UserStateDir().
std::string LogFolder(const std::string& executablePath);

// Creates the user's state folder when Dir is it (other folders are the user's to make):
// "Ok", or a Russian message saying the log is not kept.
Status MakeStateFolder(const std::string& dir);

} // namespace tarvel
