/*
 * Renders a finished run, with the machine and its statistics, either as text for reading or as
 * one JSON object. Both give the status, registers, flags, screen, statistics and executed line
 * count. JSON adds the state, the stop line, memory and more digits of time.
 */
#include "RunnerReport.h"

#include <cstdio>
#include <sstream>

#include "lib/Utf8.h"

namespace tarvel {

namespace {
std::string Fixed(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}
} // namespace

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char32_t cp : utf8::Decode(text)) {
    switch (cp) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default:
      if (cp < 0x20) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(cp));
        out += buf;
      } else {
        out += utf8::Encode(cp);
      }
    }
  }
  return out + "\"";
}

std::string ReportText(const TRunReport& r, const TMachine& m, const TStatistics& s) {
  std::ostringstream o;
  o << r.Status << "\n\nРегистры:\n";
  for (size_t i = 0; i < m.RegisterDescriptions.size(); ++i)
    o << m.RegisterDescriptions[i].Name << " = " << m.Registers[i] << "\n";
  o << "\nФлаги: ";
  // Both flags go on one line, three spaces apart, with the newline after the second.
  for (int i = 0; i < 2; ++i)
    o << FlagNames[i] << " = " << (m.Flags[i] ? 1 : 0) << (i ? "\n" : "   ");
  o << "\nЭкран:\n";
  for (int32_t y = 0; y < m.MonitorHeight; ++y) o << m.ScreenLine(y) << "\n";
  o << "\nСтатистика:\n";
  for (const auto& p : s.Data()) {
    // Categories 1 to 4 take their name from CatNames; any other value prints an empty column.
    const std::string cat =
        p.Category >= 1 && p.Category <= 4 ? CatNames[static_cast<size_t>(p.Category)] : "";
    o << cat << "\t" << p.Name << "\t" << p.Value << "\t" << p.Comments << "\n";
  }
  o << "\nВыполнено строк: " << r.LinesExecuted << "\n";
  o << "Секунд: " << Fixed(r.Seconds, 3) << "\n";
  // Zero seconds gives 0 rather than a division; 1000 lines in 0.5 s prints 2000.
  o << "Строк в секунду: " << Fixed(r.Seconds > 0 ? r.LinesExecuted / r.Seconds : 0, 0) << "\n";
  return o.str();
}

std::string ReportJson(const TRunReport& r, const TMachine& m, const TStatistics& s) {
  std::ostringstream o;
  o << "{\"status\":" << JsonString(r.Status) << ",\"state\":" << JsonString(r.State)
    << ",\"line\":" << (r.Line > 0 ? std::to_string(r.Line) : "null") << ",\"registers\":{";
  for (size_t i = 0; i < m.RegisterDescriptions.size(); ++i)
    o << (i ? "," : "") << JsonString(m.RegisterDescriptions[i].Name) << ":" << m.Registers[i];
  o << "},\"flags\":{\"Z\":" << (m.Flags[FlagZIndex] ? 1 : 0)
    << ",\"C\":" << (m.Flags[FlagCIndex] ? 1 : 0) << "},\"memory\":[";
  // Each byte is cast to int, so it prints as a number.
  for (size_t i = 0; i < m.TheMemory.size(); ++i) o << (i ? "," : "") << int(m.TheMemory[i]);
  o << "],\"screen\":[";
  for (int32_t y = 0; y < m.MonitorHeight; ++y)
    o << (y ? "," : "") << "\"" << m.ScreenLine(y) << "\"";
  o << "],\"statistics\":[";
  bool first = true;
  for (const auto& p : s.Data()) {
    const std::string cat =
        p.Category >= 1 && p.Category <= 4 ? CatNames[static_cast<size_t>(p.Category)] : "";
    o << (first ? "" : ",") << "[" << JsonString(cat) << "," << JsonString(p.Name) << "," << p.Value
      << "," << JsonString(p.Comments) << "]";
    first = false;
  }
  o << "],\"lines_executed\":" << r.LinesExecuted << ",\"seconds\":" << Fixed(r.Seconds, 6)
    << "}\n";
  return o.str();
}

} // namespace tarvel
