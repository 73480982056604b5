#pragma once
// What a screen reader finds in the workbench: every widget named and described in Russian, the
// drawn widgets (the monitor with its registers and flags, the task's letter grid, the memory
// table) split into parts it can read as text, new messages spoken as they appear, and the
// "Высокий контраст" theme remembered with the window's place.
#include <QString>
#include <QStringList>
#include <cstddef>

class QWidget;

namespace tarvel {

class TAppContext;
class TMachine;
class TMainForm;

// Names and describes the widgets of every window, installs the interfaces of the drawn widgets
// and wires the announcements, the monitor's text view and the theme; once, after the windows
// are made.
void DescribeWindows(TAppContext& context);
void Describe(QWidget& widget, const QString& name, const QString& description = {});

// The texts of the register panel's parts: "Регистр A: 254", "Флаг Z: 1".
QString RegisterText(const TMachine& machine, size_t index);
QString FlagText(const TMachine& machine, size_t index);
// The monitor in a line: its size and how many pixels are lit.
QString MonitorDescription(const TMachine& machine);
// The monitor as the text view shows it: the lit pixels of each row that has any, then the
// picture row by row ('#' lit, '.' dark).
QString MonitorText(const TMachine& machine);
// One row of a letter to draw: its pixels and the byte that draws them ("#..#..#. = 146").
QString RasterRowText(unsigned char row);

// The message box's new text, told to a screen reader (spoken once, not on every repaint).
void Announce(TMainForm& form, const QString& text);
// The window that shows the monitor as text (Ctrl+Alt+M), opened with the picture of now.
void ShowMonitorText(TMainForm& form);

// "Высокий контраст": switched, applied to every window and remembered in window.ini.
void SetHighContrastFor(TAppContext& context, bool on);

} // namespace tarvel
