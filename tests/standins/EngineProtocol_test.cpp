// The engine program's command line as the client builds it, and process.ini as the client reads it.

#include "standins/torv/EngineProtocol.h"

#include "foundation/Base64.h"
#include "foundation/Xxtea.h"

#include <gtest/gtest.h>

namespace {

// Encrypts with the key ParseEngineCommandLine accepts; text under a key one digit off is refused
// below.
std::string Encrypt(const std::string& plain) {
    return XxteaEncryptToBase64(plain, "5172");
}

} // namespace

// The plain text is eight fields joined by |: entrance IP, entrance port, token, main port, client
// pid, ACL path, remaining seconds and a debug flag.
TEST(EngineProtocol, decodes_the_eight_fields_of_the_clients_command_line) {
    const std::string acl = "C:\\Users\\\xE7\x94\xA8\xE6\x88\xB7\\AppData\\Local\\Temp\\0123abcd.acl";
    const std::string plain = "203.0.113.7|8443|RvmTbqWsx482#&!|48080|4321|" + acl + "|86400|v";
    EngineLaunch launch;
    std::string error;
    // Blanks before and CRLF after the Base64 text are tolerated, and the path's UTF-8 bytes come
    // back unchanged.
    ASSERT_TRUE(ParseEngineCommandLine("  " + Encrypt(plain) + "\r\n", launch, error)) << error;
    EXPECT_EQ(launch.entranceIp, "203.0.113.7");
    EXPECT_EQ(launch.entrancePort, 8443);
    EXPECT_EQ(launch.token, "RvmTbqWsx482#&!");
    EXPECT_EQ(launch.mainPort, 48080);
    EXPECT_EQ(launch.clientPid, 4321u);
    EXPECT_EQ(launch.aclPath, acl);
    EXPECT_EQ(launch.remainingSeconds, 86400u);
    EXPECT_TRUE(launch.debugAccount);
    EXPECT_EQ(launch.fields.size(), 8u);

    // An empty ACL path and zero seconds are accepted; a debug field of 0 means false, v means
    // true.
    ASSERT_TRUE(ParseEngineCommandLine(Encrypt("127.0.0.1|9000|RvmTbqWsx482#&!|47070|1||0|0"), launch, error));
    EXPECT_EQ(launch.aclPath, "");
    EXPECT_FALSE(launch.debugAccount);
}

TEST(EngineProtocol, refuses_command_lines_the_client_never_builds) {
    const std::string good[] = {"127.0.0.1", "9000", "RvmTbqWsx482#&!", "48080", "4321", "", "60", "0"};
    const auto join = [](const std::vector<std::string>& fields) {
        std::string text;
        for (size_t i = 0; i < fields.size(); ++i)
            text += (i ? "|" : "") + fields[i];
        return text;
    };
    struct Row {
        size_t field;
        const char* value;
    } rows[] = {{0, ""},   {1, "0"},    {1, "65536"}, {1, "80a"}, {2, "RvmTbqWsx482#&?"},
                {3, "-1"}, {4, "12 3"}, {6, ""},      {7, "1"},   {7, "vv"}};
    for (const Row& row : rows) {
        std::vector<std::string> fields(std::begin(good), std::end(good));
        fields[row.field] = row.value;
        EngineLaunch launch;
        std::string error;
        EXPECT_FALSE(ParseEngineCommandLine(Encrypt(join(fields)), launch, error)) << join(fields);
        EXPECT_FALSE(error.empty());
    }
    const std::string plain = "127.0.0.1|9000|RvmTbqWsx482#&!|48080|4321||60|0";
    // Wrong field counts, the wrong key, plain Base64 and non-Base64 text are refused as well.
    const std::string shapes[] = {
        Encrypt("127.0.0.1|9000|RvmTbqWsx482#&!|48080|4321||60"),    // seven fields
        Encrypt("127.0.0.1|9000|RvmTbqWsx482#&!|48080|4321||60|0|"), // nine
        XxteaEncryptToBase64(plain, "5173"),
        Base64EncodeString(plain.c_str(), static_cast<int>(plain.size())),
        "",
        "not base64 at all",
    };
    for (const std::string& shape : shapes) {
        EngineLaunch launch;
        std::string error;
        EXPECT_FALSE(ParseEngineCommandLine(shape, launch, error)) << shape;
    }
}

TEST(EngineProtocol, process_ini_decodes_the_way_the_client_reads_it) {
    const std::string list = "game.exe|\xE6\xB8\xB8\xE6\x88\x8F.exe||launcher.exe";
    const std::string ini = BuildProcessIni(list);
    // Everything after the first = is the list, encrypted and Base64 encoded; it decrypts back
    // byte for byte, empty entry included.
    const size_t equals = ini.find('=');
    ASSERT_NE(equals, std::string::npos);
    EXPECT_EQ(XxteaDecryptFromBase64(ini.substr(equals + 1), "PLtnvx531762%"), list);
}
