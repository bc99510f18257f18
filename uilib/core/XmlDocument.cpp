/*
 * Loads XML into a heap copy of wide text, then parses that copy in place in one pass. Delimiters
 * are overwritten with NULs and each element is recorded as character offsets in a growable table.
 * Index 0 of the table is a placeholder that Parse reserves, so 0 can mean "none" in the links,
 * and the first real element is index 1. CXmlNode only reads that table and finds a start tag's
 * attributes later by walking the NULs the parser left. Every load releases the old buffers first,
 * and a failed load frees them again while keeping the error fields.
 */
#include "uilib/core/XmlDocument.h"

#include "uilib/core/SkinFile.h"

#include <climits>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

namespace SkinUI {

namespace {

// Deeper documents would exhaust the stack of the recursive element parser; real layouts nest a dozen levels.
constexpr int kMaxDepth = 1000;

// Every control character from 1 to 32 counts as blank, not only space, tab and line breaks; NUL
// is excluded so scans stop at the end of the text.
bool IsBlank(wchar_t ch) {
    return ch >= 1 && ch <= 32;
}

void SkipBlanks(wchar_t*& p) {
    while (IsBlank(*p))
        ++p;
}

// The bounded form is for parsed text, which holds NULs inside it, so the end offset is the only
// reliable limit.
void SkipBlanksBefore(const wchar_t* text, uint32_t& pos, uint32_t end) {
    while (pos < end && IsBlank(text[pos]))
        ++pos;
}

// Moves pos to the next NUL before end; false when there is none.
bool FindNul(const wchar_t* text, uint32_t& pos, uint32_t end) {
    while (pos < end && text[pos] != L'\0')
        ++pos;
    return pos < end;
}

// The length counts the name with its closing semicolon, so the comparison needs the ";" to match.
struct Entity {
    const wchar_t* name;
    size_t length;
    wchar_t value;
};

constexpr Entity kEntities[] = {
    {L"amp;", 4, L'&'}, {L"lt;", 3, L'<'}, {L"gt;", 3, L'>'}, {L"quot;", 5, L'"'}, {L"apos;", 5, L'\''},
};

} // namespace

// ---- CXmlNode -----------------------------------------------------------------------------------------------------

const wchar_t* CXmlNode::GetName() const {
    if (m_document == nullptr)
        return nullptr;
    return m_document->m_text + m_document->m_elements[m_element].name;
}

CXmlNode CXmlNode::GetFirstChild() const {
    if (m_document == nullptr)
        return CXmlNode();
    const uint32_t child = m_document->m_elements[m_element].firstChild;
    // 0 is the placeholder slot, never a real child, so it stands for "no child".
    return child == 0 ? CXmlNode() : CXmlNode(m_document, static_cast<int>(child));
}

CXmlNode CXmlNode::GetNextSibling() const {
    if (m_document == nullptr)
        return CXmlNode();
    const uint32_t sibling = m_document->m_elements[m_element].nextSibling;
    return sibling == 0 ? CXmlNode() : CXmlNode(m_document, static_cast<int>(sibling));
}

bool CXmlNode::HasChildren() const {
    return m_document != nullptr && m_document->m_elements[m_element].firstChild != 0;
}

int CXmlNode::GetAttributeCount() {
    if (m_document == nullptr)
        return 0;
    // A count of 0 means both "not mapped yet" and "no attributes", so an element without
    // attributes is mapped again on every call.
    if (m_attributeCount == 0)
        MapAttributes();
    return m_attributeCount;
}

bool CXmlNode::HasAttributes() {
    return GetAttributeCount() > 0;
}

const wchar_t* CXmlNode::GetAttributeName(int index) {
    if (m_document == nullptr)
        return nullptr;
    if (index < 0 || index >= GetAttributeCount())
        return L"";
    return m_document->m_text + m_attributes[index][0];
}

const wchar_t* CXmlNode::GetAttributeValue(int index) {
    if (m_document == nullptr)
        return nullptr;
    if (index < 0 || index >= GetAttributeCount())
        return L"";
    return m_document->m_text + m_attributes[index][1];
}

const wchar_t* CXmlNode::FindAttribute(const wchar_t* name) {
    if (m_document == nullptr || name == nullptr)
        return nullptr;
    const int count = GetAttributeCount();
    for (int i = 0; i < count; ++i) {
        // Names compare exactly and case-sensitively; with duplicate names the first one in the
        // tag wins.
        if (std::wcscmp(m_document->m_text + m_attributes[i][0], name) == 0)
            return m_document->m_text + m_attributes[i][1];
    }
    return nullptr;
}

bool CXmlNode::GetAttributeValue(const wchar_t* name, wchar_t* buffer, int size) {
    if (buffer == nullptr || size <= 0)
        return false;
    const wchar_t* value = FindAttribute(name);
    if (value == nullptr)
        return false;
    std::wcsncpy(buffer, value, static_cast<size_t>(size));
    return true;
}

// After parsing, a start tag reads: name NUL, then for each attribute blanks, its name, NUL, blanks, a double quote,
// the value, NUL. Every step stays before the element's content offset, so a tag at the very end of the text is
// never read past.
void CXmlNode::MapAttributes() {
    // Worked trace for <a x="1"> at offset 0: name is 1 and content is 9. FindNul stops at 2, ++
    // gives 3, the attribute name. FindNul stops at 4, ++ gives 5, a quote, so the value is at 6.
    // The next round goes from 7 to 8, the ">", and finds no NUL before 9, so the count is 1.
    const wchar_t* text = m_document->m_text;
    const CXmlDocument::Element& element = m_document->m_elements[m_element];
    const uint32_t end = element.content;
    uint32_t pos = element.name;
    m_attributeCount = 0;
    while (m_attributeCount < kMaxAttributes) {
        if (!FindNul(text, pos, end) || ++pos >= end)
            break;
        SkipBlanksBefore(text, pos, end);
        const uint32_t name = pos;
        if (!FindNul(text, pos, end) || ++pos >= end)
            break;
        SkipBlanksBefore(text, pos, end);
        if (pos >= end || text[pos] != L'"')
            break;
        ++pos;
        m_attributes[m_attributeCount][0] = name;
        m_attributes[m_attributeCount][1] = pos;
        ++m_attributeCount;
    }
}

// ---- CXmlDocument -------------------------------------------------------------------------------------------------

CXmlDocument::CXmlDocument(const wchar_t* text) {
    if (text != nullptr)
        (void)LoadText(text);
}

CXmlDocument::~CXmlDocument() {
    Release();
}

void CXmlDocument::Release() {
    std::free(m_text);
    m_text = nullptr;
    std::free(m_elements);
    m_elements = nullptr;
    m_count = 0;
    m_capacity = 0;
}

CXmlNode CXmlDocument::GetRoot() {
    return m_count > 1 ? CXmlNode(this, 1) : CXmlNode();
}

bool CXmlDocument::LoadText(const wchar_t* text) {
    // Treating NULL as "" makes the result a valid document with no root, because Parse accepts an
    // empty text.
    Release();
    if (text == nullptr)
        text = L"";
    const size_t length = std::wcslen(text);
    auto* copy = static_cast<wchar_t*>(std::malloc((length + 1) * sizeof(wchar_t)));
    if (copy == nullptr)
        return FailLoad(L"Out of memory");
    std::wmemcpy(copy, text, length + 1);
    // The copy passes to the document here; ParseNewText frees it on failure.
    return ParseNewText(copy);
}

bool CXmlDocument::LoadFromMemory(const void* data, DWORD length, XmlEncoding encoding) {
    Release();
    const auto* bytes = static_cast<const BYTE*>(data);
    // NULL data with any length is read as empty input.
    if (bytes == nullptr)
        length = 0;
    // The limit keeps the length inside the int that MultiByteToWideChar takes.
    if (length > static_cast<DWORD>(INT_MAX))
        return FailLoad(L"File too large");
    wchar_t* text = nullptr;
    if (encoding == XmlEncodingUtf16) {
        // Without a byte-order mark the data is taken as little-endian, the system's own order.
        bool bigEndian = false;
        DWORD offset = 0;
        if (length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
            bigEndian = true;
            offset = 2;
        } else if (length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
            offset = 2;
        }
        // An odd trailing byte is dropped by the division.
        const size_t units = (length - offset) / 2;
        text = static_cast<wchar_t*>(std::malloc((units + 1) * sizeof(wchar_t)));
        if (text == nullptr)
            return FailLoad(L"Out of memory");
        for (size_t i = 0; i < units; ++i) {
            const BYTE first = bytes[offset + 2 * i];
            const BYTE second = bytes[offset + 2 * i + 1];
            // No unit is checked for zero, so a zero unit in the data ends the text at that point
            // for the parser.
            text[i] = bigEndian ? static_cast<wchar_t>(first << 8 | second) : static_cast<wchar_t>(second << 8 | first);
        }
        text[units] = L'\0';
    } else {
        const UINT codePage = encoding == XmlEncodingAnsi ? CP_ACP : CP_UTF8;
        // A UTF-8 byte-order mark is stripped only for UTF-8; for ANSI those bytes are converted
        // like any others.
        if (encoding == XmlEncodingUtf8 && length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
            bytes += 3;
            length -= 3;
        }
        const auto* source = reinterpret_cast<const char*>(bytes);
        // Empty input skips the conversion call; a conversion that fails also leaves count at 0,
        // so both parse as an empty text.
        const int count =
            length == 0 ? 0 : MultiByteToWideChar(codePage, 0, source, static_cast<int>(length), nullptr, 0);
        text = static_cast<wchar_t*>(std::malloc((static_cast<size_t>(count) + 1) * sizeof(wchar_t)));
        if (text == nullptr)
            return FailLoad(L"Out of memory");
        if (count > 0)
            MultiByteToWideChar(codePage, 0, source, static_cast<int>(length), text, count);
        text[count] = L'\0';
    }
    return ParseNewText(text);
}

bool CXmlDocument::LoadFromFile(const wchar_t* fileName, XmlEncoding encoding) {
    Release();
    std::vector<BYTE> bytes;
    switch (ReadSkinFile(fileName, kMaxFileSize, bytes)) {
    case SkinFileStatus::Ok:
        return LoadFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()), encoding);
    case SkinFileStatus::OpenFailed:
        return FailLoad(L"Error opening file");
    case SkinFileStatus::Empty:
        return FailLoad(L"File is empty");
    case SkinFileStatus::TooLarge:
        return FailLoad(L"File too large");
    case SkinFileStatus::ReadFailed:
        return FailLoad(L"Could not read file");
    case SkinFileStatus::NoArchive:
        return FailLoad(L"Error opening zip file");
    case SkinFileStatus::EntryMissing:
        return FailLoad(L"Could not find ziped file");
    case SkinFileStatus::UnzipFailed:
        return FailLoad(L"Could not unzip file");
    }
    // Reached only by a status value outside the listed cases.
    return FailLoad(L"Could not read file");
}

bool CXmlDocument::ParseNewText(wchar_t* text) {
    m_text = text;
    if (Parse())
        return true;
    // Release leaves the error fields alone, so the message that Fail set outlives the freed
    // buffers.
    Release();
    return false;
}

bool CXmlDocument::Fail(const wchar_t* message, const wchar_t* location) {
    // The location points into the parse buffer, where NULs are already written, so the excerpt
    // also stops at the first NUL after it.
    std::wcsncpy(m_errorMessage, message, 99);
    m_errorMessage[99] = L'\0';
    std::wcsncpy(m_errorLocation, location, 49);
    m_errorLocation[49] = L'\0';
    m_errorOffset = static_cast<int>(location - m_text);
    return false;
}

bool CXmlDocument::FailLoad(const wchar_t* message) {
    Release();
    std::wcsncpy(m_errorMessage, message, 99);
    m_errorMessage[99] = L'\0';
    m_errorLocation[0] = L'\0';
    m_errorOffset = -1;
    return false;
}

bool CXmlDocument::Parse() {
    uint32_t placeholder = 0;
    // Slot 0 is reserved before any element, so every link value of 0 can mean "none".
    if (!ReserveElement(placeholder, m_text))
        return false;
    m_errorMessage[0] = L'\0';
    m_errorLocation[0] = L'\0';
    m_errorOffset = -1;
    wchar_t* p = m_text;
    return ParseElements(0, p, 0);
}

bool CXmlDocument::ReserveElement(uint32_t& index, const wchar_t* p) {
    // A zero count means Release freed the table, so the stale capacity must not be trusted.
    if (m_count == 0)
        m_capacity = 0;
    if (m_count >= m_capacity) {
        // Growth is 1.5 times plus 500: 0 becomes 500, then 1250, then 2375.
        const int capacity = m_capacity / 2 + m_capacity + 500;
        void* table = std::realloc(m_elements, static_cast<size_t>(capacity) * sizeof(Element));
        if (table == nullptr)
            return Fail(L"Out of memory", p);
        m_elements = static_cast<Element*>(table);
        m_capacity = capacity;
    }
    index = static_cast<uint32_t>(m_count++);
    m_elements[index] = Element{0, 0, 0, 0, 0};
    return true;
}

void CXmlDocument::SkipIdentifier(wchar_t*& p) {
    // The test is locale-dependent; "-" and "." end a name, so a name such as data-x stops at the
    // "-".
    while (std::iswalnum(*p) || *p == L'_' || *p == L':')
        ++p;
}

// Parses a list of sibling elements under parent, up to the "</" that closes the parent or the end of the text.
// The top level and the root's children may run to the end of the text (their closing tags may be missing).
bool CXmlDocument::ParseElements(uint32_t parent, wchar_t*& p, int depth) {
    if (depth > kMaxDepth)
        return Fail(L"Elements nested too deeply", p);
    uint32_t previous = 0;
    for (;;) {
        SkipBlanks(p);
        if (*p == L'\0') {
            // Only a missing end tag of a top-level element or of a direct child of the root is
            // accepted at the end of the text.
            if (parent <= 1)
                return true;
            return Fail(L"Expected start tag", p);
        }
        if (*p != L'<')
            return Fail(L"Expected start tag", p);
        // The "</" is left for the caller to match against its own name; at the top level it
        // simply ends the parse successfully.
        if (p[1] == L'/')
            return true;
        *p++ = L'\0';
        SkipBlanks(p);
        if (*p == L'!' || *p == L'?') {
            // "<?" runs to the next "?>", "<!" to the next "->"; at the end of the text the skip just stops.
            const wchar_t* close = std::wcsstr(p, *p == L'?' ? L"?>" : L"->");
            p = close != nullptr ? const_cast<wchar_t*>(close) + 2 : p + std::wcslen(p);
            continue;
        }
        uint32_t index = 0;
        if (!ReserveElement(index, p))
            return false;
        m_elements[index].name = static_cast<uint32_t>(p - m_text);
        m_elements[index].parent = parent;
        // The first element under a parent becomes its firstChild; top-level elements chain only
        // through nextSibling from the root.
        if (previous != 0)
            m_elements[previous].nextSibling = index;
        else if (parent != 0)
            m_elements[parent].firstChild = index;
        previous = index;

        // A tag with no identifier characters, such as "<>", gets an empty name.
        SkipIdentifier(p);
        if (*p == L'\0')
            return Fail(L"Error parsing element name", p);
        wchar_t* const nameEnd = p;
        // The length is kept and the name's NUL is deferred to the end of the loop, because the
        // character after the name may be the ">" or "/" that the next checks still read.
        const size_t nameLength = static_cast<size_t>(nameEnd - (m_text + m_elements[index].name));
        if (!ParseAttributes(p))
            return false;
        SkipBlanks(p);
        if (p[0] == L'/' && p[1] == L'>') {
            // The "/" is overwritten with NUL, so content here marks where MapAttributes must
            // stop.
            m_elements[index].content = static_cast<uint32_t>(p - m_text);
            *p = L'\0';
            p += 2;
        } else {
            if (*p != L'>')
                return Fail(L"Expected start-tag closing", p);
            m_elements[index].content = static_cast<uint32_t>(p + 1 - m_text);
            ++p;
            // Only text before the first "<" is element data; non-blank text after a child fails
            // with "Expected start tag".
            wchar_t* dataEnd = ParseData(p, L'<');
            if (*p == L'\0') {
                if (parent > 1)
                    return Fail(L"Expected end-tag start", p);
                *dataEnd = L'\0';
                *nameEnd = L'\0';
                return true;
            }
            // The child list returns at the "</" that should close this element, or fails.
            if (p[1] != L'/' && !ParseElements(index, p, depth + 1))
                return false;
            if (p[0] == L'<' && p[1] == L'/') {
                *dataEnd = L'\0';
                *p = L'\0';
                p += 2;
                SkipBlanks(p);
                if (std::wcsncmp(p, m_text + m_elements[index].name, nameLength) != 0)
                    return Fail(L"Unmatched closing tag", p);
                p += nameLength;
                SkipBlanks(p);
                if (*p != L'>')
                    return Fail(L"Unmatched closing tag", p);
                ++p;
            }
        }
        *nameEnd = L'\0';
    }
}

// Entered just after an element name; ends the name and turns each name="value" into two NUL-terminated strings.
bool CXmlDocument::ParseAttributes(wchar_t*& p) {
    if (*p == L'>' || *p == L'/')
        return true;
    *p++ = L'\0';
    SkipBlanks(p);
    while (*p != L'\0' && *p != L'>' && *p != L'/') {
        SkipIdentifier(p);
        wchar_t* const nameEnd = p;
        SkipBlanks(p);
        if (*p != L'=')
            return Fail(L"Error while parsing attributes", p);
        *p = L' ';
        *nameEnd = L'\0';
        ++p;
        SkipBlanks(p);
        if (*p != L'"')
            return Fail(L"Expected attribute value", p);
        ++p;
        // The value may contain "<" and ">"; only a double quote or the end of the text stops it.
        wchar_t* const valueEnd = ParseData(p, L'"');
        if (*p == L'\0')
            return Fail(L"Error while parsing attribute string", p);
        *valueEnd = L'\0';
        // When entities shortened the value, the closing quote is blanked too, so the only NUL is
        // the one at valueEnd, which FindNul finds first.
        if (valueEnd != p)
            *p = L' ';
        ++p;
        SkipBlanks(p);
    }
    return true;
}

// Copies characters forward in place up to stop or the end of the text, decoding entities; blanks what is left
// between the copy's end and the stop position. Returns the copy's end.
wchar_t* CXmlDocument::ParseData(wchar_t*& p, wchar_t stop) {
    // out never passes p, since every step reads at least one character and writes one.
    wchar_t* out = p;
    while (*p != L'\0' && *p != stop) {
        if (*p == L'&') {
            ++p;
            DecodeEntity(p, out);
        } else {
            *out++ = *p++;
        }
    }
    // Example: for a&lt;b followed by "<", the six characters become "a<b", positions 3 to 5 are
    // blanked and position 3 is returned for the caller's NUL.
    for (wchar_t* blank = out; blank < p; ++blank)
        *blank = L' ';
    return out;
}

// p stands after an "&"; one of the five entities becomes its character, anything else leaves the "&" as written.
void CXmlDocument::DecodeEntity(wchar_t*& p, wchar_t*& out) {
    // "&#" references and unknown names stay literal; only the "&" is consumed before the search.
    for (const Entity& entity : kEntities) {
        if (std::wcsncmp(p, entity.name, entity.length) == 0) {
            *out++ = entity.value;
            p += entity.length;
            return;
        }
    }
    *out++ = L'&';
}

} // namespace SkinUI
