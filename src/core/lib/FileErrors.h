#pragma once
// Why a file operation failed, in words a pupil or teacher reads: one table of the common
// causes, shared by every message about settings, dictionaries, logs and program files.
#include <string>

namespace tarvel {

// The reason for an errno value: "нет доступа", "файл не найден", "это папка",
// "нет места на диске"…; an uncommon cause gives a general text with its code.
std::string FileErrorReason(int err);

// What + " " + FileName + ": " + the reason, e.g.
// "Не удается прочитать файл words.dat: файл не найден". FileName as the user gave it.
std::string FileErrorText(const std::string& what, const std::string& fileName, int err);

} // namespace tarvel
