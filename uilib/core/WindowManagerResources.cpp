// CWindowManagerUI: fonts, images, default attributes, language strings, window attributes, option groups and the
// process-wide skin settings.
#include "uilib/core/WindowManager.h"

#include "foundation/ZipReader.h"
#include "uilib/core/UIParse.h"
#include "uilib/core/UIRender.h"

#include <cstring>
#include <cwchar>
#include <cwctype>
#include <new>

namespace SkinUI {

namespace {

// Passwords longer than this are cut to this many bytes; g_skinPassword holds one more byte for
// the terminator.
constexpr size_t kMaxPasswordLength = 64;
// The archive name SetSkinArchiveFromMemory records; finding it already set tells a later call
// that a memory archive is open.
constexpr wchar_t kMemoryArchiveName[] = L"membuffer";
// The image type under which AddImage never reads a name that starts with a digit as a resource
// number.
constexpr wchar_t kColorImageType[] = L"*COLOR*";
// Language strings may refer to others; deeper chains than this are taken as runaway input.
constexpr int kMaxTokenDepth = 16;

// The module handle SetInstance stores; GetInstance and GetResourceModule both return it.
HINSTANCE g_instance = nullptr;
// The open skin archive, or null when none is open.
ZipArchiveHandle* g_skinArchive = nullptr;
// A zero first byte means no password, which GetSkinArchivePassword reports as null.
char g_skinPassword[kMaxPasswordLength + 1] = {};

// Example: 42 gives L"42" and -1 gives L"-1"; 16 characters hold any int's digits with its sign
// and terminator.
CWideString DecimalKey(int id) {
    wchar_t key[16] = {};
    _itow(id, key, 10);
    return CWideString(key);
}

// Starts from the stock GUI font, so the fields set below are the only ones that differ from it; a
// face longer than LF_FACESIZE - 1 characters is cut, and callers must check for a null result
// from GDI.
HFONT BuildFont(const CWideString& face, int size, bool bold, bool underline, bool italic, bool strikeout) {
    LOGFONTW logFont = {};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(logFont), &logFont);
    std::wcsncpy(logFont.lfFaceName, face.GetData(), LF_FACESIZE - 1);
    logFont.lfFaceName[LF_FACESIZE - 1] = L'\0';
    logFont.lfCharSet = DEFAULT_CHARSET;
    // A negative height asks GDI for the character height in pixels, so size 12 becomes -12.
    logFont.lfHeight = -size;
    if (bold)
        logFont.lfWeight += FW_BOLD;
    if (underline)
        logFont.lfUnderline = TRUE;
    if (italic)
        logFont.lfItalic = TRUE;
    if (strikeout)
        logFont.lfStrikeOut = TRUE;
    return ::CreateFontIndirectW(&logFont);
}

// Gives entry a new font (deleting the one it held) with its description; the metrics wait for the next use.
void SetFontEntry(FontEntry& entry, HFONT font, const CWideString& face, int size, bool bold, bool underline,
                  bool italic, bool strikeout) {
    // The entry owns its font, so the one it held is freed before the new one takes its place.
    if (entry.font != nullptr)
        ::DeleteObject(entry.font);
    entry.font = font;
    entry.face = face;
    entry.size = size;
    entry.bold = bold;
    entry.underline = underline;
    entry.italic = italic;
    entry.strikeout = strikeout;
    // A zero tmHeight is what MeasureFont reads as not yet measured.
    entry.metrics = TEXTMETRICW{};
}

bool SameFont(const FontEntry& entry, const CWideString& face, int size, bool bold, bool underline, bool italic,
              bool strikeout) {
    return entry.face == face.GetData() && entry.size == size && entry.bold == bold && entry.underline == underline &&
           entry.italic == italic && entry.strikeout == strikeout;
}

// Deletes every value of map as T and empties it; keys are read without reordering the chains.
template <typename T> void DeleteValues(CStringPtrMap& map) {
    // The loop ends at the first index for which GetKeyAt returns null.
    for (int i = 0; const wchar_t* key = map.GetKeyAt(i); ++i)
        delete static_cast<T*>(map.Find(key, false));
    map.RemoveAll();
}

// Stores a copy of text under key, freeing a string it replaces (or the copy, when the map cannot hold it).
void SetStringValue(CStringPtrMap& map, const wchar_t* key, const wchar_t* text) {
    // When the copy cannot be made, the value already stored under key stays.
    auto* copy = new (std::nothrow) CWideString(text);
    if (copy == nullptr)
        return;
    delete static_cast<CWideString*>(map.Set(key, copy));
}

// Appends text to out with every "%{n}" token that has a string replaced by it, expanded in turn. A token that is
// being expanded already stays as written, so a string that names itself (directly or through others) ends.
void ExpandTokens(const wchar_t* text, CWideString& out, int* active, int depth) {
    for (const wchar_t* p = text; *p != L'\0';) {
        if (p[0] == L'%' && p[1] == L'{') {
            const wchar_t* end = p + 2;
            // Only decimal digits may sit between the braces; "%{}" has none and is read as id 0,
            // because _wtoi of "}" gives 0.
            while (*end >= L'0' && *end <= L'9')
                ++end;
            // Any other character after the digits, as in "%{12x", leaves the text copied
            // literally.
            if (*end == L'}') {
                const int id = _wtoi(p + 2);
                bool running = false;
                for (int i = 0; i < depth; ++i)
                    running = running || active[i] == id;
                const wchar_t* replacement = CWindowManagerUI::GetMultiLanguageString(id);
                // When any test fails, only the '%' is copied and scanning goes on at the '{', so
                // the token stays as written; depth below kMaxTokenDepth also keeps active[depth]
                // inside the 16-entry array.
                if (replacement != nullptr && !running && depth < kMaxTokenDepth) {
                    active[depth] = id;
                    // Example: string 3 is "a%{4}" and string 4 is "b", so "%{3}!" gives "ab!";
                    // string 1 "x%{1}" gives "x%{1}", because 1 is still active.
                    ExpandTokens(replacement, out, active, depth + 1);
                    p = end + 1;
                    continue;
                }
            }
        }
        out += *p;
        ++p;
    }
}

} // namespace

// ---- resource tables ------------------------------------------------------------------------------------------------

FontEntry::~FontEntry() {
    // Each entry owns its GDI font and frees it when it is destroyed.
    if (font != nullptr)
        ::DeleteObject(font);
}

// The defaultFont entry is not in any map and frees its font through its own destructor.
WindowResources::~WindowResources() {
    FreeFonts();
    FreeImages();
    FreeDefaultAttributes();
    FreeMultiLanguageStrings();
}

void WindowResources::FreeFonts() {
    DeleteValues<FontEntry>(fonts);
}

void WindowResources::FreeImages() {
    // Images come from CRenderer::LoadImage, so they are returned through CRenderer::FreeImage and
    // not deleted.
    for (int i = 0; const wchar_t* key = images.GetKeyAt(i); ++i)
        CRenderer::FreeImage(static_cast<LoadedImage*>(images.Find(key, false)));
    images.RemoveAll();
}

void WindowResources::FreeDefaultAttributes() {
    DeleteValues<CWideString>(defaultAttributes);
}

void WindowResources::FreeMultiLanguageStrings() {
    DeleteValues<CWideString>(multiLanguageStrings);
}

WindowResources& CWindowManagerUI::Shared() {
    // A function-local static, built on the first call and shared by every manager in the process.
    static WindowResources shared;
    return shared;
}

WindowResources& CWindowManagerUI::TableFor(bool shared) {
    // While m_forceShared is set, every write through TableFor goes to the shared table, whatever
    // the caller asked for.
    return shared || m_forceShared ? Shared() : m_resources;
}

// ---- process-wide settings ------------------------------------------------------------------------------------------

void CWindowManagerUI::SetInstance(HINSTANCE instance) {
    g_instance = instance;
}

HINSTANCE CWindowManagerUI::GetInstance() {
    return g_instance;
}

HINSTANCE CWindowManagerUI::GetResourceModule() {
    return g_instance;
}

CWideString& CWindowManagerUI::GetSkinPath() {
    static CWideString path;
    return path;
}

CWideString& CWindowManagerUI::GetSkinArchiveName() {
    static CWideString name;
    return name;
}

ZipArchiveHandle* CWindowManagerUI::GetSkinArchiveHandle() {
    return g_skinArchive;
}

const char* CWindowManagerUI::GetSkinArchivePassword() {
    // Null, not an empty string, when no password is set.
    return g_skinPassword[0] != '\0' ? g_skinPassword : nullptr;
}

void CWindowManagerUI::SetSkinArchiveFromMemory(const void* data, unsigned size, const char* password) {
    // A null password counts as empty; a 70-byte password keeps its first 64 bytes.
    size_t length = password != nullptr ? std::strlen(password) : 0;
    if (length > kMaxPasswordLength)
        length = kMaxPasswordLength;
    std::memcpy(g_skinPassword, password != nullptr ? password : "", length);
    g_skinPassword[length] = '\0';
    // The archive set first stays in use; a later call only replaces the password.
    if (GetSkinArchiveName() == kMemoryArchiveName)
        return;
    // An archive opened before under another name is closed before the memory one replaces it.
    if (g_skinArchive != nullptr) {
        CloseZipArchive(g_skinArchive);
        g_skinArchive = nullptr;
    }
    GetSkinArchiveName() = kMemoryArchiveName;
    // Kept open for the life of the process; the caller's block must live as long.
    g_skinArchive = OpenZipArchiveMemory(data, size, GetSkinArchivePassword());
}

// Always reports no colour adjustment, fills in fixed values of 180, 100 and 100, and returns
// false.
bool CWindowManagerUI::GetHsl(short& hue, short& saturation, short& lightness) {
    hue = 180;
    saturation = 100;
    lightness = 100;
    return false;
}

CPtrArray* CWindowManagerUI::GetControlFactories() {
    static CPtrArray factories;
    return &factories;
}

// ---- fonts ----------------------------------------------------------------------------------------------------------

void CWindowManagerUI::InitSharedDefaults() {
    // Runs once in effect: a non-empty face means the shared default is set already; if font
    // creation fails, the face stays empty and the next call tries again.
    WindowResources& shared = Shared();
    if (!shared.defaultFont.face.IsEmpty())
        return;
    LOGFONTW logFont = {};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(logFont), &logFont);
    logFont.lfCharSet = DEFAULT_CHARSET;
    const HFONT font = ::CreateFontIndirectW(&logFont);
    if (font != nullptr)
        SetFontEntry(shared.defaultFont, font, CWideString(logFont.lfFaceName), -logFont.lfHeight,
                     logFont.lfWeight >= FW_BOLD, logFont.lfUnderline == 1, logFont.lfItalic == 1,
                     logFont.lfStrikeOut == 1);
}

// Without a DC the entry stays unmeasured, and a later call with a DC measures it; the DC's
// previous font is put back afterwards, so its selection is unchanged.
void CWindowManagerUI::MeasureFont(FontEntry& entry) const {
    if (m_hDC == nullptr || entry.font == nullptr || entry.metrics.tmHeight != 0)
        return;
    const HGDIOBJ previous = ::SelectObject(m_hDC, entry.font);
    ::GetTextMetricsW(m_hDC, &entry.metrics);
    ::SelectObject(m_hDC, previous);
}

void CWindowManagerUI::SetDefaultFont(const CWideString& face, int size, bool bold, bool underline, bool italic,
                                      bool strikeout, bool shared) {
    // The font is built before the entry is touched, so a failure leaves the old default in place.
    const HFONT font = BuildFont(face, size, bold, underline, italic, strikeout);
    if (font == nullptr)
        return;
    // Chooses the table from shared alone, without TableFor, so m_forceShared does not apply here.
    FontEntry& entry = shared ? Shared().defaultFont : m_resources.defaultFont;
    SetFontEntry(entry, font, face, size, bold, underline, italic, strikeout);
    MeasureFont(entry);
}

HFONT CWindowManagerUI::AddFont(int id, const CWideString& face, int size, bool bold, bool underline, bool italic,
                                bool strikeout, bool shared) {
    const HFONT font = BuildFont(face, size, bold, underline, italic, strikeout);
    if (font == nullptr)
        return nullptr;
    auto* entry = new (std::nothrow) FontEntry;
    if (entry == nullptr) {
        ::DeleteObject(font);
        return nullptr;
    }
    SetFontEntry(*entry, font, face, size, bold, underline, italic, strikeout);
    MeasureFont(*entry);
    const CWideString key = DecimalKey(id);
    CStringPtrMap& fonts = TableFor(shared).fonts;
    // An id that is already taken is replaced, and the old entry's font is freed with it.
    if (auto* old = static_cast<FontEntry*>(fonts.Find(key.GetData()))) {
        delete old;
        fonts.Remove(key.GetData());
    }
    // Deleting the entry also frees the new font through FontEntry's destructor.
    if (!fonts.Insert(key.GetData(), entry)) {
        delete entry;
        return nullptr;
    }
    // The handle stays owned by the table entry and lives until that entry is replaced or freed.
    return font;
}

FontEntry* CWindowManagerUI::GetDefaultFontEntry() {
    // This manager's default is used once its face is set, otherwise the shared one; the result is
    // never null.
    FontEntry& entry = m_resources.defaultFont.face.IsEmpty() ? Shared().defaultFont : m_resources.defaultFont;
    MeasureFont(entry);
    return &entry;
}

HFONT CWindowManagerUI::GetFont(int id) {
    // Negative ids skip the lookup; unknown ids also fall back to the default font.
    if (id >= 0) {
        const CWideString key = DecimalKey(id);
        auto* entry = static_cast<FontEntry*>(m_resources.fonts.Find(key.GetData()));
        if (entry == nullptr)
            entry = static_cast<FontEntry*>(Shared().fonts.Find(key.GetData()));
        if (entry != nullptr)
            return entry->font;
    }
    return GetDefaultFontEntry()->font;
}

FontEntry* CWindowManagerUI::GetFontEntry(int id) {
    // Unlike GetFont, a negative id is looked up too, under a key such as "-1".
    const CWideString key = DecimalKey(id);
    auto* entry = static_cast<FontEntry*>(m_resources.fonts.Find(key.GetData()));
    if (entry == nullptr)
        entry = static_cast<FontEntry*>(Shared().fonts.Find(key.GetData()));
    if (entry == nullptr)
        return GetDefaultFontEntry();
    MeasureFont(*entry);
    return entry;
}

FontEntry* CWindowManagerUI::GetFontEntryByHandle(HFONT font) {
    // A linear scan of this manager's fonts, then the shared ones; the default entries are not
    // scanned, so their handles, like any unknown one, end at GetDefaultFontEntry.
    CStringPtrMap* tables[] = {&m_resources.fonts, &Shared().fonts};
    for (CStringPtrMap* fonts : tables) {
        for (int i = 0; const wchar_t* key = fonts->GetKeyAt(i); ++i) {
            auto* entry = static_cast<FontEntry*>(fonts->Find(key, false));
            if (entry != nullptr && entry->font == font) {
                MeasureFont(*entry);
                return entry;
            }
        }
    }
    return GetDefaultFontEntry();
}

HFONT CWindowManagerUI::FindFont(const CWideString& face, int size, bool bold, bool underline, bool italic,
                                 bool strikeout) const {
    // The first entry that matches wins, this manager's before the shared ones; default fonts are
    // not searched, and the entry found is not measured.
    const CStringPtrMap* tables[] = {&m_resources.fonts, &Shared().fonts};
    for (const CStringPtrMap* fonts : tables) {
        for (int i = 0; const wchar_t* key = fonts->GetKeyAt(i); ++i) {
            auto* entry = static_cast<FontEntry*>(fonts->Find(key, false));
            if (entry != nullptr && SameFont(*entry, face, size, bold, underline, italic, strikeout))
                return entry->font;
        }
    }
    return nullptr;
}

// Uses shared directly, ignoring m_forceShared; the default font entries are left as they are.
void CWindowManagerUI::RemoveAllFonts(bool shared) {
    (shared ? Shared() : m_resources).FreeFonts();
}

// ---- images ---------------------------------------------------------------------------------------------------------

LoadedImage* CWindowManagerUI::GetImage(const wchar_t* name) const {
    if (name == nullptr)
        return nullptr;
    // Names are looked up in this manager's table first, so a local image hides a shared one of
    // the same name.
    auto* image = static_cast<LoadedImage*>(m_resources.images.Find(name));
    if (image == nullptr)
        image = static_cast<LoadedImage*>(Shared().images.Find(name));
    return image;
}

LoadedImage* CWindowManagerUI::GetImageEx(const wchar_t* name, const wchar_t* type, DWORD mask, bool useHsl) {
    LoadedImage* image = GetImage(name);
    // On a miss, the image is loaded into this manager's table (the shared one while m_forceShared
    // is set).
    if (image == nullptr)
        image = AddImage(name, type, mask, useHsl, false);
    return image;
}

LoadedImage* CWindowManagerUI::AddImage(const wchar_t* name, const wchar_t* type, DWORD mask, bool useHsl,
                                        bool shared) {
    if (name == nullptr || name[0] == L'\0')
        return nullptr;
    // A name of digits with a type is a numbered resource; a colour is always text, even when its hexadecimal
    // digits begin with a decimal one.
    const bool numbered = type != nullptr && std::iswdigit(name[0]) && std::wcscmp(type, kColorImageType) != 0;
    // Example: name L"101" with type L"PNG" loads resource 101; _wtoi reads the leading digits
    // only, and the WORD cast keeps the low 16 bits.
    LoadedImage* image = numbered ? CRenderer::LoadImage(ResourceRef(static_cast<WORD>(_wtoi(name))), type, mask)
                                  : CRenderer::LoadImage(ResourceRef(name), type, mask);
    if (image == nullptr)
        return nullptr;
    image->usesHsl = useHsl;
    if (type != nullptr)
        image->resourceType = type;
    image->mask = mask;
    if (useHsl) {
        // Four bytes per pixel. If the allocation fails, unadjustedPixels stays null and the image
        // is still added.
        const size_t bytes = static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * 4;
        image->unadjustedPixels = new (std::nothrow) BYTE[bytes];
        if (image->unadjustedPixels != nullptr)
            std::memcpy(image->unadjustedPixels, image->pixels, bytes);
    }
    CStringPtrMap& images = TableFor(shared).images;
    // An old image of the same name is freed only after the new one has loaded, so a failed load
    // leaves it in place.
    if (auto* old = static_cast<LoadedImage*>(images.Find(name))) {
        CRenderer::FreeImage(old);
        images.Remove(name);
    }
    if (!images.Insert(name, image)) {
        CRenderer::FreeImage(image);
        return nullptr;
    }
    return image;
}

void CWindowManagerUI::RemoveAllImages(bool shared) {
    (shared ? Shared() : m_resources).FreeImages();
}

// ---- default attributes and colours ---------------------------------------------------------------------------------

void CWindowManagerUI::AddDefaultAttributes(const wchar_t* typeName, const wchar_t* list, bool shared) {
    if (typeName == nullptr)
        return;
    // A later list for the same type name replaces the earlier one.
    SetStringValue(TableFor(shared).defaultAttributes, typeName, list);
}

const wchar_t* CWindowManagerUI::GetDefaultAttributes(const wchar_t* typeName) const {
    if (typeName == nullptr)
        return nullptr;
    auto* list = static_cast<CWideString*>(m_resources.defaultAttributes.Find(typeName));
    if (list == nullptr)
        list = static_cast<CWideString*>(Shared().defaultAttributes.Find(typeName));
    // The pointer stays valid until that type's list is replaced or its table is freed.
    return list != nullptr ? list->GetData() : nullptr;
}

void CWindowManagerUI::RemoveAllDefaultAttributes(bool shared) {
    (shared ? Shared() : m_resources).FreeDefaultAttributes();
}

namespace {

// A shared colour also changes this manager's copy while that copy still followed the shared one.
void SetColor(DWORD WindowResources::*field, WindowResources& own, WindowResources& shared, DWORD color,
              bool toShared) {
    if (!toShared) {
        own.*field = color;
        return;
    }
    const DWORD previous = shared.*field;
    shared.*field = color;
    // Values are compared, so a copy that was set to the same value on its own also follows.
    // Example: both copies are 0xFF000000; setting the shared one to 0xFF333333 changes both,
    // while an own copy of 0xFF0000FF keeps its value.
    if (own.*field == previous)
        own.*field = color;
}

} // namespace

void CWindowManagerUI::SetDefaultDisabledColor(DWORD color, bool shared) {
    // Each colour setter passes Shared() directly, so m_forceShared plays no part here.
    SetColor(&WindowResources::disabledColor, m_resources, Shared(), color, shared);
}

void CWindowManagerUI::SetDefaultFontColor(DWORD color, bool shared) {
    SetColor(&WindowResources::fontColor, m_resources, Shared(), color, shared);
}

void CWindowManagerUI::SetDefaultLinkFontColor(DWORD color, bool shared) {
    SetColor(&WindowResources::linkFontColor, m_resources, Shared(), color, shared);
}

void CWindowManagerUI::SetDefaultLinkHoverFontColor(DWORD color, bool shared) {
    SetColor(&WindowResources::linkHoverFontColor, m_resources, Shared(), color, shared);
}

void CWindowManagerUI::SetDefaultSelectedBkColor(DWORD color, bool shared) {
    SetColor(&WindowResources::selectedBkColor, m_resources, Shared(), color, shared);
}

// ---- language strings -----------------------------------------------------------------------------------------------

void CWindowManagerUI::AddMultiLanguageString(int id, const wchar_t* text) {
    // Language strings live only in the shared table; adding an id again replaces its text.
    SetStringValue(Shared().multiLanguageStrings, DecimalKey(id).GetData(), text);
}

const wchar_t* CWindowManagerUI::GetMultiLanguageString(int id) {
    auto* text = static_cast<CWideString*>(Shared().multiLanguageStrings.Find(DecimalKey(id).GetData()));
    return text != nullptr ? text->GetData() : nullptr;
}

void CWindowManagerUI::ReplaceLanguageTokens(CWideString& text) {
    // Text without any '%' cannot hold a token and is left untouched.
    if (text.Find(L'%') < 0)
        return;
    // One slot per level of depth that ExpandTokens allows.
    int active[kMaxTokenDepth] = {};
    CWideString expanded;
    ExpandTokens(text.GetData(), expanded, active, 0);
    text = expanded;
}

// ---- window attributes ----------------------------------------------------------------------------------------------

void CWindowManagerUI::SetWindowAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr)
        return;
    // is compares without regard to case; isExactly needs the exact case.
    const auto is = [name](const wchar_t* key) { return _wcsicmp(name, key) == 0; };
    const auto isExactly = [name](const wchar_t* key) { return std::wcscmp(name, key) == 0; };
    if (is(L"size")) {
        const SIZE size = ParseSize(value);
        SetInitSize(size.cx, size.cy);
    } else if (is(L"shadowsize")) {
        SetShadowSize(_wtoi(value));
    } else if (is(L"shadowcolor")) {
        SetShadowColor(ParseColor(value));
    } else if (is(L"shadowfocusscales")) {
        SetShadowFocusScales(static_cast<float>(std::wcstod(value, nullptr)));
    } else if (is(L"sizebox")) {
        SetSizeBox(ParseRect(value));
    } else if (is(L"caption")) {
        SetCaptionRect(ParseRect(value));
    } else if (is(L"roundcorner")) {
        const SIZE size = ParseSize(value);
        SetRoundCorner(size.cx, size.cy);
    } else if (is(L"mininfo")) {
        const SIZE size = ParseSize(value);
        SetMinInfo(size.cx, size.cy);
    } else if (is(L"maxinfo")) {
        const SIZE size = ParseSize(value);
        SetMaxInfo(size.cx, size.cy);
    } else if (is(L"showdirty")) {
        SetShowDirty(_wcsicmp(value, L"true") == 0);
    } else if (isExactly(L"noactivate")) {
        SetNoActivate(_wcsicmp(value, L"true") == 0);
    } else if (is(L"opacity")) {
        // The value is cut to a byte: 300 becomes 44.
        SetOpacity(static_cast<BYTE>(_wtoi(value)));
    } else if (isExactly(L"layeredopacity")) {
        SetLayeredOpacity(static_cast<BYTE>(_wtoi(value)));
    } else if (isExactly(L"layeredimage")) {
        SetLayeredImage(CWideString(value));
    } else if (is(L"nolayeredpadding")) {
        SetOpaqueInset(ParseRect(value));
    } else if (is(L"disabledfontcolor")) {
        SetDefaultDisabledColor(ParseColor(value));
    } else if (is(L"defaultfontcolor")) {
        SetDefaultFontColor(ParseColor(value));
    } else if (is(L"linkfontcolor")) {
        SetDefaultLinkFontColor(ParseColor(value));
    } else if (is(L"linkhoverfontcolor")) {
        SetDefaultLinkHoverFontColor(ParseColor(value));
    } else if (is(L"selectedcolor")) {
        SetDefaultSelectedBkColor(ParseColor(value));
    } else {
        // Any name not listed above, including a listed one in the wrong case where an exact match
        // is needed, is kept as a custom attribute.
        AddWindowCustomAttribute(name, value);
    }
}

void CWindowManagerUI::AddWindowCustomAttribute(const wchar_t* name, const wchar_t* value) {
    // Empty names and empty values are ignored.
    if (name == nullptr || name[0] == L'\0' || value == nullptr || value[0] == L'\0')
        return;
    // The first value stored for a name wins; later ones are dropped.
    if (m_customAttributes.Find(name) != nullptr)
        return;
    auto* copy = new (std::nothrow) CWideString(value);
    if (copy != nullptr && !m_customAttributes.Insert(name, copy))
        delete copy;
}

void CWindowManagerUI::RemoveAllWindowCustomAttributes() {
    DeleteValues<CWideString>(m_customAttributes);
    m_customAttributes.Resize(83);
}

// ---- option groups --------------------------------------------------------------------------------------------------

bool CWindowManagerUI::AddOptionGroup(const wchar_t* group, CControlUI* option) {
    if (group == nullptr || option == nullptr)
        return false;
    if (auto* members = static_cast<CPtrArray*>(m_optionGroups.Find(group))) {
        // Adding an option twice to the same group returns false and leaves the group unchanged.
        if (members->Find(option) >= 0)
            return false;
        return members->Add(option);
    }
    auto* members = new (std::nothrow) CPtrArray(6);
    // On any failure the new array is freed, and the group is not created.
    if (members == nullptr || !members->Add(option) || !m_optionGroups.Insert(group, members)) {
        delete members;
        return false;
    }
    return true;
}

CPtrArray* CWindowManagerUI::GetOptionGroup(const wchar_t* group) const {
    if (group == nullptr)
        return nullptr;
    return static_cast<CPtrArray*>(m_optionGroups.Find(group));
}

void CWindowManagerUI::RemoveOptionGroup(const wchar_t* group, CControlUI* option) {
    auto* members = GetOptionGroup(group);
    if (members == nullptr)
        return;
    members->Remove(members->Find(option));
    // A group with no members left is deleted, so a CPtrArray pointer taken earlier from
    // GetOptionGroup is no longer valid.
    if (members->IsEmpty()) {
        delete members;
        m_optionGroups.Remove(group);
    }
}

void CWindowManagerUI::RemoveAllOptionGroups() {
    // Only the group arrays are deleted; the controls in them are untouched.
    DeleteValues<CPtrArray>(m_optionGroups);
}

} // namespace SkinUI
