// The markup reader and CRenderer::DrawHtmlText, which lays the markup out line by line: each line is measured
// first (width, height, link rectangles) and then drawn with the state it started with.
#include "uilib/core/HtmlText.h"

#include "uilib/core/ImageDescription.h"
#include "uilib/core/RenderPrimitives.h"
#include "uilib/core/UIRender.h"
#include "uilib/core/WindowManager.h"

#include <algorithm>
#include <cwchar>
#include <vector>

namespace SkinUI {

namespace {

// Angle brackets and braces are interchangeable as tag delimiters.
bool IsOpening(wchar_t ch) {
    return ch == L'<' || ch == L'{';
}

bool IsClosing(wchar_t ch) {
    return ch == L'>' || ch == L'}';
}

// A tag name is a single lower-case ASCII letter; an upper-case letter never starts a tag.
bool IsTagLetter(wchar_t ch) {
    return ch >= L'a' && ch <= L'z';
}

// Used by TextRun: any character that is not a letter, digits and punctuation included, marks a
// possible word break.
bool IsAsciiLetter(wchar_t ch) {
    return (ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z');
}

// The position of the closing bracket at or after position, or the end of the text.
int FindClosing(const wchar_t* text, int position) {
    while (text[position] != L'\0' && !IsClosing(text[position]))
        ++position;
    return position;
}

// An end tag of r: the one thing raw text ends at.
bool IsRawEnd(const wchar_t* text, int position) {
    // Any end tag whose letter is r ends raw text, whatever follows the letter.
    return IsOpening(text[position]) && text[position + 1] == L'/' && text[position + 2] == L'r';
}

// afterLetter is the index just past the tag letter; for "<c #ff0000>" at 0 the letter is c,
// afterLetter is 2 and the closing bracket is at 10, so length is 11, and one blank is skipped so
// the parameters start at 3 with length 7.
HtmlToken TagToken(HtmlTokenKind kind, const wchar_t* text, int position, int afterLetter) {
    HtmlToken token;
    token.kind = kind;
    token.start = position;
    token.letter = text[afterLetter - 1];
    const int closing = FindClosing(text, afterLetter);
    // An unclosed tag runs to the end of the text, and the terminator is not counted in its
    // length.
    token.length = closing - position + (text[closing] != L'\0' ? 1 : 0);
    int params = afterLetter;
    while (params < closing && text[params] == L' ')
        ++params;
    token.paramStart = params;
    token.paramLength = closing - params;
    return token;
}

HtmlToken TextToken(const wchar_t* text, int position, bool raw) {
    // A run always takes its first character, so an opening bracket that does not start a tag
    // becomes text and reading still moves forward.
    int end = position + 1;
    if (raw) {
        // Raw text ends only at a line feed, the end of the text or an end tag of r, so brackets
        // inside it are drawn literally.
        while (text[end] != L'\0' && text[end] != L'\n' && !IsRawEnd(text, end))
            ++end;
    } else {
        while (text[end] != L'\0' && text[end] != L'\n' && !IsOpening(text[end]))
            ++end;
    }
    HtmlToken token;
    token.kind = HtmlTokenKind::Text;
    token.start = position;
    token.length = end - position;
    return token;
}

const wchar_t* SkipSpaces(const wchar_t* text) {
    while (*text == L' ')
        ++text;
    return text;
}

// The frame count and index that may follow an image tag's name or description.
void ParseFrames(const wchar_t* cursor, HtmlImageChoice& choice) {
    // For example " 4 2" gives 4 frames and frame 2; a missing or non-positive count gives one
    // frame, and an index outside 0 to frames-1 gives frame 0.
    wchar_t* end = nullptr;
    const long frames = std::wcstol(cursor, &end, 10);
    const long frame = end != cursor ? std::wcstol(end, nullptr, 10) : 0;
    choice.frames = frames >= 1 ? static_cast<int>(frames) : 1;
    choice.frame = frame >= 0 && frame < choice.frames ? static_cast<int>(frame) : 0;
}

// Ids of the fonts the markup registers with a window manager; process-wide, never reused.
int g_nextMarkupFontId = 30000;

// The values ParseHtmlVerticalAlign returns; bottom alignment applies while no v tag is open.
constexpr int kAlignTop = 0;
constexpr int kAlignCenter = 4;
constexpr int kAlignBottom = 8;

// The markup state that tags change.
struct MarkupState {
    // The stacks' back entries are in effect; an empty stack falls back to the base font, the
    // given colour, zero spacing or bottom alignment.
    std::vector<FontEntry*> fonts;
    std::vector<DWORD> colors;
    std::vector<int> spacings;
    std::vector<int> aligns;
    bool raw = false;
    bool selected = false;
};

// Everything a line starts from, so that it can be processed twice.
struct LineStart {
    // The whole state is copied, so the draw pass replays the line with the same stacks, position
    // and link progress as its measure pass.
    MarkupState state;
    int position = 0;
    int linkIndex = 0;
    bool linkOpen = false;
};

// Unless only measuring, each line is processed twice: a measure pass finds its width, height and
// link rectangles without drawing, then EndLine restores the line-start snapshot and a draw pass
// repeats the line with its alignment offset and measured height known. With DT_CALCRECT every
// line is measured once and nothing is drawn.
class HtmlPainter {
public:
    HtmlPainter(HDC dc, CWindowManagerUI* manager, RECT& rect, const wchar_t* text, DWORD color, RECT* links,
                CWideString* linkTexts, int linkCapacity, int font, UINT style)
        : m_dc(dc), m_manager(manager), m_rect(rect), m_text(text), m_color(color), m_links(links),
          m_linkTexts(linkTexts), m_capacity(links != nullptr ? linkCapacity : 0), m_style(style),
          m_measureOnly((style & DT_CALCRECT) != 0), m_singleLine((style & DT_SINGLELINE) != 0) {
        // Language tokens are replaced in this copy before its length is taken.
        CWindowManagerUI::ReplaceLanguageTokens(m_text);
        m_length = m_text.GetLength();
        m_baseFont = manager->GetFontEntry(font);
        m_state.fonts.reserve(10);
        m_state.colors.reserve(10);
        m_state.spacings.reserve(10);
        m_state.aligns.reserve(10);
    }

    // Lays out (and unless measuring, draws) the text; the number of links found.
    int Run(const RECT* previousLinks, int previousCount) {
        // The font selected on entry is restored at the end.
        const HGDIOBJ previousFont = ::SelectObject(m_dc, m_baseFont->font);
        ::SetBkMode(m_dc, TRANSPARENT);
        ::SetTextColor(m_dc, ToColorRef(VisibleColor(m_color)));
        ::SetBkColor(m_dc, ToColorRef(m_manager->GetDefaultSelectedBkColor()));
        // Also loads the metrics that the first line's height is computed from.
        SelectCurrentFont();
        // The hover link is found from the rectangles of the earlier call, and is matched later by
        // link text.
        FindHoverLink(previousLinks, previousCount);

        m_x = m_rect.left;
        m_maxX = m_rect.left;
        m_lineTop = m_rect.top;
        m_lineHeight = FontHeight() + Spacing();
        m_lastLineBottom = m_lineTop + m_lineHeight;
        m_imageBottom = m_rect.top;
        m_linkStartX = m_x;
        m_linkStartTop = m_lineTop;
        Snapshot();

        while (true) {
            // Each iteration reads one token unless a break is pending or the line is at its end;
            // a line ends on a pending break, a line feed, the end of the text, or once x reaches
            // the right edge.
            if (!m_breakPending && !AtLineEnd()) {
                Step();
                m_maxX = std::max(m_maxX, m_x);
                m_lineWidth = m_x - m_rect.left;
            }
            if (m_breakPending || AtLineEnd() || m_x >= m_rect.right) {
                if (!EndLine())
                    break;
            }
        }

        if (m_measureOnly) {
            m_rect.bottom = std::max(m_lastLineBottom, m_imageBottom);
            // The measured width never exceeds the width given.
            m_rect.right = std::min<LONG>(m_rect.right, m_maxX);
        }
        if (previousFont != nullptr && previousFont != HGDI_ERROR)
            ::SelectObject(m_dc, previousFont);
        // m_linkIndex can run past capacity, so the count returned is capped.
        return std::min(m_linkIndex, m_capacity);
    }

private:
    // True in measure-only mode and during the first pass of each line.
    bool Measuring() const { return m_measureOnly || !m_drawPass; }
    bool AtLineEnd() const { return m_position >= m_length || m_text.GetAt(m_position) == L'\n'; }
    const wchar_t* Text() const { return m_text.GetData(); }

    FontEntry* CurrentFont() const { return m_state.fonts.empty() ? m_baseFont : m_state.fonts.back(); }
    DWORD CurrentColor() const { return VisibleColor(m_state.colors.empty() ? m_color : m_state.colors.back()); }
    int Spacing() const { return m_state.spacings.empty() ? 0 : m_state.spacings.back(); }
    int Align() const { return m_state.aligns.empty() ? kAlignBottom : m_state.aligns.back(); }
    int FontHeight() const { return m_metrics.tmHeight + m_metrics.tmExternalLeading; }

    void SelectCurrentFont() {
        ::SelectObject(m_dc, CurrentFont()->font);
        ::GetTextMetricsW(m_dc, &m_metrics);
    }

    // Only ever raises the line height, so a smaller font opened later does not shrink the line.
    void RaiseLineHeight() { m_lineHeight = std::max(m_lineHeight, FontHeight() + Spacing()); }

    void FindHoverLink(const RECT* links, int count) {
        if (links == nullptr)
            return;
        const POINT mouse = m_manager->GetMousePos();
        for (int i = 0; i < count; ++i) {
            // The first rectangle containing the mouse wins.
            if (::PtInRect(&links[i], mouse)) {
                m_hoverFound = true;
                if (m_linkTexts != nullptr)
                    m_hoverText = m_linkTexts[i];
                return;
            }
        }
    }

    // ---- fonts and colours ----

    FontEntry* FindOrAddFont(const CWideString& face, int size, bool bold, bool underline, bool italic,
                             bool strikeout) {
        // An existing matching font is reused; a new one takes the next process-wide id, which
        // advances only when adding succeeds.
        HFONT font = m_manager->FindFont(face, size, bold, underline, italic, strikeout);
        if (font == nullptr) {
            font = m_manager->AddFont(g_nextMarkupFontId, face, size, bold, underline, italic, strikeout, false);
            if (font == nullptr)
                return nullptr;
            ++g_nextMarkupFontId;
        }
        return m_manager->GetFontEntryByHandle(font);
    }

    // A variant of the current font with one more style, or NULL when the style is on already.
    FontEntry* Variant(bool bold, bool underline, bool italic) {
        const FontEntry* current = CurrentFont();
        // When the style is already on, NULL is returned and PushFont pushes nothing.
        if ((bold && current->bold) || (underline && current->underline) || (italic && current->italic))
            return nullptr;
        return FindOrAddFont(current->face, current->size, current->bold || bold, current->underline || underline,
                             current->italic || italic, current->strikeout);
    }

    void PushFont(FontEntry* font) {
        if (font == nullptr)
            return;
        m_state.fonts.push_back(font);
        SelectCurrentFont();
        RaiseLineHeight();
    }

    void PopFont() {
        // The leaving font is taken before the pop; popping an empty stack leaves the base font in
        // effect.
        const FontEntry* leaving = CurrentFont();
        if (!m_state.fonts.empty())
            m_state.fonts.pop_back();
        if (leaving->italic && !CurrentFont()->italic) {
            // The slant of the last italic character reaches into the blank's trailing space.
            ABC blank = {};
            if (::GetCharABCWidthsW(m_dc, L' ', L' ', &blank))
                m_x += static_cast<int>(blank.abcC) / 2;
        }
        SelectCurrentFont();
        RaiseLineHeight();
    }

    void PushColor(DWORD color) {
        m_state.colors.push_back(color);
        ::SetTextColor(m_dc, ToColorRef(CurrentColor()));
    }

    void PopColor() {
        if (!m_state.colors.empty())
            m_state.colors.pop_back();
        ::SetTextColor(m_dc, ToColorRef(CurrentColor()));
    }

    void ToggleSelection() {
        // In opaque mode text cells are filled with the background colour set in Run.
        m_state.selected = !m_state.selected;
        ::SetBkMode(m_dc, m_state.selected ? OPAQUE : TRANSPARENT);
    }

    // ---- tokens ----

    void Step() {
        // Text runs advance the position inside TextRun by the characters that fit; a start tag
        // that asks to be read again leaves it unchanged.
        const HtmlToken token = ReadHtmlToken(Text(), m_position, m_state.raw);
        switch (token.kind) {
        case HtmlTokenKind::LineFeed:
            m_breakPending = true;
            return;
        case HtmlTokenKind::Blank:
            Glyph(L' ');
            m_position += token.length;
            return;
        case HtmlTokenKind::Escape:
            Glyph(token.letter);
            m_position += token.length;
            return;
        case HtmlTokenKind::Text:
            TextRun(token);
            return;
        case HtmlTokenKind::StartTag:
            if (StartTag(token))
                m_position += token.length;
            return;
        case HtmlTokenKind::EndTag:
            EndTag(token);
            m_position += token.length;
            return;
        }
    }

    // Depends on the measured line height, so it places text correctly only in the draw pass; for
    // example a measured height of 24 with a font of 16 gives top plus 4 when centred and top plus
    // 8 at the bottom.
    int TextTop() const {
        switch (Align()) {
        case kAlignTop:
            return m_lineTop;
        case kAlignCenter:
            return m_lineTop + (m_measuredHeight - FontHeight()) / 2;
        default:
            return m_lineTop + m_measuredHeight - FontHeight();
        }
    }

    void Glyph(wchar_t ch) {
        SIZE size = {};
        ::GetTextExtentPoint32W(m_dc, &ch, 1, &size);
        if (!Measuring())
            ::TextOutW(m_dc, m_x + m_lineOffset, TextTop(), &ch, 1);
        m_x += size.cx;
    }

    // For example with tmMaxCharWidth 10, x 0 and right 100, the run is first measured exactly
    // when it reaches 10 characters.
    void TextRun(const HtmlToken& token) {
        const wchar_t* run = Text() + token.start;
        const int right = m_rect.right;
        int count = 0;
        int lastBreak = 0;
        bool overflow = false;
        // The width is estimated from the widest character and measured only near the right edge.
        while (count < token.length) {
            ++count;
            // lastBreak is the count just past a non-letter, so breaking there keeps that
            // character on the current line.
            if (!IsAsciiLetter(run[count - 1]))
                lastBreak = count;
            if (m_x + count * m_metrics.tmMaxCharWidth >= right) {
                SIZE size = {};
                ::GetTextExtentPoint32W(m_dc, run, count, &size);
                if (m_x + size.cx > right) {
                    overflow = true;
                    break;
                }
            }
        }
        bool ellipsis = false;
        if (overflow) {
            // The character that overflowed is dropped, but at least one stays so that a line
            // always progresses.
            if (count > 1)
                --count;
            // A word break is used only when the last non-letter lies inside the part that fits.
            if ((m_style & DT_WORDBREAK) != 0 && lastBreak > 0 && lastBreak < count)
                count = lastBreak;
            if ((m_style & DT_END_ELLIPSIS) != 0) {
                // Two more characters make room for the ellipsis; for example 12 fitting
                // characters become 10 followed by "...".
                count = std::max(0, count - 2);
                ellipsis = true;
            }
            m_breakPending = true;
        }
        SIZE size = {};
        if (count > 0)
            ::GetTextExtentPoint32W(m_dc, run, count, &size);
        if (!Measuring()) {
            if (count > 0)
                ::TextOutW(m_dc, m_x + m_lineOffset, TextTop(), run, count);
            if (ellipsis)
                ::TextOutW(m_dc, m_x + m_lineOffset + size.cx, TextTop(), L"...", 3);
        }
        // After an ellipsis x is set to the right edge so the line ends.
        m_x = ellipsis ? right : m_x + size.cx;
        // Characters that were cut off stay unread and begin the next line.
        m_position += count;
    }

    CWideString Params(const HtmlToken& token) const {
        return CWideString(Text() + token.paramStart, token.paramLength);
    }

    // Applies a start tag; false when it is to be read again on the next line.
    bool StartTag(const HtmlToken& token) {
        const CWideString params = Params(token);
        switch (token.letter) {
        case L'a':
            OpenLink(params);
            break;
        case L'b':
            PushFont(Variant(true, false, false));
            break;
        case L'c': {
            // An optional '#' is skipped and the rest is read as hexadecimal; for example
            // "#ff0000" gives 0xFF0000.
            const wchar_t* digits = params.GetData();
            if (*digits == L'#')
                ++digits;
            PushColor(static_cast<DWORD>(std::wcstoul(digits, nullptr, 16)));
            break;
        }
        case L'f':
            PushFont(FontOfTag(params));
            break;
        case L'i': {
            const HtmlImageChoice choice = ParseHtmlImageTag(params);
            // An i tag without an image name switches to italics.
            if (choice.name.IsEmpty())
                PushFont(Variant(false, false, true));
            else
                return InlineImage(choice);
            break;
        }
        case L'n':
            m_breakPending = true;
            break;
        case L'p':
            // A paragraph starts on a line of its own: mid-line, the line ends first and the tag is read again at
            // the start of the next one, whose height then takes the spacing.
            if (m_x != m_rect.left) {
                m_breakPending = true;
                return false;
            }
            // The spacing is decimal and stays on the stack until the matching end tag.
            m_state.spacings.push_back(static_cast<int>(std::wcstol(params.GetData(), nullptr, 10)));
            RaiseLineHeight();
            break;
        case L'r':
            m_state.raw = true;
            break;
        case L's':
            ToggleSelection();
            break;
        case L'u':
            PushFont(Variant(false, true, false));
            break;
        case L'v':
            m_state.aligns.push_back(ParseHtmlVerticalAlign(params));
            break;
        case L'x':
            // x moves the pen right by the given number of pixels without drawing.
            m_x += static_cast<int>(std::wcstol(params.GetData(), nullptr, 10));
            break;
        case L'y':
            // y sets the line height outright and can lower it; later fonts or images can still
            // raise it.
            m_lineHeight = static_cast<int>(std::wcstol(params.GetData(), nullptr, 10));
            break;
        default:
            break;
        }
        return true;
    }

    // Every end tag of b, f, i or u pops one font, whichever tag pushed it.
    void EndTag(const HtmlToken& token) {
        switch (token.letter) {
        case L'a':
            CloseLink();
            break;
        case L'b':
        case L'f':
        case L'i':
        case L'u':
            PopFont();
            break;
        case L'c':
            PopColor();
            break;
        case L'p':
            if (!m_state.spacings.empty())
                m_state.spacings.pop_back();
            // Closing a paragraph mid-line ends that line.
            if (m_x != m_rect.left)
                m_breakPending = true;
            break;
        case L'r':
            m_state.raw = false;
            break;
        case L's':
            ToggleSelection();
            break;
        case L'v':
            if (!m_state.aligns.empty())
                m_state.aligns.pop_back();
            break;
        default:
            break;
        }
    }

    // Parameters starting with a digit pick a registered font by id; otherwise a font with the
    // named face, size and styles is found or added.
    FontEntry* FontOfTag(const CWideString& params) {
        const HtmlFontChoice choice = ParseHtmlFontTag(params);
        if (choice.byId)
            return m_manager->GetFontEntry(choice.id);
        return FindOrAddFont(choice.face, choice.size, choice.bold, choice.underline, choice.italic, choice.strikeout);
    }

    bool InlineImage(const HtmlImageChoice& choice) {
        LoadedImage* image = choice.fromDescription
                                 ? m_manager->GetImageEx(choice.name.GetData(), choice.resourceType.GetData(), 0, false)
                                 : m_manager->GetImageEx(choice.name.GetData(), nullptr, 0, false);
        // A missing image consumes its tag and draws nothing.
        if (image == nullptr)
            return true;
        // Each frame is an equal slice of the width; for example a 120-pixel image with 4 frames
        // has 30-pixel frames, and frame 2 takes source columns 60 to 90.
        const int width = image->width / choice.frames;
        const int height = image->height;
        // An image that does not fit moves to the next line, unless the line is empty or
        // single-line; the tag is read again there.
        if (m_x + width > m_rect.right && m_x != m_rect.left && !m_singleLine) {
            m_breakPending = true;
            return false;
        }
        if (!Measuring()) {
            // Bottom alignment is the default; the measure pass has already raised the line height
            // to at least the image height.
            int top = m_lineTop + m_measuredHeight - height;
            if (height < m_measuredHeight && Align() == kAlignCenter)
                top = m_lineTop + (m_measuredHeight - height) / 2;
            else if (height < m_measuredHeight && Align() == kAlignTop)
                top = m_lineTop;
            const RECT dest = {m_x + m_lineOffset, top, m_x + m_lineOffset + width, top + height};
            const RECT source = {width * choice.frame, 0, width * (choice.frame + 1), height};
            CRenderer::DrawImage(m_dc, image->bitmap, dest, dest, source, RECT{0, 0, 0, 0}, image->hasAlpha);
        }
        m_lineHeight = std::max(m_lineHeight, height);
        m_x += width;
        // Keeps the image's bottom so that a measured rectangle reaches below an image taller than
        // its line.
        m_imageBottom = m_lineTop + height;
        return true;
    }

    // ---- links ----

    void OpenLink(const CWideString& linkText) {
        // Hover is decided by comparing link texts, because the rectangles of the earlier call may
        // no longer match.
        const bool hover = m_hoverFound && m_hoverText == linkText.GetData();
        PushColor(hover ? m_manager->GetDefaultLinkHoverFontColor() : m_manager->GetDefaultLinkFontColor());
        PushFont(Variant(false, true, false));
        m_linkOpen = true;
        m_linkStartX = m_x;
        m_linkStartTop = m_lineTop;
        // Link texts are recorded only while measuring; the draw pass finds them already set.
        if (Measuring() && m_linkIndex < m_capacity && m_linkTexts != nullptr)
            m_linkTexts[m_linkIndex] = linkText;
    }

    void CloseLink() {
        // The right edge is clamped to the layout rectangle; the bottom is provisional and is set
        // when the line ends.
        if (Measuring() && m_linkIndex < m_capacity)
            m_links[m_linkIndex] =
                RECT{m_linkStartX, m_linkStartTop, std::min<LONG>(m_x, m_rect.right), m_lineTop + FontHeight()};
        // The index advances in both passes, so the draw pass stays aligned with the measured
        // entries; Restore resets it between them.
        ++m_linkIndex;
        m_linkOpen = false;
        PopColor();
        PopFont();
    }

    // The measure pass closes a link that runs on at the line end and continues it as a new entry on the next
    // line (when there is room for one); every link of the line then reaches down to the line's bottom.
    void LinksAtMeasuredLineEnd() {
        const LONG bottom = m_lineTop + m_lineHeight;
        if (m_linkOpen && m_linkIndex < m_capacity) {
            m_links[m_linkIndex] = RECT{m_linkStartX, m_linkStartTop, std::min<LONG>(m_x, m_rect.right), bottom};
            ++m_linkIndex;
            // The continued entry inherits the link text of the part it continues.
            if (m_linkIndex < m_capacity && m_linkTexts != nullptr)
                m_linkTexts[m_linkIndex] = m_linkTexts[m_linkIndex - 1];
        }
        for (int i = m_lineFirstLink; i < std::min(m_linkIndex, m_capacity); ++i)
            m_links[i].bottom = bottom;
    }

    void LinksAtDrawnLineEnd() {
        // The draw pass mirrors the index advance of the measure pass, so the counts agree on the
        // next line.
        if (m_linkOpen && m_linkIndex < m_capacity)
            ++m_linkIndex;
    }

    // ---- lines ----

    void Restore(const LineStart& start) {
        // GDI state is selected again, since the measure pass may have changed the font, colour
        // and background mode.
        m_state = start.state;
        m_position = start.position;
        m_linkIndex = start.linkIndex;
        m_linkOpen = start.linkOpen;
        SelectCurrentFont();
        ::SetTextColor(m_dc, ToColorRef(CurrentColor()));
        ::SetBkMode(m_dc, m_state.selected ? OPAQUE : TRANSPARENT);
    }

    void Snapshot() {
        m_lineStart.state = m_state;
        m_lineStart.position = m_position;
        m_lineStart.linkIndex = m_linkIndex;
        m_lineStart.linkOpen = m_linkOpen;
    }

    void BeginLine() {
        m_x = m_rect.left;
        m_linkStartX = m_x;
        m_linkStartTop = m_lineTop;
        m_lineHeight = FontHeight() + Spacing();
        m_lineWidth = 0;
        m_breakPending = false;
    }

    // Ends the current pass of the line; false when processing ends.
    bool EndLine() {
        if (!m_measureOnly && !m_drawPass) {
            // Measured: draw the same line again from its start, shifted for its alignment.
            LinksAtMeasuredLineEnd();
            // Taken before Restore resets the link index.
            const int measuredLinks = std::min(m_linkIndex, m_capacity);
            m_measuredWidth = m_lineWidth;
            m_measuredHeight = m_lineHeight;
            Restore(m_lineStart);
            m_drawPass = true;
            m_lineOffset = 0;
            if (!m_singleLine) {
                // For example a width of 200 with a measured line of 150 gives an offset of 25
                // when centred and 50 when right-aligned.
                const int free = (m_rect.right - m_rect.left) - m_measuredWidth;
                if ((m_style & DT_CENTER) != 0)
                    m_lineOffset = free / 2;
                else if ((m_style & DT_RIGHT) != 0)
                    m_lineOffset = free;
            }
            // The link rectangles must lie where the line is drawn.
            for (int i = m_lineFirstLink; i < measuredLinks; ++i)
                ::OffsetRect(&m_links[i], m_lineOffset, 0);
            BeginLine();
            return true;
        }

        // Reached after the draw pass, or after the only pass when just measuring.
        if (m_measureOnly)
            LinksAtMeasuredLineEnd();
        else
            LinksAtDrawnLineEnd();
        m_lineFirstLink = std::min(m_linkIndex, m_capacity);
        // A line feed is consumed here and never by Step.
        const bool lineFeed = m_position < m_length && m_text.GetAt(m_position) == L'\n';
        if (lineFeed)
            ++m_position;
        m_lastLineBottom = m_lineTop + m_lineHeight;
        if (m_singleLine)
            return false;
        // A line that consumed nothing would come back unchanged for ever (a rectangle too narrow for even the
        // ellipsis of one character).
        if (!lineFeed && m_position == m_lineStart.position)
            return false;
        if (m_position >= m_length)
            return false;
        m_drawPass = false;
        m_lineOffset = 0;
        m_lineTop += m_lineHeight;
        // Drawing stops below the rectangle, while measuring continues so that the full height is
        // found.
        if (!m_measureOnly && m_lineTop > m_rect.bottom)
            return false;
        Snapshot();
        BeginLine();
        // A rectangle of zero or negative width stops after the first line.
        return m_rect.left < m_rect.right;
    }

    HDC m_dc;
    CWindowManagerUI* m_manager;
    // A reference: when measuring, the resulting size is written back into the caller's rectangle.
    RECT& m_rect;
    CWideString m_text;
    int m_length = 0;
    DWORD m_color;
    RECT* m_links;
    CWideString* m_linkTexts;
    int m_capacity;
    UINT m_style;
    bool m_measureOnly;
    bool m_singleLine;
    FontEntry* m_baseFont = nullptr;
    // Metrics of the font currently selected, refreshed by SelectCurrentFont.
    TEXTMETRICW m_metrics = {};

    MarkupState m_state;
    LineStart m_lineStart;
    int m_position = 0;

    int m_x = 0;
    int m_maxX = 0;
    int m_lineTop = 0;
    int m_lineHeight = 0;
    int m_lineWidth = 0;
    // The horizontal shift of the current line for centring or right alignment; applied only while
    // drawing.
    int m_lineOffset = 0;
    int m_measuredWidth = 0;
    int m_measuredHeight = 0;
    int m_lastLineBottom = 0;
    int m_imageBottom = 0;
    bool m_drawPass = false;
    bool m_breakPending = false;

    // May exceed m_capacity; writes are guarded and the count returned is capped.
    int m_linkIndex = 0;
    bool m_linkOpen = false;
    int m_linkStartX = 0;
    int m_linkStartTop = 0;
    // The first link entry of the current line, so that line-end adjustments touch only this
    // line's rectangles.
    int m_lineFirstLink = 0;
    bool m_hoverFound = false;
    CWideString m_hoverText;
};

} // namespace

HtmlToken ReadHtmlToken(const wchar_t* text, int position, bool raw) {
    const wchar_t ch = text[position];
    HtmlToken token;
    token.start = position;
    token.length = 1;
    // A line feed is always a token of its own, even in raw text.
    if (ch == L'\n') {
        token.kind = HtmlTokenKind::LineFeed;
        return token;
    }
    // In raw text only an end tag of r is recognised.
    if (raw) {
        if (IsRawEnd(text, position))
            return TagToken(HtmlTokenKind::EndTag, text, position, position + 3);
        return TextToken(text, position, true);
    }
    if (ch == L' ') {
        token.kind = HtmlTokenKind::Blank;
        return token;
    }
    if (!IsOpening(ch))
        return TextToken(text, position, false);
    const wchar_t next = text[position + 1];
    const wchar_t third = next != L'\0' ? text[position + 2] : L'\0';
    // Escapes write literal brackets: "<{>" yields '{' and "{<}" yields '<'.
    const bool angleEscape = ch == L'<' && (next == L'{' || next == L'}') && third == L'>';
    const bool braceEscape = ch == L'{' && (next == L'<' || next == L'>') && third == L'}';
    if (angleEscape || braceEscape) {
        token.kind = HtmlTokenKind::Escape;
        token.length = 3;
        token.letter = next;
        return token;
    }
    // A start tag needs its letter to be followed by a blank or a closing bracket; for example
    // "<b>" is a tag while "<br>" is read as text.
    if (IsTagLetter(next) && (third == L' ' || IsClosing(third)))
        return TagToken(HtmlTokenKind::StartTag, text, position, position + 2);
    // An end tag is "</" and a letter; anything up to the closing bracket is ignored.
    if (next == L'/' && IsTagLetter(third))
        return TagToken(HtmlTokenKind::EndTag, text, position, position + 3);
    return TextToken(text, position, false);
}

HtmlFontChoice ParseHtmlFontTag(const CWideString& params) {
    HtmlFontChoice choice;
    const wchar_t* cursor = params.GetData();
    // A leading digit selects a font by id and ignores everything else.
    if (*cursor >= L'0' && *cursor <= L'9') {
        choice.byId = true;
        choice.id = static_cast<int>(std::wcstol(cursor, nullptr, 10));
        return choice;
    }
    const wchar_t* faceEnd = cursor;
    while (*faceEnd != L'\0' && *faceEnd != L' ')
        ++faceEnd;
    choice.face.Assign(cursor, static_cast<int>(faceEnd - cursor));
    cursor = SkipSpaces(faceEnd);
    // The size is read only when digits follow the face; for example "Arial 14 bold italic" gives
    // face Arial, size 14, bold and italic.
    if (*cursor >= L'0' && *cursor <= L'9')
        choice.size = static_cast<int>(std::wcstol(cursor, nullptr, 10));
    CWideString rest(faceEnd);
    // Style words are searched for anywhere after the face, in any letter case.
    rest.MakeLower();
    choice.bold = rest.FindText(L"bold") >= 0;
    choice.underline = rest.FindText(L"underline") >= 0;
    choice.italic = rest.FindText(L"italic") >= 0;
    choice.strikeout = rest.FindText(L"strikeout") >= 0;
    return choice;
}

HtmlImageChoice ParseHtmlImageTag(const CWideString& params) {
    HtmlImageChoice choice;
    // The description form is recognised by file=' or res=' anywhere in the parameters.
    if (params.FindText(L"file='") >= 0 || params.FindText(L"res='") >= 0) {
        ImageDrawInfo unused;
        ImageSource source;
        ParseImageDescription(params.GetData(), unused, source);
        choice.fromDescription = true;
        choice.name = source.name;
        choice.resourceType = source.resourceType;
        // Frames follow the description's last quote.
        int lastQuote = -1;
        for (int i = params.Find(L'\''); i >= 0; i = params.Find(L'\'', i + 1))
            lastQuote = i;
        // A quote is known to exist here, so the frames are read just past the last one.
        ParseFrames(params.GetData() + lastQuote + 1, choice);
        return choice;
    }
    // The plain form is a name followed by the optional frame count and index.
    const wchar_t* cursor = params.GetData();
    const wchar_t* nameEnd = cursor;
    while (*nameEnd != L'\0' && *nameEnd != L' ')
        ++nameEnd;
    choice.name.Assign(cursor, static_cast<int>(nameEnd - cursor));
    ParseFrames(nameEnd, choice);
    return choice;
}

int ParseHtmlVerticalAlign(const CWideString& params) {
    // Compared in any letter case; any other value gives bottom alignment.
    if (params.CompareNoCase(L"center") == 0)
        return kAlignCenter;
    if (params.CompareNoCase(L"top") == 0)
        return kAlignTop;
    return kAlignBottom;
}

void CRenderer::DrawHtmlText(HDC dc, CWindowManagerUI* manager, RECT& rect, const wchar_t* text, DWORD color,
                             RECT* links, CWideString* linkTexts, int& linkCount, int font, UINT style) {
    // The count is always rewritten, so that a caller never hit-tests rectangles of an earlier call as new ones.
    const int capacity = linkCount;
    linkCount = 0;
    // Null text, a null manager or an empty rectangle draws nothing and leaves the count at 0.
    if (text == nullptr || manager == nullptr || ::IsRectEmpty(&rect))
        return;
    const bool measureOnly = (style & DT_CALCRECT) != 0;
    CClipRegion clip;
    if (!measureOnly) {
        CClipRegion::ClipToRect(dc, rect, clip);
        // Alignment needs the text's size, so a measuring pass without links runs first on a
        // separate rectangle.
        if ((style & (DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM)) != 0) {
            const bool singleLine = (style & DT_SINGLELINE) != 0;
            // A single line is measured in a 9999 by 100 box, so its width is not limited by the
            // rectangle.
            RECT measured = {0, 0, singleLine ? 9999 : rect.right - rect.left,
                             singleLine ? 100 : rect.bottom - rect.top};
            int noLinks = 0;
            DrawHtmlText(dc, manager, measured, text, color, nullptr, nullptr, noLinks, font, style | DT_CALCRECT);
            const int width = measured.right - measured.left;
            const int height = measured.bottom - measured.top;
            if (singleLine && (style & DT_CENTER) != 0) {
                // For example a rectangle from 0 to 200 with text 80 wide becomes 60 to 140.
                rect.left = rect.left + (rect.right - rect.left) / 2 - width / 2;
                rect.right = rect.left + width;
            } else if (singleLine && (style & DT_RIGHT) != 0) {
                rect.left = rect.right - width;
            }
            if ((style & DT_VCENTER) != 0) {
                // The caller's rectangle itself is narrowed to the text's height.
                rect.top = rect.top + (rect.bottom - rect.top) / 2 - height / 2;
                rect.bottom = rect.top + height;
            } else if ((style & DT_BOTTOM) != 0) {
                rect.top = rect.bottom - height;
            }
        }
    }
    // Multi-line horizontal alignment is left to the painter's per-line offsets; single-line text
    // was already placed by narrowing the rectangle.
    HtmlPainter painter(dc, manager, rect, text, color, links, linkTexts, capacity, font, style);
    // The array passed in still holds the earlier call's rectangles, which serve for hover
    // detection before they are overwritten.
    linkCount = painter.Run(links, capacity);
}

} // namespace SkinUI
