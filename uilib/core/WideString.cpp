/*
 * Implements CWideString, a NUL-terminated wide string whose m_data points either into the
 * object's own m_inline array or to a malloc'd block. IsInline tells the two apart, and only a
 * heap block is ever freed or reallocated. Assign and Append first check with Points whether the
 * source lies in the string's own buffer and copy it if so, since growing or shrinking may move or
 * free that buffer. Replace and Format build their text in temporaries and hand it to Assign.
 * Format measures its output before writing it.
 */
#include "uilib/core/WideString.h"

#include <cstdarg>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <new>

namespace SkinUI {

namespace {

// wvsprintfW never produces more than this many characters.
constexpr int kShortFormatLimit = 1024;

} // namespace

CWideString::CWideString() : m_data(m_inline) {
    m_inline[0] = L'\0';
}

CWideString::CWideString(const wchar_t* text, int length) : m_data(m_inline) {
    m_inline[0] = L'\0';
    Assign(text, length);
}

// A copy never shares the other string's block; short texts land in this object's inline array.
CWideString::CWideString(const CWideString& other) : m_data(m_inline) {
    m_inline[0] = L'\0';
    Assign(other.m_data);
}

CWideString::~CWideString() {
    if (!IsInline())
        std::free(m_data);
}

int CWideString::GetLength() const {
    return static_cast<int>(std::wcslen(m_data));
}

void CWideString::Empty() {
    if (!IsInline())
        std::free(m_data);
    m_data = m_inline;
    m_inline[0] = L'\0';
}

// Any pointer from the first character through the terminator counts as aliased, including an
// empty suffix at m_data + GetLength().
bool CWideString::Points(const wchar_t* text) const {
    return text >= m_data && text <= m_data + GetLength();
}

int CWideString::Assign(const wchar_t* text, int length) {
    if (text == nullptr)
        text = L"";
    if (Points(text)) {
        // The source lives in this string's own buffer, which the assignment may free or move.
        const CWideString copy(text, length);
        return AssignUnaliased(copy.m_data, -1);
    }
    return AssignUnaliased(text, length);
}

int CWideString::AssignUnaliased(const wchar_t* text, int length) {
    // A non-negative length is clipped at the text's terminator, so Assign(L"abc", 10) copies 3
    // characters.
    const int n =
        length < 0 ? static_cast<int>(std::wcslen(text)) : static_cast<int>(wcsnlen(text, static_cast<size_t>(length)));
    // 62 characters plus the terminator fill the 63-slot inline array; shorter texts move back
    // inline and a heap block is freed.
    if (n < kInlineChars) {
        if (!IsInline()) {
            std::free(m_data);
            m_data = m_inline;
        }
    } else if (IsInline() || GetLength() < n) {
        const size_t bytes = (static_cast<size_t>(n) + 1) * sizeof(wchar_t);
        void* block = IsInline() ? std::malloc(bytes) : std::realloc(m_data, bytes);
        // On allocation failure the old content stays, and its length is returned instead of n.
        if (block == nullptr)
            return GetLength();
        m_data = static_cast<wchar_t*>(block);
    }
    std::wmemcpy(m_data, text, static_cast<size_t>(n));
    m_data[n] = L'\0';
    return n;
}

CWideString& CWideString::operator=(const CWideString& other) {
    if (this != &other)
        Assign(other.m_data);
    return *this;
}

CWideString& CWideString::operator=(const wchar_t* text) {
    Assign(text);
    return *this;
}

void CWideString::Append(const wchar_t* text) {
    // The copy has its own buffer, so the recursive call takes the unaliased path.
    if (Points(text)) {
        const CWideString copy(text);
        Append(copy.m_data);
        return;
    }
    const size_t current = std::wcslen(m_data);
    const size_t added = std::wcslen(text);
    const size_t total = current + added;
    if (total >= static_cast<size_t>(kInlineChars)) {
        const size_t bytes = (total + 1) * sizeof(wchar_t);
        if (IsInline()) {
            auto* block = static_cast<wchar_t*>(std::malloc(bytes));
            if (block == nullptr)
                return;
            // Only the current characters are moved; the added text and terminator are written
            // below.
            std::wmemcpy(block, m_inline, current);
            m_data = block;
        } else {
            void* block = std::realloc(m_data, bytes);
            // If realloc fails, the old block and content are left unchanged.
            if (block == nullptr)
                return;
            m_data = static_cast<wchar_t*>(block);
        }
    }
    std::wmemcpy(m_data + current, text, added);
    m_data[total] = L'\0';
}

CWideString& CWideString::operator+=(const CWideString& other) {
    Append(other.m_data);
    return *this;
}

CWideString& CWideString::operator+=(const wchar_t* text) {
    if (text != nullptr)
        Append(text);
    return *this;
}

// An L'\0' appends nothing, because wcslen of the temporary is 0.
CWideString& CWideString::operator+=(wchar_t ch) {
    const wchar_t text[2] = {ch, L'\0'};
    Append(text);
    return *this;
}

CWideString CWideString::operator+(const wchar_t* text) const {
    CWideString result(*this);
    result += text;
    return result;
}

bool CWideString::operator==(const wchar_t* text) const {
    return std::wcscmp(m_data, text != nullptr ? text : L"") == 0;
}

int CWideString::CompareNoCase(const wchar_t* text) const {
    return _wcsicmp(m_data, text != nullptr ? text : L"");
}

void CWideString::MakeLower() {
    _wcslwr(m_data);
}

CWideString CWideString::Left(int count) const {
    const int length = GetLength();
    if (count < 0)
        count = 0;
    if (count > length)
        count = length;
    return CWideString(m_data, count);
}

CWideString CWideString::Mid(int start, int count) const {
    const int length = GetLength();
    if (start < 0)
        start = 0;
    if (start >= length)
        return CWideString();
    if (count < 0 || count > length - start)
        count = length - start;
    return CWideString(m_data + start, count);
}

int CWideString::Find(wchar_t ch, int start) const {
    const int length = GetLength();
    // A start of 0 is accepted even on an empty string. Searching for L'\0' gives -1 rather than
    // the terminator's index.
    if (ch == L'\0' || (start != 0 && (start < 0 || start >= length)))
        return -1;
    const wchar_t* hit = std::wcschr(m_data + start, ch);
    return hit == nullptr ? -1 : static_cast<int>(hit - m_data);
}

int CWideString::FindText(const wchar_t* text, int start) const {
    const int length = GetLength();
    if (text == nullptr || (start != 0 && (start < 0 || start > length)))
        return -1;
    // The runtime's wcsstr does not find an empty text at the very end of a string.
    if (text[0] == L'\0')
        return start;
    const wchar_t* hit = std::wcsstr(m_data + start, text);
    return hit == nullptr ? -1 : static_cast<int>(hit - m_data);
}

int CWideString::Replace(const wchar_t* from, const wchar_t* to) {
    // An empty search text would match everywhere forever.
    if (from == nullptr || from[0] == L'\0')
        return 0;
    // Own copies: from and to may point into this string, which every replacement rewrites.
    const CWideString search(from);
    const CWideString insert(to);
    const int searchLength = search.GetLength();
    const int insertLength = insert.GetLength();
    int count = 0;
    // The search resumes just past the inserted text. For example, replacing "a" by "aa" in "aa"
    // gives "aaa" and then "aaaa", with 2 replacements; the final search starts at 4, which equals
    // the length, and finds nothing.
    for (int pos = FindText(search.m_data); pos >= 0; pos = FindText(search.m_data, pos + insertLength)) {
        CWideString next(m_data, pos);
        next += insert;
        next += m_data + pos + searchLength;
        Assign(next.m_data);
        ++count;
    }
    return count;
}

// Measuring consumes its va_list, so a second one is started for the actual formatting.
int CWideString::Format(const wchar_t* format, ...) {
    va_list measure;
    va_start(measure, format);
    const int length = _vscwprintf(format, measure);
    va_end(measure);
    if (length < 0) {
        Empty();
        return -1;
    }
    // The extra slot holds the terminator, and the buffer is zero-filled. A failed allocation
    // empties the string, just as a bad format does.
    std::unique_ptr<wchar_t[]> buffer(new (std::nothrow) wchar_t[static_cast<size_t>(length) + 1]());
    if (!buffer) {
        Empty();
        return -1;
    }
    va_list args;
    va_start(args, format);
    _vsnwprintf(buffer.get(), static_cast<size_t>(length) + 1, format, args);
    va_end(args);
    // The length is passed explicitly so that exactly the measured characters are taken.
    Assign(buffer.get(), length);
    return length;
}

int CWideString::FormatShort(const wchar_t* format, ...) {
    // The buffer holds everything wvsprintfW can produce, so long output is kept whole instead of overrunning.
    wchar_t buffer[kShortFormatLimit + 1] = {};
    va_list args;
    va_start(args, format);
    const int result = wvsprintfW(buffer, format, args);
    va_end(args);
    // The buffer was zero-filled, so Assign stops at the output's terminator. The returned value
    // is wvsprintfW's own result, not the stored length.
    Assign(buffer);
    return result;
}

} // namespace SkinUI
