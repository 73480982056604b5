// The task catalogue and task settings.
#include "tasks/TaskCatalogue.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "lib/FileRead.h"
#include "lib/Strings.h"
#include "lib/Utf8.h"

namespace tarvel {

namespace {

struct TInitialTask {
  const char* IniName;
  const char* SettingsKey;
  int32_t Num;
};

// Indexed by task ID; entry 0 unused.
constexpr TInitialTask InitialTasks[LastTaskID + 1] = {
    {"", "", 0},
    {"LetterInAnyCoords", "LetterInAnyCoords", 1},
    {"LetterAtSpecifiedCoords", "LetterAtSpecifiedCoords", 0},
    {"WordsInAnyCoords", "WordInAnyCoords", 0},
    {"WordAtSpecifiedCoordsCoords", "WordAtSpecifiedCoords", 0},
    {"Add", "Add", 0},
    {"Sub", "Sub", 0},
    {"Mul", "Mul", 0},
    {"Div", "Div", 0},
    {"Operations2NoSubDiv", "Operations2NoSubDiv", 0},
    {"Operations2SubDiv", "Operations2SubDiv", 0},
    {"Operations2", "Operations2", 0},
    {"Operations3", "Operations3", 0},
    {"Operations4", "Operations4", 0},
    {"Operations5", "Operations5", 0},
    {"Operations6", "Operations6", 0},
    {"Game1", "Game1", 0},
    {"Game2", "Game2", 0},
    {"Game3", "Game3", 0},
    {"Not", "Not", 0},
    {"And", "And", 0},
    {"Or", "Or", 0},
    {"Effects", "Effect", 0},
};

bool ValidTaskId(int32_t taskId) { return taskId >= 1 && taskId <= LastTaskID; }

// 1-based position of the first occurrence of an ASCII character, 0 when absent. Byte and
// character positions differ, but an ASCII byte never occurs inside a multi-byte UTF-8
// character, so cutting at the byte offset is the same as cutting at the character position.
size_t Pos(const std::string& s, char ch) {
  size_t p = s.find(ch);
  return p == std::string::npos ? 0 : p + 1;
}

} // namespace

const char* TaskSettingsKey(int32_t taskId) {
  return ValidTaskId(taskId) ? InitialTasks[taskId].SettingsKey : "";
}

TTaskCatalogue::TTaskCatalogue() {
  for (int32_t id = 1; id <= LastTaskID; ++id) {
    Tasks[id].Num = InitialTasks[id].Num;
    Tasks[id].IniName = InitialTasks[id].IniName;
  }
}

Status TTaskCatalogue::ParseTaskData(int32_t taskId, const std::string& data) {
  if (!ValidTaskId(taskId)) return "Неверный номер задания " + std::to_string(taskId);
  TTask& task = Tasks[taskId];

  size_t p = Pos(data, ':');
  if (p < 1) {
    int32_t num = 0;
    if (!StrToInt32(data, num)) return "Ошибка в ini-файле - неверное число " + data;
    task.Num = num;
    return kOk;
  }

  std::string rest = data;
  while (!rest.empty()) {
    std::string address = utf8::Trim(std::string_view(rest).substr(0, p - 1));
    rest.erase(0, p);
    AddressBindingsUsed = true;
    size_t b = Pos(rest, ';');
    if (address != ClientIP) {
      if (b > 0) rest.erase(0, b);
      p = Pos(rest, ':');
      if (p < 1) break;
      continue;
    }
    task.Data = b > 0 ? rest.substr(0, b - 1) : rest;
    task.Num = 1;
    return kOk;
  }
  return "Не найдена привязка задания " + std::to_string(taskId) + " - " + task.IniName;
}

Status TTaskCatalogue::ReadWordsFile(int32_t taskId, const std::string& fileName,
                                     const std::string& shownName) {
  if (!ValidTaskId(taskId)) return "Неверный номер задания " + std::to_string(taskId);
  TTaskStrings& strings = Tasks[taskId].Strings;
  strings.clear();

  std::string text;
  const TFileRead read = ReadWholeFile(fileName, MaxDictionaryFileBytes, text);
  if (!read.Ok())
    return "Не удается прочитать словарь для задания " + std::to_string(taskId) + " из файла " +
           (shownName.empty() ? fileName : shownName) + " - " +
           FileReadReason(read, MaxDictionaryFileBytes);

  size_t pos = 0;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3; // UTF-8 byte order mark
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    std::string line = text.substr(pos, eol - pos);
    pos = eol + 1;
    size_t p = Pos(line, ':');
    if (p > 0) {
      std::string address = utf8::Trim(std::string_view(line).substr(0, p - 1));
      line.erase(0, p);
      AddressBindingsUsed = true;
      if (address != ClientIP) continue;
    }
    // Trim also removes the CR of CR LF line ends.
    std::string word = utf8::Upper(utf8::Trim(line));
    if (word.empty()) continue; // a blank line holds no word
    strings.push_back(std::move(word));
  }
  return kOk;
}

Status TTaskCatalogue::SelectNextTask() {
  if (CurrentTaskType > LastTaskID) return AllTasksCompleteMessage;
  ++TaskInBlockNumber;
  if (Tasks[CurrentTaskType].Num < TaskInBlockNumber) {
    TaskInBlockNumber = 1;
    do {
      if (CurrentTaskType >= LastTaskID) {
        CurrentTaskType = LastTaskID + 1;
        return AllTasksCompleteMessage;
      }
      ++CurrentTaskType;
    } while (Tasks[CurrentTaskType].Num < TaskInBlockNumber);
  }
  ++TaskNumber;
  return kOk;
}

void TTaskCatalogue::DeriveFromMonitorWidth(int32_t monitorWidth) {
  LetterTaskXMax = (monitorWidth - 1) / 8; // truncates toward zero, as div does
  WordTaskXMax = LetterTaskXMax - 2;
}

} // namespace tarvel
