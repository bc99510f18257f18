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
// A flag of the layout language: true only for the exact value "true".
bool ParseFlag(const wchar_t* text);
// Hexadecimal ARGB with an optional leading "#".
DWORD ParseColor(const wchar_t* text);
// As ParseColor, after any leading blanks (the background and scroll-bar colours allow them).
DWORD ParseColorAfterBlanks(const wchar_t* text);
// Applies one of the text-style attributes "align", "valign", "endellipsis" and "multiline" (key without any prefix)
// to DrawText format bits; the alignment words found in value apply in the order left/top, centre, right/bottom.
// False, with style unchanged, for any other key.
bool ApplyTextStyleAttribute(const wchar_t* key, const wchar_t* value, UINT& style);

} // namespace SkinUI
