/*
 * Tests CXmlDocument by reducing each parsed tree to a canonical string with Dump and comparing it
 * with an expected string. Input arrives as wide text, as raw bytes in UTF-8, UTF-16 of either
 * byte order or the ANSI code page, as files in a plain skin folder and as entries of the fixture
 * skin archive. Failures are checked through the message, character offset and remaining text the
 * document reports, plus IsValid and GetRoot afterwards. Limits on file size, nesting depth and
 * attribute count are probed at their edges.
 */
#include "uilib/core/XmlDocument.h"

#include "tests/uilib/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using SkinUI::CXmlDocument;
using SkinUI::CXmlNode;
using namespace SkinUITest;

namespace {

// A canonical form of a subtree: name{attr=value;...}[child,child].
std::wstring Dump(CXmlNode node) {
    std::wstring out = node.GetName();
    if (node.HasAttributes()) {
        out += L"{";
        for (int i = 0; i < node.GetAttributeCount(); ++i)
            out += std::wstring(node.GetAttributeName(i)) + L"=" + node.GetAttributeValue(i) + L";";
        out += L"}";
    }
    if (node.HasChildren()) {
        out += L"[";
        // A comma goes after a child only when a next sibling exists, so Window with Label and
        // Button yields "[Label{...},Button{...}]" with no trailing comma.
        for (CXmlNode child = node.GetFirstChild(); child.IsValid(); child = child.GetNextSibling())
            out += Dump(child) + (child.GetNextSibling().IsValid() ? L"," : L"");
        out += L"]";
    }
    return out;
}

// Folds both outcomes into one string: the error message on a failed load, "(no root)" when
// loading succeeds without an element, otherwise the dump.
std::wstring Parse(const wchar_t* text) {
    CXmlDocument document;
    if (!document.LoadText(text))
        return std::wstring(L"error: ") + document.GetErrorMessage();
    CXmlNode root = document.GetRoot();
    return root.IsValid() ? Dump(root) : L"(no root)";
}

std::string Utf8(const std::wstring& text) {
    // Input length -1 makes the size include the terminator; the second call fills the buffer and
    // the resize drops the terminator, so "ab" gives size 3 and a 2-byte result.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], size, nullptr, nullptr);
    out.resize(static_cast<size_t>(size - 1));
    return out;
}

std::string Ansi(const std::wstring& text) {
    // Same two-call conversion as Utf8, into the system ANSI code page.
    const int size = ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &out[0], size, nullptr, nullptr);
    out.resize(static_cast<size_t>(size - 1));
    return out;
}

std::string Utf16(const std::wstring& text, bool bigEndian) {
    // Byte-order mark first, then each code unit split into bytes; L'<' (0x003C) becomes 00 3C
    // big-endian and 3C 00 little-endian.
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (wchar_t ch : text) {
        const char high = static_cast<char>(ch >> 8);
        const char low = static_cast<char>(ch & 0xFF);
        out += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return out;
}

// Holds a declaration, comments and whitespace between elements; none of them appear in
// kLayoutDump, which lists only elements and attributes.
const std::wstring kLayout = L"<?xml version=\"1.0\"?>\n<!-- 主窗口 -->\n"
                             L"<Window size=\"300,200\">\n  <Label name=\"标题\" text=\"加速器\"/>\n"
                             L"  <!-- between -->\n  <Button name=\"ok\" />\n</Window>\n";
const std::wstring kLayoutDump = L"Window{size=300,200;}[Label{name=标题;text=加速器;},Button{name=ok;}]";

} // namespace

TEST(XmlDocument, every_encoding_gives_the_same_tree) {
    const std::string utf8 = Utf8(kLayout);
    // UTF-8 with and without a BOM, UTF-16 little- and big-endian with BOM, little-endian with its
    // two BOM bytes cut off by substr(2), and ANSI.
    const std::vector<std::pair<std::string, SkinUI::XmlEncoding>> inputs = {
        {utf8, SkinUI::XmlEncodingUtf8},
        {"\xEF\xBB\xBF" + utf8, SkinUI::XmlEncodingUtf8},
        {Utf16(kLayout, false), SkinUI::XmlEncodingUtf16},
        {Utf16(kLayout, true), SkinUI::XmlEncodingUtf16},
        {Utf16(kLayout, false).substr(2), SkinUI::XmlEncodingUtf16},
        {Ansi(kLayout), SkinUI::XmlEncodingAnsi},
    };
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::string bytes = inputs[i].first;
        CXmlDocument document;
        ASSERT_TRUE(document.LoadFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()), inputs[i].second))
            << "input " << i << ": " << document.GetErrorMessage();
        EXPECT_EQ(kLayoutDump, Dump(document.GetRoot())) << "input " << i;
        // The caller's bytes stay as they were, also for big-endian data.
        EXPECT_EQ(inputs[i].first, bytes);
    }
    // The same layout through LoadText, which takes wide text with no encoding step.
    EXPECT_EQ(kLayoutDump, Parse(kLayout.c_str()));
}

TEST(XmlDocument, attribute_values_decode_the_five_entities_only) {
    EXPECT_EQ(L"a{v=a&b<c>\"';}", Parse(L"<a v=\"a&amp;b&lt;c&gt;&quot;&apos;\"/>"));
    // Only named entities of the five kinds are decoded: &copy;, the numeric &#65;, a bare & and
    // &amp without its semicolon stay literal, and "&&amp;" becomes "&&".
    EXPECT_EQ(L"a{v=&copy; &#65; & x &amp &&;}", Parse(L"<a v=\"&copy; &#65; & x &amp &&amp;\"/>"));
    // An empty value and leading, trailing and doubled spaces inside a value are kept as written.
    EXPECT_EQ(L"a{v=;w=  two  words ;}", Parse(L"<a v=\"\" w=\"  two  words \"/>"));
}

TEST(XmlDocument, well_formed_variants) {
    struct Row {
        const wchar_t* text;
        const wchar_t* dump;
    };
    // The parser is lenient: unclosed elements at end of input, spaces in a closing tag,
    // attributes without separating whitespace and text content are all accepted, and only the
    // first top-level element is kept.
    const Row rows[] = {
        {L"<root><child/></root>", L"root[child]"},
        {L"<root><child /></root>", L"root[child]"},
        {L"<root>\n <child\tx = \"1\"y=\"2\" /></root>", L"root[child{x=1;y=2;}]"},
        {L"<root></ root >", L"root"},
        {L"<root><child>", L"root[child]"},
        {L"<root>text only", L"root"},
        {L"<root x=\"1\">", L"root{x=1;}"},
        {L"<root>a &lt; b<!-- c --></root>", L"root"},
        {L"<first/><second/>", L"first"},
        {L"<ns:item_1 a:b=\"c\"/>", L"ns:item_1{a:b=c;}"},
        {L"<!-- only a comment -->", L"(no root)"},
        {L"  \r\n ", L"(no root)"},
        {L"<?xml version=\"1.0\"?>", L"(no root)"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(std::wstring(row.dump), Parse(row.text)) << row.text;
}

TEST(XmlDocument, malformed_documents_report_what_failed_and_where) {
    struct Row {
        const wchar_t* text;
        const wchar_t* message;
        int offset;
        const wchar_t* location;
    };
    // Offset is the index where parsing stopped and location the text from there on;
    // "<root><a/>junk</root>" stops at 10, after 6 characters of "<root>" and 4 of "<a/>", leaving
    // "junk</root>".
    const Row rows[] = {
        {L"text", L"Expected start tag", 0, L"text"},
        {L"<root><a/>junk</root>", L"Expected start tag", 10, L"junk</root>"},
        {L"<root", L"Error parsing element name", 5, L""},
        {L"<a x='1'/>", L"Expected attribute value", 5, L"'1'/>"},
        {L"<a x \"1\"/>", L"Error while parsing attributes", 5, L"\"1\"/>"},
        {L"<a x=\"1\" y>", L"Error while parsing attributes", 10, L">"},
        {L"<a x=\"1", L"Error while parsing attribute string", 7, L""},
        {L"<a x=\"1\"", L"Expected start-tag closing", 8, L""},
        {L"<a x=\"1\" / >", L"Expected start-tag closing", 9, L"/ >"},
        {L"<root></rot>", L"Unmatched closing tag", 8, L"rot>"},
        {L"<root></rootx>", L"Unmatched closing tag", 12, L"x>"},
        {L"<r><a></b></r>", L"Unmatched closing tag", 8, L"b></r>"},
        {L"<root><child><gc>", L"Expected end-tag start", 17, L""},
        {L"<root><child><gc></gc>", L"Expected start tag", 22, L""},
    };
    for (const Row& row : rows) {
        CXmlDocument document;
        EXPECT_FALSE(document.LoadText(row.text)) << row.text;
        EXPECT_STREQ(row.message, document.GetErrorMessage()) << row.text;
        EXPECT_EQ(row.offset, document.GetErrorOffset()) << row.text;
        EXPECT_STREQ(row.location, document.GetErrorLocation()) << row.text;
        // A failed load leaves neither a valid document nor a valid root.
        EXPECT_FALSE(document.IsValid());
        EXPECT_FALSE(document.GetRoot().IsValid());
    }
}

TEST(XmlDocument, deep_nesting_fails_instead_of_exhausting_the_stack) {
    std::wstring text;
    // 5000 unclosed opening tags must end in the depth error, while 100 matched levels still load.
    for (int i = 0; i < 5000; ++i)
        text += L"<a>";
    CXmlDocument document;
    EXPECT_FALSE(document.LoadText(text.c_str()));
    EXPECT_STREQ(L"Elements nested too deeply", document.GetErrorMessage());

    std::wstring reasonable;
    for (int i = 0; i < 100; ++i)
        reasonable += L"<a>";
    for (int i = 0; i < 100; ++i)
        reasonable += L"</a>";
    EXPECT_TRUE(document.LoadText(reasonable.c_str()));
}

TEST(XmlDocument, a_node_shows_at_most_64_attributes) {
    std::wstring text = L"<a";
    // 70 attributes are written; only the first 64 are reachable, indexes 0 to 63, and index 64
    // reads as an empty string.
    for (int i = 0; i < 70; ++i)
        text += L" k" + std::to_wstring(i) + L"=\"v" + std::to_wstring(i) + L"\"";
    text += L"/>";
    CXmlDocument document;
    ASSERT_TRUE(document.LoadText(text.c_str()));
    CXmlNode root = document.GetRoot();
    EXPECT_EQ(64, root.GetAttributeCount());
    EXPECT_STREQ(L"k63", root.GetAttributeName(63));
    EXPECT_STREQ(L"v63", root.GetAttributeValue(63));
    EXPECT_STREQ(L"", root.GetAttributeValue(64));
}

TEST(XmlDocument, attribute_access_by_index_and_by_name) {
    // Constructing with text parses it at once, as LoadText would.
    CXmlDocument document(L"<a first=\"abcdef\" second=\"xy\">");
    CXmlNode node = document.GetRoot();
    ASSERT_TRUE(node.IsValid());
    EXPECT_EQ(2, node.GetAttributeCount());
    // Indexes out of range, high or negative, return an empty string rather than nullptr.
    EXPECT_STREQ(L"", node.GetAttributeValue(5));
    EXPECT_STREQ(L"", node.GetAttributeName(-1));

    wchar_t buffer[8];
    std::wmemset(buffer, L'Z', 8);
    // Size 4 covers indexes 0 to 3; "xy" is copied and index 3 is expected to be zeroed as well.
    EXPECT_TRUE(node.GetAttributeValue(L"second", buffer, 4));
    EXPECT_STREQ(L"xy", buffer);
    EXPECT_EQ(L'\0', buffer[3]);
    std::wmemset(buffer, L'Z', 8);
    // With room for 3 the value "abcdef" is cut to "abc", true is still returned, and index 3
    // keeps its 'Z'.
    EXPECT_TRUE(node.GetAttributeValue(L"first", buffer, 3));
    EXPECT_EQ(std::wstring(L"abcZ"), std::wstring(buffer, 4));
    // Name lookup is case-sensitive: "First" does not match "first".
    EXPECT_FALSE(node.GetAttributeValue(L"First", buffer, 8));

    // A default-constructed node is invalid: null name, no attributes, no children and failed
    // lookups.
    CXmlNode invalid;
    EXPECT_EQ(nullptr, invalid.GetName());
    EXPECT_EQ(0, invalid.GetAttributeCount());
    EXPECT_FALSE(invalid.GetFirstChild().IsValid());
    EXPECT_FALSE(invalid.GetAttributeValue(L"x", buffer, 8));
}

TEST(XmlDocument, skin_files_have_a_size_limit_of_4_mb) {
    ScratchFolder folder;
    const size_t limit = CXmlDocument::kMaxFileSize;
    // 3 bytes of "<a>" plus limit-7 spaces plus 4 of "</a>" is exactly limit bytes and loads; one
    // more space makes limit+1 and is rejected.
    WriteFileBytes(folder.File(L"exact.xml"), "<a>" + std::string(limit - 7, ' ') + "</a>");
    WriteFileBytes(folder.File(L"over.xml"), "<a>" + std::string(limit - 6, ' ') + "</a>");
    WriteFileBytes(folder.File(L"empty.xml"), "");
    // The files are loaded by bare name afterwards, so LoadFromFile resolves names against the
    // folder given here.
    PlainSkinFolder skin(folder.path() + L"\\");

    CXmlDocument document;
    EXPECT_TRUE(document.LoadFromFile(L"exact.xml")) << document.GetErrorMessage();
    EXPECT_STREQ(L"a", document.GetRoot().GetName());
    const struct {
        const wchar_t* file;
        const wchar_t* message;
    } failures[] = {
        {L"over.xml", L"File too large"},
        {L"empty.xml", L"File is empty"},
        {L"missing.xml", L"Error opening file"},
    };
    for (const auto& failure : failures) {
        EXPECT_FALSE(document.LoadFromFile(failure.file)) << failure.file;
        EXPECT_STREQ(failure.message, document.GetErrorMessage());
        EXPECT_STREQ(L"", document.GetErrorLocation());
        // File-level failures report no location and offset -1, unlike parse errors.
        EXPECT_EQ(-1, document.GetErrorOffset());
        EXPECT_FALSE(document.IsValid());
    }
}

TEST(XmlDocument, layouts_come_from_the_password_protected_skin_archive) {
    UseFixtureSkinArchive();
    CXmlDocument document;
    // Both spellings load the same entry, so archive names are matched without regard to case.
    for (const wchar_t* name : {L"Layout.xml", L"LAYOUT.XML"}) {
        ASSERT_TRUE(document.LoadFromFile(name)) << name << ": " << document.GetErrorMessage();
        CXmlNode window = document.GetRoot();
        EXPECT_EQ(L"Window{size=320,240;caption=0,0,0,30;roundcorner=4,4;}"
                  L"[Font{id=0;name=微软雅黑;size=12;},VerticalLayout{name=root;bkcolor=#FFFFFFFF;}"
                  L"[Label{name=title;text=加速 & 连接;},Button{name=close_btn;normalimage=file='images/dot.png';}]]",
                  Dump(window));
    }
    EXPECT_FALSE(document.LoadFromFile(L"Missing.xml"));
    EXPECT_STREQ(L"Could not find ziped file", document.GetErrorMessage());
    // A non-XML entry is found and read, then fails as a parse error rather than a lookup error.
    EXPECT_FALSE(document.LoadFromFile(L"images\\dot.png"));
    EXPECT_STREQ(L"Expected start tag", document.GetErrorMessage());
}
