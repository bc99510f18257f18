#pragma once
// The HTML-like markup of labels, buttons, options and list rows with "showhtml": one-letter tags in angle brackets
// or braces ({b}, {c #FFFF0000}, {a link}, {i image}...), escapes for the brackets, and raw text. These are the
// pieces that read the markup; CRenderer::DrawHtmlText lays it out and draws it.

#include "uilib/core/WideString.h"

#include <windows.h>

namespace SkinUI {

enum class HtmlTokenKind {
    // Plain characters up to the next opening bracket, line feed or end (in raw mode: up to the end tag of r).
    Text,
    Blank,
    LineFeed,
    // Three characters that stand for one bracket.
    Escape,
    StartTag,
    EndTag,
};

struct HtmlToken {
    HtmlTokenKind kind = HtmlTokenKind::Text;
    int start = 0;
    // Characters the token spans; a tag reaches up to and including its closing bracket (or the end of the text).
    int length = 0;
    // Tags: the tag letter; escapes: the bracket they stand for.
    wchar_t letter = 0;
    // Start tags: the parameters after the letter (leading blanks skipped) up to the closing bracket.
    int paramStart = 0;
    int paramLength = 0;
};

// The token that begins at position (which must be inside text). In raw mode only the end tag of r, line feeds
// and text exist.
HtmlToken ReadHtmlToken(const wchar_t* text, int position, bool raw);

// The font of an f tag: an id, or a face with a size in pixels and style words.
struct HtmlFontChoice {
    bool byId = false;
    int id = 0;
    CWideString face;
    int size = 10;
    bool bold = false;
    bool underline = false;
    bool italic = false;
    bool strikeout = false;
};
HtmlFontChoice ParseHtmlFontTag(const CWideString& params);

// The image of an i tag: a skin image name, or an image description (file='...' or res='...' with restype), then
// an optional frame count and frame index. An empty name makes the tag the italic tag.
struct HtmlImageChoice {
    CWideString name;
    // Set for the description form: the image is loaded with resourceType (empty when absent) as its type.
    bool fromDescription = false;
    CWideString resourceType;
    // At least 1.
    int frames = 1;
    // Within 0 .. frames - 1.
    int frame = 0;
};
HtmlImageChoice ParseHtmlImageTag(const CWideString& params);

// The alignment of a v tag: 4 centre, 0 top, 8 bottom (anything else).
int ParseHtmlVerticalAlign(const CWideString& params);

} // namespace SkinUI
