#pragma once
// Turns the toolkit's key events into the classic virtual-key codes the machine's programs read
// with INT 22: one code per physical key (letters 65-90, digits 48-57, arrows 37-40, ...),
// whatever the platform and the keyboard layout.
#include <QtGlobal>
#include <cstdint>

namespace tarvel {

// QtKey is QKeyEvent::key(), NativeVirtualKey is QKeyEvent::nativeVirtualKey(): the virtual-key
// code itself on Windows, an X keysym on X11 and Wayland. Returns 0 for keys without a code.
//
// Cyrillic layouts: a letter key yields the code of the Latin key at the same place on a
// ЙЦУКЕН keyboard (Й gives Q, Ф gives A, Х gives '[' ...), which is what the classic codes do.
// The position is derived from the letter, not from the scan code, so it assumes the standard
// Russian layout; the keysym of a Cyrillic letter carries no more than the letter itself.
uint16_t VirtualKeyFromQt(int qtKey, quint32 nativeVirtualKey = 0);

// The code of the physical key of a key event, whatever the layout gives it: from the X key
// code on X11 and Wayland (the keys of the letter rows), else as VirtualKeyFromQt. Alt+letter
// finds its menu by it, so Alt+В and Alt+D (one key) open the same menu in either layout.
uint16_t PhysicalKeyFromQt(int qtKey, quint32 nativeScanCode, quint32 nativeVirtualKey);

// The key a letter lies on (a Cyrillic letter on its ЙЦУКЕН place), 0 for other characters: a
// menu's marked letter.
uint16_t LetterKey(char16_t letter);

} // namespace tarvel
