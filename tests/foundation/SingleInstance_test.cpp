// The single-instance semaphore seen from a second process: this test program started again as a child.
#include "foundation/SingleInstance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// The child tests report only through their exit code. AskChild adds 100 to ChildFailed when the
// child cannot be started, and starts from ChildFailed + 200, which is kept when the child does
// not end within a minute.
constexpr DWORD ChildFoundIt = 10;
constexpr DWORD ChildCreatedIt = 11;
constexpr DWORD ChildFailed = 12;
// Carries the semaphore name to the child through the environment; the child reads the same name
// with getenv.
const wchar_t NameVariable[] = L"VELKARO_TEST_SEMAPHORE";

// Runs this program again with only the named child test; inherit hands it the inheritable handles of this process.
UniqueKernelHandle StartChild(const wchar_t* test, BOOL inherit) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command =
        L"\"" + std::wstring(self) + L"\" --gtest_also_run_disabled_tests --gtest_filter=single_instance_child." + test;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, inherit, 0, nullptr, nullptr, &startup, &process))
        return UniqueKernelHandle();
    // The thread handle is not needed and is closed on return.
    UniqueKernelHandle threadHandle(process.hThread);
    return UniqueKernelHandle(process.hProcess);
}

// Runs the child test that creates the named semaphore and answers by exit code.
DWORD AskChild(const std::string& name) {
    // Set just before the child starts so the child inherits it, and removed right after so later
    // children do not.
    SetEnvironmentVariableW(NameVariable, std::wstring(name.begin(), name.end()).c_str());
    // Started without inherited handles, so the child can reach the semaphore only by its name.
    const UniqueKernelHandle process = StartChild(L"DISABLED_creates_the_semaphore_named_by_its_parent", FALSE);
    SetEnvironmentVariableW(NameVariable, nullptr);
    if (!process)
        return ChildFailed + 100;
    DWORD code = ChildFailed + 200;
    if (WaitForSingleObject(process.get(), 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.get(), &code);
    else
        TerminateProcess(process.get(), 1);
    return code;
}

std::string UniqueName() {
    // Process id and tick count give each test its own name, so parallel or repeated runs do not
    // find each other's semaphore.
    return "Global\\_VELKARO_TEST_SingleInstance_" + std::to_string(GetCurrentProcessId()) + "_" +
           std::to_string(GetTickCount());
}

TEST(single_instance, a_second_process_sees_the_semaphore_until_the_first_closes_it) {
    const std::string name = UniqueName();
    SingleInstanceSemaphore first;
    first.Create(name);
    EXPECT_FALSE(first.AlreadyExists());

    EXPECT_EQ(AskChild(name), ChildFoundIt);

    first.Close();
    // Once the only handle is closed the object is gone, so the child creates it afresh.
    EXPECT_EQ(AskChild(name), ChildCreatedIt);
}

TEST(single_instance, of_many_copies_claiming_at_the_same_moment_exactly_one_wins_until_it_closes) {
    const std::string name = UniqueName();
    constexpr int kCopies = 8;
    // A manual-reset event releases all eight threads at once, after each has opened its handle,
    // so their claims race.
    UniqueKernelHandle go(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::atomic<int> claimed{0};
    std::atomic<int> wins{0};
    std::vector<std::thread> copies;
    for (int i = 0; i < kCopies; ++i) {
        copies.emplace_back([&] {
            SingleInstanceSemaphore semaphore;
            semaphore.Create(name);
            WaitForSingleObject(go.get(), INFINITE);
            if (semaphore.Claim())
                ++wins;
            // Nobody closes before every copy has tried.
            ++claimed;
            const ULONGLONG deadline = GetTickCount64() + 10000;
            while (claimed.load() < kCopies && GetTickCount64() < deadline)
                Sleep(1);
        });
    }
    SetEvent(go.get());
    for (std::thread& copy : copies)
        copy.join();
    EXPECT_EQ(wins.load(), 1);

    // The holder's close gives the count back, even while another handle keeps the semaphore.
    SingleInstanceSemaphore holder;
    holder.Create(name);
    SingleInstanceSemaphore other;
    other.Create(name);
    ASSERT_TRUE(holder.Claim());
    EXPECT_TRUE(holder.Claim()) << "a claim held stays held";
    EXPECT_FALSE(other.Claim());
    holder.Close();
    EXPECT_TRUE(other.Claim());
}

TEST(single_instance, a_failed_creation_is_not_taken_for_a_running_copy) {
    SingleInstanceSemaphore bad;
    bad.Create("Global\\no\\such\\folder\\name"); // backslashes after the namespace: no such object directory
    EXPECT_FALSE(bad.AlreadyExists());
    EXPECT_TRUE(bad.Claim()) << "without a semaphore nothing tells of another copy";
    bad.Close();
    // Closing twice must be harmless.
    bad.Close();
}

TEST(single_instance, a_child_process_does_not_keep_the_semaphore_of_its_parent) {
    const std::string name = UniqueName();
    SingleInstanceSemaphore parent;
    parent.Create(name);
    ASSERT_TRUE(parent.Claim());
    // A child started with the parent's inheritable handles, as a command whose output is read through pipes.
    const UniqueKernelHandle child = StartChild(L"DISABLED_waits_until_it_is_ended", TRUE);
    ASSERT_TRUE(child);
    // The parent's handle is closed while the child is still running.
    parent.Close();
    SingleInstanceSemaphore next;
    next.Create(name);
    EXPECT_FALSE(next.AlreadyExists()) << "the child keeps the semaphore alive";
    EXPECT_TRUE(next.Claim());
    // The child sleeps for a minute, so it is ended here and waited for.
    TerminateProcess(child.get(), 0);
    WaitForSingleObject(child.get(), 10000);
}

TEST(single_instance, null_dacl_attributes_grant_everyone_and_are_not_inherited) {
    alignas(void*) unsigned char storage[SECURITY_DESCRIPTOR_MIN_LENGTH];
    SECURITY_ATTRIBUTES attributes{};
    ASSERT_EQ(InitNullDaclSecurityAttributes(&attributes, storage), &attributes);
    EXPECT_EQ(attributes.nLength, sizeof(SECURITY_ATTRIBUTES));
    EXPECT_EQ(attributes.lpSecurityDescriptor, storage);
    // Not inheritable, so a child started with inherited handles does not get it.
    EXPECT_FALSE(attributes.bInheritHandle);
    BOOL present = FALSE;
    BOOL defaulted = TRUE;
    // dacl and defaulted start with values the call must overwrite. The expected result is a null
    // DACL that is present and not defaulted, which grants all access.
    PACL dacl = reinterpret_cast<PACL>(1);
    ASSERT_TRUE(GetSecurityDescriptorDacl(storage, &present, &dacl, &defaulted));
    EXPECT_TRUE(present);
    EXPECT_EQ(dacl, nullptr);
    EXPECT_FALSE(defaulted);

    // Either pointer being null yields nullptr.
    EXPECT_EQ(InitNullDaclSecurityAttributes(nullptr, storage), nullptr);
    EXPECT_EQ(InitNullDaclSecurityAttributes(&attributes, nullptr), nullptr);
}

TEST(single_instance_child, DISABLED_creates_the_semaphore_named_by_its_parent) {
    const char* name = std::getenv("VELKARO_TEST_SEMAPHORE");
    if (!name)
        ExitProcess(ChildFailed);
    SingleInstanceSemaphore semaphore;
    semaphore.Create(name);
    // ExitProcess ends the child at once with the code AskChild reads, so the gtest result is
    // never reported.
    ExitProcess(semaphore.AlreadyExists() ? ChildFoundIt : ChildCreatedIt);
}

TEST(single_instance_child, DISABLED_waits_until_it_is_ended) {
    // Stays alive long enough for the parent to close its handle and check, then is terminated.
    Sleep(60000);
}

} // namespace
