#pragma once
// The UI library's wide string: texts of up to 62 characters live inside the object, longer ones on the heap.

#include <windows.h>

namespace SkinUI {

class CWideString {
public:
    // Characters of the inline buffer, terminator included.
    static constexpr int kInlineChars = 63;

    CWideString();
    // Copies text (NULL gives ""); a negative length takes the whole text.
    CWideString(const wchar_t* text, int length = -1);
    CWideString(const CWideString& other);
    ~CWideString();

    // The characters, always NUL-terminated, never NULL.
    const wchar_t* GetData() const { return m_data; }
    int GetLength() const;
    bool IsEmpty() const { return m_data[0] == L'\0'; }
    // Frees a heap block and leaves "".
    void Empty();
    // The character at index; the caller keeps 0 <= index <= length.
    wchar_t GetAt(int index) const { return m_data[index]; }

    // Replaces the content with the first length characters of text (all of it for a negative length; NULL is "").
    int Assign(const wchar_t* text, int length = -1);
    CWideString& operator=(const CWideString& other);
    CWideString& operator=(const wchar_t* text);

    // Appends text (not NULL).
    void Append(const wchar_t* text);
    CWideString& operator+=(const CWideString& other);
    // A NULL text is ignored.
    CWideString& operator+=(const wchar_t* text);
    CWideString& operator+=(wchar_t ch);
    CWideString operator+(const wchar_t* text) const;

    // Exact comparison, character by character.
    bool operator==(const wchar_t* text) const;
    // Case-insensitive comparison of the runtime library: negative, 0 or positive.
    int CompareNoCase(const wchar_t* text) const;
    void MakeLower();

    // The first count characters (count clamped to 0..length).
    CWideString Left(int count) const;
    // count characters from start (a negative count, or one past the end, takes the rest); start must be >= 0.
    CWideString Mid(int start, int count = -1) const;
    // Index of ch at or after start, or -1; start must be 0 or inside the text.
    int Find(wchar_t ch, int start = 0) const;
    // Index of text at or after start, or -1; start may be 0..length.
    int FindText(const wchar_t* text, int start = 0) const;
    // Replaces every occurrence of from by to, never searching inserted text; the number of replacements.
    int Replace(const wchar_t* from, const wchar_t* to);

    // printf-style formatting of any length; the number of characters produced, -1 for a bad format.
    int Format(const wchar_t* format, ...);
    // Formatting through the system's wvsprintfW (which stops at 1024 characters); its result.
    int FormatShort(const wchar_t* format, ...);

private:
    bool IsInline() const { return m_data == m_inline; }
    bool Points(const wchar_t* text) const;
    int AssignUnaliased(const wchar_t* text, int length);

    wchar_t* m_data;
    wchar_t m_inline[kInlineChars];
};

} // namespace SkinUI
