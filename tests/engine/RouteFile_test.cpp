// The route file of mode 2: which lines become routes.
#include "engine/RouteFile.h"

#include "tests/foundation/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// "dest/mask" per route, "!" in front of a route whose addresses do not parse.
std::vector<std::string> Describe(const RoutePlan& plan) {
    // Keeps the entries in plan order, so each comparison also checks that routes come out in the
    // order of their lines.
    std::vector<std::string> routes;
    for (const RouteEntry& entry : plan.routes)
        routes.push_back((entry.valid ? "" : "!") + entry.destinationText + "/" + entry.maskText);
    return routes;
}

} // namespace

// Each case parses a list of lines and checks both the black flag and the described routes. A
// first line "route black" sets black and gives no routes at all. A "black" line after some routes
// keeps the routes before it and drops those after it.
TEST(RouteFile, lines_become_routes_as_the_header_and_black_say) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        bool black;
        std::vector<std::string> routes;
    };
    // A line without "mask" is skipped. A line with "mask" whose addresses do not parse is still
    // kept, with valid false. So a bare "mask" line gives "!/" with both texts empty, and neither
    // the trailing blank nor the doubled blank reaches the texts.
    const Case cases[] = {
        {"header then routes",
         {"route\n", "198.51.100.0 mask 255.255.255.0\n", "203.0.113.0 mask 255.255.255.128\n"},
         false,
         {"198.51.100.0/255.255.255.0", "203.0.113.0/255.255.255.128"}},
        {"no header: the first line is a route",
         {"198.51.100.0 mask 255.255.255.0\n"},
         false,
         {"198.51.100.0/255.255.255.0"}},
        {"black first wins over route", {"route black\n", "198.51.100.0 mask 255.255.255.0\n"}, true, {}},
        {"black in the middle ends the list",
         {"route\n", "198.51.100.0 mask 255.255.255.0\n", "black\n", "203.0.113.0 mask 255.255.255.0\n"},
         false,
         {"198.51.100.0/255.255.255.0"}},
        {"empty file", {}, false, {}},
        {"lines without mask are skipped",
         {"route\n", "# comment\n", "\n", "10.0.0.0 mask 255.0.0.0"},
         false,
         {"10.0.0.0/255.0.0.0"}},
        {"text mode line ends and extra blanks",
         {"route\n", "10.1.0.0  mask 255.255.0.0 \n"},
         false,
         {"10.1.0.0/255.255.0.0"}},
        {"a line whose addresses do not parse is kept as a bad route",
         {"route\n", "10.1.0.0 mask 255.255.0.0\n", "300.1.1.1 mask 255.0.0.0\n", "mask\n"},
         false,
         {"10.1.0.0/255.255.0.0", "!300.1.1.1/255.0.0.0", "!/"}},
        {"the broadcast mask is an address", {"10.1.2.3 mask 255.255.255.255\n"}, false, {"10.1.2.3/255.255.255.255"}},
    };
    for (const Case& c : cases) {
        const RoutePlan plan = ParseRouteLines(c.lines);
        // The case name goes with each failure because all the cases run inside one test.
        EXPECT_EQ(plan.black, c.black) << c.name;
        EXPECT_EQ(Describe(plan), c.routes) << c.name;
    }
}

// Destination and mask must equal what inet_addr returns for the same text. Line keeps the whole
// source line, newline included.
TEST(RouteFile, parsed_addresses_are_in_network_order) {
    const RoutePlan plan = ParseRouteLines({"198.51.100.0 mask 255.255.255.0\n"});
    ASSERT_EQ(plan.routes.size(), 1u);
    EXPECT_EQ(plan.routes[0].destination, inet_addr("198.51.100.0"));
    EXPECT_EQ(plan.routes[0].mask, inet_addr("255.255.255.0"));
    EXPECT_EQ(plan.routes[0].line, "198.51.100.0 mask 255.255.255.0\n");
}

TEST(RouteFile, file_is_read_in_text_mode_and_long_lines_in_pieces) {
    ScratchFolder folder;
    const std::wstring path = folder.File(L"route.txt");
    const std::string longLine(600, 'x');
    // The CRLF line ends must come back as "\n" when the file is read in text mode. The
    // 600-character line must come back in pieces: the first piece is exactly kRouteLineChars
    // characters with no newline, and the rest carries the newline.
    WriteFileBytes(path, "route\r\n10.0.0.0 mask 255.0.0.0\r\n" + longLine + "\n");
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadRouteFileLines(path, &lines));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "route\n");
    EXPECT_EQ(lines[1], "10.0.0.0 mask 255.0.0.0\n");
    EXPECT_EQ(lines[2], std::string(kRouteLineChars, 'x'));
    // This expectation only splits the line into two pieces while kRouteLineChars is below 600.
    EXPECT_EQ(lines[3], std::string(600 - kRouteLineChars, 'x') + "\n");

    // A missing file returns false and leaves the vector empty, even though it held four lines
    // from the read before.
    EXPECT_FALSE(ReadRouteFileLines(folder.File(L"missing.txt"), &lines));
    EXPECT_TRUE(lines.empty());
}
