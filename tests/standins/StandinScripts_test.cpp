// The texts the stand-ins parse: escaped log fields, the state file, failure scripts, scripted exits and command
// lines.

#include "standins/common/ProxySdkState.h"
#include "standins/common/StandinEnv.h"
#include "standins/common/StandinFiles.h"
#include "standins/common/StandinProgram.h"

#include <gtest/gtest.h>

// The escaped form contains no tab, carriage return, line feed or byte 0x01, and it unescapes
// exactly. This holds for a literal "%41" and backslashes too. Plain paths pass through unchanged,
// and a "%" with no digits after it unescapes as itself.
TEST(StandinScripts, escaped_fields_keep_tabs_line_breaks_and_percent_apart) {
    const std::string awkward = "a\tb\r\nc%d%41\\e\x01 \xE6\xB8\xB8";
    const std::string escaped = EscapeField(awkward);
    EXPECT_EQ(escaped.find_first_of("\t\r\n\x01"), std::string::npos);
    EXPECT_EQ(UnescapeField(escaped), awkward);
    EXPECT_EQ(EscapeField("C:\\Windows\\sys\\proxy32.sys"), "C:\\Windows\\sys\\proxy32.sys");
    EXPECT_EQ(UnescapeField("50%"), "50%");
}

// Set replaces a value, so flow_first ends at 3072, while Add keeps both rules in order. A line
// without the key=value form is dropped when parsed, and GetNumber gives 0 for text that is not a
// number.
TEST(StandinScripts, state_record_survives_its_own_text_form) {
    StateRecord state;
    state.Set("vpn_password", "p=w\r\nd");
    state.Add("rule", "48080:game.exe");
    state.Add("rule", "48080:");
    state.Set("flow_first", "1536");
    state.Set("flow_first", "3072");
    const StateRecord again = StateRecord::Parse(state.Serialize() + "garbage line\r\n");
    EXPECT_EQ(again.Get("vpn_password"), "p=w\r\nd");
    EXPECT_EQ(again.GetAll("rule"), (std::vector<std::string>{"48080:game.exe", "48080:"}));
    EXPECT_EQ(again.GetNumber("flow_first"), 3072);
    EXPECT_EQ(again.GetNumber("vpn_password"), 0);
    EXPECT_FALSE(again.Has("garbage line"));
}

TEST(StandinScripts, fail_script_counts_calls_per_function) {
    // A count of 0 never fails, and a count that is not a number ("x") fails every call. Spaces
    // and empty entries are skipped, and names not listed never fail.
    const FailScript script("InitDriver:1,CreateVpn, DriverIsRun:x,,GetFlowData:0");
    struct Row {
        const char* name;
        long long earlierCalls;
        bool fails;
    } rows[] = {
        {"InitDriver", 0, true},  {"InitDriver", 1, false},  {"CreateVpn", 0, true},  {"CreateVpn", 9, true},
        {"DriverIsRun", 5, true}, {"GetFlowData", 0, false}, {"DeleteVpn", 0, false}, {"DriverIsRun", 0, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(script.Fails(row.name, row.earlierCalls), row.fails) << row.name << " after " << row.earlierCalls;
    EXPECT_FALSE(FailScript("").Fails("InitDriver", 0));
}

TEST(StandinScripts, scripted_exit_forms) {
    struct Row {
        const char* text;
        bool valid;
        ScriptedExit::Kind kind;
        DWORD delayMs;
        UINT code;
    } rows[] = {
        {"", true, ScriptedExit::Kind::Never, 0, 0},
        {"exit", true, ScriptedExit::Kind::Now, 0, 1},
        {"exit=0", true, ScriptedExit::Kind::Now, 0, 0},
        {"exit=42", true, ScriptedExit::Kind::Now, 0, 42},
        {"crash_after_ms=250", true, ScriptedExit::Kind::After, 250, 0xC0000005u},
        {"crash_after_ms=", false, ScriptedExit::Kind::Never, 0, 0},
        {"exit=-1", false, ScriptedExit::Kind::Never, 0, 0},
        {"crash", false, ScriptedExit::Kind::Never, 0, 0},
        {"EXIT", false, ScriptedExit::Kind::Never, 0, 0},
    };
    for (const Row& row : rows) {
        // The 7s are filled in first, so a valid row proves ParseScriptedExit wrote all three
        // fields. Invalid rows check only the return value.
        ScriptedExit parsed{ScriptedExit::Kind::Now, 7, 7};
        ASSERT_EQ(ParseScriptedExit(row.text, parsed), row.valid) << row.text;
        if (!row.valid)
            continue;
        EXPECT_EQ(parsed.kind, row.kind) << row.text;
        EXPECT_EQ(parsed.delayMs, row.delayMs) << row.text;
        EXPECT_EQ(parsed.exitCode, row.code) << row.text;
    }
}

TEST(StandinScripts, arguments_follow_the_program_name) {
    // The program name, quoted or bare, is dropped together with the spaces that follow it. A
    // quote that never closes leaves no arguments.
    const std::pair<const char*, const char*> rows[] = {
        {"\"C:\\Program Files\\Velkaro\\update\\update.exe\" {\"version\":\"V1.1.0\"}", "{\"version\":\"V1.1.0\"}"},
        {"openvpn.exe  --config game.ovpn", "--config game.ovpn"},
        {"\"C:\\a b\\openvpn.exe\"", ""},
        {"update.exe", ""},
        {"\"unterminated", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ArgumentsAfterProgramName(row.first), row.second) << row.first;
}
