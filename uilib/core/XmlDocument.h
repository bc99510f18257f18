#pragma once
// The layout parser: turns an XML text into wide characters and parses it in one pass, in place, into a flat table
// of element records that point into the text; CXmlNode is a small cursor over one element of that table.
// No namespaces, DTDs, CDATA, character references or single-quoted values; the tree is never modified.

#include <windows.h>

#include <cstdint>

namespace SkinUI {

class CXmlDocument;

enum XmlEncoding : int {
    XmlEncodingUtf8 = 0,
    XmlEncodingUtf16 = 1,
    // The system's ANSI code page.
    XmlEncodingAnsi = 2,
};

// A cursor on one element; a value that stays valid while its document is neither released nor reloaded.
class CXmlNode {
public:
    // Attributes a node shows; later ones of a start tag are not seen.
    static constexpr int kMaxAttributes = 64;

    CXmlNode() = default;
    CXmlNode(CXmlDocument* document, int element) : m_element(element), m_document(document) {}

    bool IsValid() const { return m_document != nullptr; }
    const wchar_t* GetName() const;
    CXmlNode GetFirstChild() const;
    CXmlNode GetNextSibling() const;
    bool HasChildren() const;
    int GetAttributeCount();
    bool HasAttributes();
    // "" for an index outside 0..count-1 (NULL for an invalid node).
    const wchar_t* GetAttributeName(int index);
    const wchar_t* GetAttributeValue(int index);
    // The value of the first attribute named exactly name, or NULL when there is no such one.
    const wchar_t* FindAttribute(const wchar_t* name);
    // Copies the value of the first attribute named exactly name into buffer, at most size characters, the rest
    // of them NUL; a value of size characters or more is cut and not terminated. False when there is no such one.
    bool GetAttributeValue(const wchar_t* name, wchar_t* buffer, int size);

private:
    void MapAttributes();

    int m_element = 0;
    int m_attributeCount = 0;
    uint32_t m_attributes[kMaxAttributes][2] = {};
    CXmlDocument* m_document = nullptr;
};

class CXmlDocument {
public:
    // Largest skin file a document reads.
    static constexpr DWORD kMaxFileSize = 4 * 1024 * 1024;

    // An empty document; with a text, LoadText of it.
    explicit CXmlDocument(const wchar_t* text = nullptr);
    CXmlDocument(const CXmlDocument&) = delete;
    CXmlDocument& operator=(const CXmlDocument&) = delete;
    ~CXmlDocument();

    // True when a parse succeeded.
    bool IsValid() const { return m_elements != nullptr; }
    [[nodiscard]] bool LoadText(const wchar_t* text);
    // Decodes the bytes (left untouched) into wide text and parses it.
    [[nodiscard]] bool LoadFromMemory(const void* data, DWORD length, XmlEncoding encoding = XmlEncodingUtf8);
    // Reads a skin file (skin folder or skin archive) and parses it.
    [[nodiscard]] bool LoadFromFile(const wchar_t* fileName, XmlEncoding encoding = XmlEncodingUtf8);
    void Release();
    // The first top-level element, or an invalid node when the document holds none.
    CXmlNode GetRoot();

    // The last failure: a short description, the text where it was found ("" for load failures) and its offset
    // in characters from the start of the text (-1 for load failures).
    const wchar_t* GetErrorMessage() const { return m_errorMessage; }
    const wchar_t* GetErrorLocation() const { return m_errorLocation; }
    int GetErrorOffset() const { return m_errorOffset; }

private:
    friend class CXmlNode;

    // Offsets count characters from the start of the text; index 0 means "none" in the links.
    struct Element {
        uint32_t name;
        uint32_t firstChild;
        uint32_t nextSibling;
        uint32_t parent;
        // For "/>" the position of the "/", else the position just after the start tag's ">".
        uint32_t content;
    };

    bool Parse();
    bool ParseElements(uint32_t parent, wchar_t*& p, int depth);
    bool ReserveElement(uint32_t& index, const wchar_t* p);
    static void SkipIdentifier(wchar_t*& p);
    bool ParseAttributes(wchar_t*& p);
    wchar_t* ParseData(wchar_t*& p, wchar_t stop);
    static void DecodeEntity(wchar_t*& p, wchar_t*& out);
    bool Fail(const wchar_t* message, const wchar_t* location);
    bool FailLoad(const wchar_t* message);
    bool ParseNewText(wchar_t* text);

    wchar_t* m_text = nullptr;
    Element* m_elements = nullptr;
    int m_count = 0;
    int m_capacity = 0;
    wchar_t m_errorMessage[100] = {};
    wchar_t m_errorLocation[50] = {};
    int m_errorOffset = -1;
};

} // namespace SkinUI
