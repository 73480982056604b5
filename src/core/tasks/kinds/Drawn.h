/*
 * Declares the helpers shared by letter and word tasks and the four drawn task kinds as constexpr
 * TTaskKind tables. Each table ties one Generate, Judge, Lines, ParseSpec and PrintSpec function
 * together. The two kinds that place their answer in cells, and the word kind with its dictionary,
 * also name a ReadSettingsAfter reader, a Settings list of ini keys with labels, and a CheckLesson
 * that is given the monitor size. All four open the letter view and show the letter grid. The two
 * "at" kinds expect three spec parts: the letters, then X and Y.
 */
#pragma once
// Letters and words drawn in pixels: the four kinds that ask for them, and what the games share
// with them (a letter drawn for the task, a letter found on the screen).
#include <string>

#include "tasks/Assignments.h"
#include "tasks/TaskSpec.h"

namespace tarvel {

// Appends to Letters a random letter of the alphabet that ExceptOf does not hold.
Status DrawLetter(TAssignments& a, const std::string& exceptOf, std::string& letters);
// Letter LetterNum of TaskCharRasters at pixel column byte X, pixel row Y of Mem.
bool LetterAt(const TAssignments& a, const TMemory& mem, int32_t letterNum, int32_t x, int32_t y);
// Where letter LetterNum is first found, row by row.
bool LetterCoords(const TAssignments& a, const TMemory& mem, int32_t letterNum, int32_t& x,
                  int32_t& y);
// The drawn task's letters and its cell, when Cell, of a SPEC: "Ж", "КОТ,3,1".
Status ParseDrawnSpec(const std::string& letters, size_t count, const TSpecText& text, bool cell,
                      TTaskSpec& spec);

namespace kinds {

// Each reader below is the ReadSettingsAfter of one kind table, and Kind is that kind's number;
// ReadLetterCells goes with kLetterCells, the two dictionary readers with the two dictionary
// lists.
Status ReadLetterCells(ITaskSettings& settings, TTaskCatalogue& catalogue, int32_t kind);
Status ReadWordInAnyCoordsDictionary(ITaskSettings& settings, TTaskCatalogue& catalogue,
                                     int32_t kind);
Status ReadWordCellsAndDictionary(ITaskSettings& settings, TTaskCatalogue& catalogue, int32_t kind);
// Each check is the CheckLesson of one kind, given the lesson's catalogue and the monitor size; a
// Status that is not ok stops the lesson.
Status CheckLetterCells(const TTaskCatalogue& plan, int32_t kind, const TMonitorSize& monitor);
Status CheckWords(const TTaskCatalogue& plan, int32_t kind, const TMonitorSize& monitor);
Status CheckWordCellsAndWords(const TTaskCatalogue& plan, int32_t kind,
                              const TMonitorSize& monitor);

// One generator per kind; GenerateLetterAt and GenerateWordAt serve the kinds whose tables also
// carry cell settings.
Status GenerateLetter(TAssignments& a);
Status GenerateLetterAt(TAssignments& a);
Status GenerateWord(TAssignments& a);
Status GenerateWordAt(TAssignments& a);
// Judges give a TTaskResult for their kind, passed or refused with a reason.
TTaskResult JudgeLetter(TAssignments& a);
TTaskResult JudgeLetterAt(TAssignments& a);
TTaskResult JudgeWord(TAssignments& a);
TTaskResult JudgeWordAt(TAssignments& a);
// Fill the task view's lines; the kind tables set them as Presentation.Lines.
void LetterLines(const TAssignments& a, TTaskView& view);
void LetterAtLines(const TAssignments& a, TTaskView& view);
void WordLines(const TAssignments& a, TTaskView& view);
void WordAtLines(const TAssignments& a, TTaskView& view);
// Parse the text after a kind's SpecHead, in the shape its SpecForm shows.
Status ParseLetterSpec(const TSpecText& text, TTaskSpec& spec);
Status ParseLetterAtSpec(const TSpecText& text, TTaskSpec& spec);
Status ParseWordSpec(const TSpecText& text, TTaskSpec& spec);
Status ParseWordAtSpec(const TSpecText& text, TTaskSpec& spec);
// The reverse of the parsers: the spec text of the current assignment.
std::string PrintLetterSpec(const TAssignments& a);
std::string PrintLetterAtSpec(const TAssignments& a);
std::string PrintWordSpec(const TAssignments& a);
std::string PrintWordAtSpec(const TAssignments& a);

// The labels read in order as one phrase: "Cells: x from .. to .., y from .. to ..". The sample
// below keeps x in 0..9 and y in 0..1.
inline constexpr TKindSetting kLetterCells[] = {
    {"LetterTaskXMin", "Клетки: x от"},
    {"LetterTaskXMax", "до"},
    {"LetterTaskYMin", "y от"},
    {"LetterTaskYMax", "до"},
};
// A single dictionary file; the sample names words.dat.
inline constexpr TKindSetting kWordInAnyCoordsDictionary[] = {
    {"WordInAnyCoordsFile", "Словарь:"},
};
// Where the word's first letter may fall, then the dictionary.
inline constexpr TKindSetting kWordCellsAndDictionary[] = {
    {"WordTaskXMin", "Первая буква в клетках: x от"},
    {"WordTaskXMax", "до"},
    {"WordTaskYMin", "y от"},
    {"WordTaskYMax", "до"},
    // The reading remembers the dictionary named last: the one above is this one's default.
    {"WordAtSpecifiedCoordsFile", "Словарь:", "WordInAnyCoordsFile"},
};

// Letter anywhere: the only kind here with InitialNum set and no settings of its own, so it has no
// reader and no lesson check.
inline constexpr TTaskKind LetterInAnyCoords{
    .IniName = "LetterInAnyCoords",
    .SettingsKey = "LetterInAnyCoords",
    .Title = "Буква в любом месте",
    .InitialNum = 1,
    .Sample = "LetterInAnyCoords=1",
    .Generate = GenerateLetter,
    .Judge = JudgeLetter,
    .Presentation = {.Lines = LetterLines, .Opening = toLetter, .LetterGrid = true},
    .SpecHead = "letter",
    .SpecForm = "letter:Ж",
    .ParseSpec = ParseLetterSpec,
    .PrintSpec = PrintLetterSpec};

// Letter at cells: the cell bounds are read after the kind's own key and checked against the
// monitor before the lesson starts.
inline constexpr TTaskKind LetterAtSpecifiedCoords{
    .IniName = "LetterAtSpecifiedCoords",
    .SettingsKey = "LetterAtSpecifiedCoords",
    .Title = "Буква в заданном месте",
    .ReadSettingsAfter = ReadLetterCells,
    .Settings = kLetterCells,
    .CheckLesson = CheckLetterCells,
    .Sample = "LetterAtSpecifiedCoords=1\n"
              ";LetterTaskXMin=0\n;LetterTaskXMax=9\n;LetterTaskYMin=0\n;LetterTaskYMax=1",
    .Generate = GenerateLetterAt,
    .Judge = JudgeLetterAt,
    .Presentation = {.Lines = LetterAtLines, .Opening = toLetter, .LetterGrid = true},
    .SpecHead = "letter-at",
    .SpecForm = "letter-at:Ж,X,Y",
    .SpecParts = 3,
    .ParseSpec = ParseLetterAtSpec,
    .PrintSpec = PrintLetterAtSpec};

// IniName and SettingsKey differ here, and the Sample is written with the SettingsKey.
inline constexpr TTaskKind WordInAnyCoords{
    .IniName = "WordsInAnyCoords",
    .SettingsKey = "WordInAnyCoords",
    .Title = "Слово в любом месте",
    .ReadSettingsAfter = ReadWordInAnyCoordsDictionary,
    .Settings = kWordInAnyCoordsDictionary,
    .CheckLesson = CheckWords,
    .Sample = "WordInAnyCoords=1\n;WordInAnyCoordsFile=words.dat",
    .Generate = GenerateWord,
    .Judge = JudgeWord,
    .Presentation = {.Lines = WordLines, .Opening = toLetter, .LetterGrid = true},
    .SpecHead = "word",
    .SpecForm = "word:КОТ",
    .ParseSpec = ParseWordSpec,
    .PrintSpec = PrintWordSpec};

// Word at cells: LetterAtSpecifiedCoords's cells plus a dictionary; its IniName again differs from
// its SettingsKey.
inline constexpr TTaskKind WordAtSpecifiedCoords{
    .IniName = "WordAtSpecifiedCoordsCoords",
    .SettingsKey = "WordAtSpecifiedCoords",
    .Title = "Слово в заданном месте",
    .ReadSettingsAfter = ReadWordCellsAndDictionary,
    .Settings = kWordCellsAndDictionary,
    .CheckLesson = CheckWordCellsAndWords,
    .Sample = "WordAtSpecifiedCoords=1\n;WordTaskXMin=0\n;WordTaskXMax=7\n;WordTaskYMin=0\n"
              ";WordTaskYMax=1\n;WordAtSpecifiedCoordsFile=words.dat",
    .Generate = GenerateWordAt,
    .Judge = JudgeWordAt,
    .Presentation = {.Lines = WordAtLines, .Opening = toLetter, .LetterGrid = true},
    .SpecHead = "word-at",
    .SpecForm = "word-at:КОТ,X,Y",
    .SpecParts = 3,
    .ParseSpec = ParseWordAtSpec,
    .PrintSpec = PrintWordAtSpec};

} // namespace kinds
} // namespace tarvel
