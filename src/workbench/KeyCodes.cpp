#include "KeyCodes.h"

#include <Qt>

namespace tarvel {

namespace {

// Codes of the punctuation keys (US positions).
constexpr uint16_t VkSemicolon = 186, VkEqual = 187, VkComma = 188, VkMinus = 189, VkPeriod = 190,
                   VkSlash = 191, VkBackquote = 192, VkBracketLeft = 219, VkBackslash = 220,
                   VkBracketRight = 221, VkQuote = 222;

// The Latin key under each Cyrillic capital А ... Я on a ЙЦУКЕН keyboard.
constexpr uint16_t CyrillicKeys[32] = {
    'F',         VkComma, 'D',
    'U',         'L',     'T',
    VkSemicolon, 'P', // А Б В Г Д Е Ж З
    'B',         'Q',     'R',
    'K',         'V',     'Y',
    'J',         'G', // И Й К Л М Н О П
    'H',         'C',     'N',
    'E',         'A',     VkBracketLeft,
    'W',         'X', // Р С Т У Ф Х Ц Ч
    'I',         'O',     VkBracketRight,
    'S',         'M',     VkQuote,
    VkPeriod,    'Z', // Ш Щ Ъ Ы Ь Э Ю Я
};

uint16_t CyrillicLetterKey(int key) {
  if (key >= 0x0430 && key <= 0x044F) // lower case
    key -= 0x20;
  if (key >= 0x0410 && key <= 0x042F) return CyrillicKeys[key - 0x0410];
  if (key == 0x0401 || key == 0x0451) // Ё, ё
    return VkBackquote;
  return 0;
}

#ifndef Q_OS_WIN
// Keypad keysyms: Qt reports a keypad digit as the plain digit key, only the keysym tells them
// apart.
uint16_t KeypadKeysym(quint32 keysym) {
  if (keysym >= 0xFFB0 && keysym <= 0xFFB9) // KP_0 ... KP_9
    return static_cast<uint16_t>(96 + (keysym - 0xFFB0));
  switch (keysym) {
  case 0xFFAA: return 106; // KP_Multiply
  case 0xFFAB: return 107; // KP_Add
  case 0xFFAC: return 108; // KP_Separator
  case 0xFFAD: return 109; // KP_Subtract
  case 0xFFAE: return 110; // KP_Decimal
  case 0xFFAF: return 111; // KP_Divide
  default: return 0;
  }
}
#endif

uint16_t FromQtKey(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint16_t>(key);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint16_t>(key);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
    return static_cast<uint16_t>(112 + (key - Qt::Key_F1));
  if (const uint16_t cyr = CyrillicLetterKey(key)) return cyr;

  switch (key) {
  case Qt::Key_Backspace: return 8;
  case Qt::Key_Tab:
  case Qt::Key_Backtab: return 9;
  case Qt::Key_Clear: return 12;
  case Qt::Key_Return:
  case Qt::Key_Enter: return 13;
  case Qt::Key_Shift: return 16;
  case Qt::Key_Control: return 17;
  case Qt::Key_Alt:
  case Qt::Key_AltGr: return 18;
  case Qt::Key_Pause: return 19;
  case Qt::Key_CapsLock: return 20;
  case Qt::Key_Escape: return 27;
  case Qt::Key_Space: return 32;
  case Qt::Key_PageUp: return 33;
  case Qt::Key_PageDown: return 34;
  case Qt::Key_End: return 35;
  case Qt::Key_Home: return 36;
  case Qt::Key_Left: return 37;
  case Qt::Key_Up: return 38;
  case Qt::Key_Right: return 39;
  case Qt::Key_Down: return 40;
  case Qt::Key_Print: return 44;
  case Qt::Key_Insert: return 45;
  case Qt::Key_Delete: return 46;
  case Qt::Key_Meta: return 91;
  case Qt::Key_Menu: return 93;
  case Qt::Key_NumLock: return 144;
  case Qt::Key_ScrollLock: return 145;

  // With Shift held the toolkit names the shifted symbol; the code stays the key's.
  case Qt::Key_ParenRight: return '0';
  case Qt::Key_Exclam: return '1';
  case Qt::Key_At: return '2';
  case Qt::Key_NumberSign: return '3';
  case Qt::Key_Dollar: return '4';
  case Qt::Key_Percent: return '5';
  case Qt::Key_AsciiCircum: return '6';
  case Qt::Key_Ampersand: return '7';
  case Qt::Key_Asterisk: return '8';
  case Qt::Key_ParenLeft: return '9';

  case Qt::Key_Semicolon:
  case Qt::Key_Colon: return VkSemicolon;
  case Qt::Key_Equal:
  case Qt::Key_Plus: return VkEqual;
  case Qt::Key_Comma:
  case Qt::Key_Less: return VkComma;
  case Qt::Key_Minus:
  case Qt::Key_Underscore: return VkMinus;
  case Qt::Key_Period:
  case Qt::Key_Greater: return VkPeriod;
  case Qt::Key_Slash:
  case Qt::Key_Question: return VkSlash;
  case Qt::Key_QuoteLeft:
  case Qt::Key_AsciiTilde: return VkBackquote;
  case Qt::Key_BracketLeft:
  case Qt::Key_BraceLeft: return VkBracketLeft;
  case Qt::Key_Backslash:
  case Qt::Key_Bar: return VkBackslash;
  case Qt::Key_BracketRight:
  case Qt::Key_BraceRight: return VkBracketRight;
  case Qt::Key_Apostrophe:
  case Qt::Key_QuoteDbl: return VkQuote;
  default: return 0;
  }
}

#ifndef Q_OS_WIN
// X key codes (evdev) of the letter rows and their keys' codes, US positions.
uint16_t LetterRowKey(quint32 keycode) {
  static constexpr uint16_t Top[] = {'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P',
                                     VkBracketLeft, VkBracketRight};                 // 24 ... 35
  static constexpr uint16_t Home[] = {'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L',
                                      VkSemicolon, VkQuote, VkBackquote};             // 38 ... 49
  static constexpr uint16_t Bottom[] = {'Z', 'X', 'C', 'V', 'B', 'N', 'M', VkComma, VkPeriod}; // 52 ... 60
  if (keycode >= 24 && keycode <= 35) return Top[keycode - 24];
  if (keycode >= 38 && keycode <= 49) return Home[keycode - 38];
  if (keycode >= 52 && keycode <= 60) return Bottom[keycode - 52];
  return 0;
}
#endif

} // namespace

uint16_t PhysicalKeyFromQt(int qtKey, quint32 nativeScanCode, quint32 nativeVirtualKey) {
#ifndef Q_OS_WIN
  if (const uint16_t key = LetterRowKey(nativeScanCode)) return key;
#endif
  return VirtualKeyFromQt(qtKey, nativeVirtualKey);
}

uint16_t LetterKey(char16_t letter) {
  if (letter >= u'a' && letter <= u'z') letter = char16_t(letter - u'a' + u'A');
  if (letter >= u'A' && letter <= u'Z') return letter;
  return CyrillicLetterKey(letter);
}

uint16_t VirtualKeyFromQt(int qtKey, quint32 nativeVirtualKey) {
#ifdef Q_OS_WIN
  // Windows hands over the classic code itself, already per physical key.
  if (nativeVirtualKey > 0 && nativeVirtualKey < 256)
    return static_cast<uint16_t>(nativeVirtualKey);
#else
  if (const uint16_t keypad = KeypadKeysym(nativeVirtualKey)) return keypad;
#endif
  return FromQtKey(qtKey);
}

} // namespace tarvel
