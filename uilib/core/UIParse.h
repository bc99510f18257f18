#pragma once
// Readers of the small value formats of layout attributes: number lists and colours.

#include <windows.h>

namespace SkinUI {

// Reads count decimal integers, each followed by exactly one separator character that is skipped. The reading
// stops at the end of the text: values the text does not hold become 0.
void ParseIntList(const wchar_t* text, LONG* values, int count);
// "left,top,right,bottom".
RECT ParseRect(const wchar_t* text);
// "width,height".
SIZE ParseSize(const wchar_t* text);
// Hexadecimal ARGB with an optional leading "#".
DWORD ParseColor(const wchar_t* text);
// The same after any leading blanks (codes 1 to 32), as background colours are written.
DWORD ParseBackgroundColor(const wchar_t* text);

} // namespace SkinUI
