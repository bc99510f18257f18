// The log file read back byte by byte: encoding, line format, size limit, truncation, concurrent writers.
#include "foundation/WriteLogFile.h"
#include "tests/foundation/AllocationPark.h"

#include "foundation/Log.h"

#include "foundation/MutexLock.h"
#include "foundation/UniqueHandle.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <process.h>

#include <iterator>
#include <regex>
#include <set>
#include <vector>

namespace {

const std::string Bom = "\xFF\xFE";

std::string Utf16(const std::wstring& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

// The file's text after its byte-order mark; fails the test when the mark is missing.
std::wstring ReadLogText(const std::wstring& path) {
    const std::string bytes = ReadFileBytes(path);
    EXPECT_EQ(bytes.substr(0, 2), Bom);
    EXPECT_EQ(bytes.size() % 2, 0u);
    if (bytes.size() < 2)
        return {};
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
}

// Splits at CR LF; every line must end with it.
std::vector<std::wstring> Lines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    for (size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "text after the last CR LF";
    return lines;
}

// The message of a well-formed line from the given source and line number; fails the test otherwise.
std::wstring MessageOf(const std::wstring& line, const std::wstring& source, int number) {
    const std::wstring prefixEnd = L"][" + source + L" " + std::to_wstring(number) + L"]";
    const std::wregex stamp(L"^\\[\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$");
    EXPECT_TRUE(std::regex_match(line.substr(0, 20), stamp)) << "bad time stamp";
    EXPECT_EQ(line.substr(20, prefixEnd.size()), prefixEnd);
    return line.size() < 20 + prefixEnd.size() ? std::wstring() : line.substr(20 + prefixEnd.size());
}

unsigned long long Seconds(const SYSTEMTIME& time) {
    FILETIME file;
    SystemTimeToFileTime(&time, &file);
    return (static_cast<unsigned long long>(file.dwHighDateTime) << 32 | file.dwLowDateTime) / 10000000;
}

TEST(log_file, first_entry_creates_the_file_with_bom_and_exact_line) {
    ScratchFolder folder;
    CWriteLogFile log;
    log.SetLogFile(folder.File(L"log2.log"), 1024);
    SYSTEMTIME before;
    GetLocalTime(&before);
    log.Log(L"client\\MainWnd.cpp", 42, L"当前版本：%s (%d)", L"V1.0.9", 7);
    log.Log(L"client\\MainWnd.cpp", 43, L"second");
    SYSTEMTIME after;
    GetLocalTime(&after);

    const std::vector<std::wstring> lines = Lines(ReadLogText(folder.File(L"log2.log")));
    ASSERT_EQ(lines.size(), 2u) << "one mark, then one line per entry";
    EXPECT_EQ(MessageOf(lines[0], L"client\\MainWnd.cpp", 42), L"当前版本：V1.0.9 (7)");
    EXPECT_EQ(MessageOf(lines[1], L"client\\MainWnd.cpp", 43), L"second");

    SYSTEMTIME stamped{};
    ASSERT_EQ(swscanf(lines[0].c_str(), L"[%hu-%hu-%hu %hu:%hu:%hu]", &stamped.wYear, &stamped.wMonth, &stamped.wDay,
                      &stamped.wHour, &stamped.wMinute, &stamped.wSecond),
              6);
    EXPECT_GE(Seconds(stamped), Seconds(before) - 1);
    EXPECT_LE(Seconds(stamped), Seconds(after));
}

TEST(log_file, the_log_macros_name_the_source_file_by_its_own_name) {
    ScratchFolder folder;
    TestProgramLog().SetLogFile(folder.File(L"log2.log"), 1024);
    const int formattedLine = __LINE__ + 1;
    VLOG(L"formatted %d", 1);
    const int rawLine = __LINE__ + 1;
    VLOG_RAW(L"raw");

    const std::vector<std::wstring> lines = Lines(ReadLogText(folder.File(L"log2.log")));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(MessageOf(lines[0], L".\\WriteLogFile_test.cpp", formattedLine), L"formatted 1");
    EXPECT_EQ(MessageOf(lines[1], L".\\WriteLogFile_test.cpp", rawLine), L"raw");
}

TEST(log_file, entries_without_source_follow_the_time_stamp_directly) {
    ScratchFolder folder;
    CWriteLogFile log(CWriteLogFile::SourceTag::Omitted);
    log.SetLogFile(folder.File(L"log2.log"), 1024);
    log.Log(L"uninstaller\\Start.cpp", 42, L"复制到缓存目录失败,err=%ld", 5L);
    log.LogRaw(L"uninstaller\\Start.cpp", 43, L"");

    const std::vector<std::wstring> lines = Lines(ReadLogText(folder.File(L"log2.log")));
    ASSERT_EQ(lines.size(), 2u);
    const std::wregex stamp(L"^\\[\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\]");
    for (const std::wstring& line : lines)
        EXPECT_TRUE(std::regex_search(line, stamp));
    EXPECT_EQ(lines[0].substr(21), L"复制到缓存目录失败,err=5");
    EXPECT_EQ(lines[1].size(), 21u) << "an empty message leaves the bare time stamp";
}

TEST(log_file, raw_entries_keep_percent_signs_and_formatted_ones_interpret_them) {
    ScratchFolder folder;
    CWriteLogFile log;
    log.SetLogFile(folder.File(L"log2.log"), 1024);
    log.LogRaw(L"a.cpp", 1, L"100% done %d %s");
    log.Log(L"a.cpp", 2, L"100%% done %d", 5);
    log.LogRaw(L"a.cpp", 3, nullptr);

    const std::vector<std::wstring> lines = Lines(ReadLogText(folder.File(L"log2.log")));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(MessageOf(lines[0], L"a.cpp", 1), L"100% done %d %s");
    EXPECT_EQ(MessageOf(lines[1], L"a.cpp", 2), L"100% done 5");
    EXPECT_EQ(MessageOf(lines[2], L"a.cpp", 3), L"");
}

// The same entry length for both kinds of entry: a message of up to 4,000 characters is written whole, a longer one
// as its first 4,000 characters and a note of its length, never half of a character beyond the BMP.
TEST(log_file, an_entry_keeps_at_most_4000_characters_and_notes_the_length_of_a_longer_message) {
    ScratchFolder folder;
    CWriteLogFile log;
    log.SetLogFile(folder.File(L"log2.log"), 4096);
    const std::wstring pairAtCut = std::wstring(3999, L'字') + L"\U0001F600" + std::wstring(100, L'字');
    const struct {
        const char* name;
        std::wstring message;
        std::wstring written;
    } cases[] = {
        {"3,999", std::wstring(3999, L'x'), std::wstring(3999, L'x')},
        {"4,000", std::wstring(4000, L'x'), std::wstring(4000, L'x')},
        {"4,001", std::wstring(4001, L'x'), std::wstring(4000, L'x') + L"…(共4001字)"},
        {"10,240", std::wstring(10240, L'x'), std::wstring(4000, L'x') + L"…(共10240字)"},
        {"400,000", std::wstring(400000, L'x'), std::wstring(4000, L'x') + L"…(共400000字)"},
        {"a pair at the cut", pairAtCut, std::wstring(3999, L'字') + L"…(共4101字)"},
    };
    for (const auto& c : cases) {
        log.Log(L"a.cpp", 1, L"%s", c.message.c_str());
        log.LogRaw(L"a.cpp", 2, c.message.c_str());
    }
    const std::vector<std::wstring> lines = Lines(ReadLogText(folder.File(L"log2.log")));
    ASSERT_EQ(lines.size(), 2 * std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(MessageOf(lines[2 * i], L"a.cpp", 1) == cases[i].written) << "formatted";
        EXPECT_TRUE(MessageOf(lines[2 * i + 1], L"a.cpp", 2) == cases[i].written) << "raw";
    }
}

// A sign-in refused twice with a message of 400,000 characters, each refusal logged raw and in the box's line: the
// file neither passes its limit by the messages nor loses the lines before them at the next entry.
TEST(log_file, huge_messages_leave_the_lines_before_them_in_the_file) {
    ScratchFolder folder;
    const std::wstring path = folder.File(L"log2.log");
    CWriteLogFile log;
    log.SetLogFile(path, 1024);
    log.Log(L"Main.cpp", 1, L"当前版本：%s", L"V1.0.9");
    const std::wstring huge(400000, L'y');
    for (int refusal = 0; refusal < 2; ++refusal) {
        log.LogRaw(L"NetManager.cpp", 2, huge.c_str());
        log.Log(L"ClientWindow.cpp", 3, L"提示框[%s]：%s", L"Korvessa", huge.c_str());
    }
    log.Log(L"Main.cpp", 4, L"next");
    EXPECT_LE(ReadFileBytes(path).size(), 1024u * 1024u);
    const std::vector<std::wstring> lines = Lines(ReadLogText(path));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(MessageOf(lines[0], L"Main.cpp", 1), L"当前版本：V1.0.9");
    EXPECT_EQ(MessageOf(lines[5], L"Main.cpp", 4), L"next");
}

TEST(log_file, a_file_at_the_limit_takes_one_more_entry_then_starts_again) {
    ScratchFolder folder;
    const std::wstring path = folder.File(L"log2.log");
    const std::string full = Bom + std::string(1022, 'A'); // exactly 1 KB
    WriteFileBytes(path, full);
    CWriteLogFile log;
    log.SetLogFile(path, 1);
    ASSERT_EQ(ReadFileBytes(path), full) << "a file at the limit is kept at start-up";

    log.Log(L"a.cpp", 1, L"appended");
    std::string bytes = ReadFileBytes(path);
    ASSERT_GT(bytes.size(), full.size());
    EXPECT_EQ(bytes.substr(0, full.size()), full) << "appended after the old content, no second mark";
    EXPECT_NE(bytes.find(Utf16(L"]appended\r\n")), std::string::npos);

    log.Log(L"a.cpp", 2, L"fresh");
    const std::vector<std::wstring> lines = Lines(ReadLogText(path));
    ASSERT_EQ(lines.size(), 1u) << "the oversized file was deleted before the entry";
    EXPECT_EQ(MessageOf(lines[0], L"a.cpp", 2), L"fresh");
}

TEST(log_file, set_log_file_removes_empty_and_oversized_files_only) {
    const struct {
        const char* name;
        bool exists;
        size_t size;
        bool kept;
    } cases[] = {
        {"missing", false, 0, false},   {"empty", true, 0, false},         {"small", true, 10, true},
        {"at limit", true, 2048, true}, {"over limit", true, 2049, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const std::wstring path = folder.File(L"log2.log");
        if (c.exists)
            WriteFileBytes(path, std::string(c.size, 'z'));
        CWriteLogFile log;
        log.SetLogFile(path, 2);
        EXPECT_EQ(FileExists(path), c.kept);
        EXPECT_EQ(log.GetLogFileSize(path), c.kept ? c.size : 0u);
    }
}

TEST(log_file, a_file_deleted_between_entries_is_created_again_with_a_mark) {
    ScratchFolder folder;
    const std::wstring path = folder.File(L"log2.log");
    CWriteLogFile log;
    log.SetLogFile(path, 1024);
    log.Log(L"a.cpp", 1, L"one");
    ASSERT_TRUE(DeleteFileW(path.c_str())) << "the log keeps no handle open between entries";
    log.Log(L"a.cpp", 2, L"two");
    const std::vector<std::wstring> lines = Lines(ReadLogText(path));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(MessageOf(lines[0], L"a.cpp", 2), L"two");

    CWriteLogFile unset; // never given a path: entries go nowhere, quietly
    unset.Log(L"a.cpp", 3, L"lost");
}

struct Writer {
    CWriteLogFile* log;
    int thread;
};

constexpr int WriterThreads = 6;
constexpr int EntriesPerWriter = 150;

unsigned __stdcall WriteEntries(void* arg) {
    auto* writer = static_cast<Writer*>(arg);
    const std::wstring padding(200 + writer->thread * 37, L'0' + writer->thread);
    for (int i = 0; i < EntriesPerWriter; ++i)
        writer->log->Log(L"w.cpp", writer->thread, L"t%d e%d %s", writer->thread, i, padding.c_str());
    return 0;
}

// Every entry of several threads writing at once is in the file once, whole.
void WriteConcurrentlyAndCheckEveryEntry(CWriteLogFile::Turns turns) {
    ScratchFolder folder;
    CWriteLogFile log(CWriteLogFile::SourceTag::Shown, turns);
    log.SetLogFile(folder.File(L"log2.log"), 4096);
    Writer writers[WriterThreads];
    std::vector<UniqueKernelHandle> threads;
    std::vector<HANDLE> raw;
    for (int t = 0; t < WriterThreads; ++t) {
        writers[t] = {&log, t};
        threads.emplace_back(
            reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, WriteEntries, &writers[t], 0, nullptr)));
        raw.push_back(threads.back().get());
    }
    ASSERT_EQ(WaitForMultipleObjects(WriterThreads, raw.data(), TRUE, 60000), WAIT_OBJECT_0);

    std::set<std::pair<int, int>> seen;
    for (const std::wstring& line : Lines(ReadLogText(folder.File(L"log2.log")))) {
        int source = -1;
        int thread = -1;
        int entry = -1;
        ASSERT_GT(line.size(), 20u);
        ASSERT_EQ(swscanf(line.c_str() + 20, L"][w.cpp %d]t%d e%d", &source, &thread, &entry), 3) << "garbled line";
        ASSERT_TRUE(thread >= 0 && thread < WriterThreads);
        const std::wstring expected = L"t" + std::to_wstring(thread) + L" e" + std::to_wstring(entry) + L" " +
                                      std::wstring(200 + thread * 37, L'0' + thread);
        ASSERT_EQ(MessageOf(line, L"w.cpp", thread), expected);
        EXPECT_TRUE(seen.insert({thread, entry}).second) << "entry written twice";
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(WriterThreads * EntriesPerWriter));
}

// Both ways of taking turns: the client's lock and the uninstaller's event.
TEST(log_file, entries_of_concurrent_threads_never_interleave) {
    for (const CWriteLogFile::Turns turns : {CWriteLogFile::Turns::Lock, CWriteLogFile::Turns::Event}) {
        SCOPED_TRACE(turns == CWriteLogFile::Turns::Lock ? "lock" : "event");
        WriteConcurrentlyAndCheckEveryEntry(turns);
    }
}

// A killed worker may die holding the log's lock; the next writer must still get it.
struct LockHolder {
    CMutexLock* lock;
    HANDLE holding;
};

unsigned __stdcall HoldForever(void* arg) {
    auto* holder = static_cast<LockHolder*>(arg);
    holder->lock->Lock();
    SetEvent(holder->holding);
    Sleep(INFINITE);
    return 0;
}

unsigned __stdcall TakeAndRelease(void* arg) {
    CMutexLockGuard guard(static_cast<CMutexLock*>(arg));
    return 0;
}

TEST(log_file, the_log_lock_is_handed_on_when_its_holder_is_killed) {
    CMutexLock lock;
    UniqueKernelHandle holding(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    LockHolder holder{&lock, holding.get()};
    UniqueKernelHandle victim(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, HoldForever, &holder, 0, nullptr)));
    ASSERT_EQ(WaitForSingleObject(holding.get(), 10000), WAIT_OBJECT_0);

    UniqueKernelHandle blocked(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, TakeAndRelease, &lock, 0, nullptr)));
    EXPECT_EQ(WaitForSingleObject(blocked.get(), 200), static_cast<DWORD>(WAIT_TIMEOUT)) << "the lock excludes";

    TerminateThread(victim.get(), 0);
    ASSERT_EQ(WaitForSingleObject(victim.get(), 10000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(blocked.get(), 10000), WAIT_OBJECT_0) << "the waiter inherits the lock";

    UniqueKernelHandle later(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, TakeAndRelease, &lock, 0, nullptr)));
    EXPECT_EQ(WaitForSingleObject(later.get(), 10000), WAIT_OBJECT_0);
}

// A writer that stops inside its entry, after it has taken its turn: for good, or until release is set.
struct ParkedWriter {
    CWriteLogFile* log;
    HANDLE parked;
    HANDLE release;
    const wchar_t* text;
};

unsigned __stdcall WriteParked(void* arg) {
    auto* writer = static_cast<ParkedWriter*>(arg);
    ParkAtNextAllocation(writer->parked, writer->release);
    writer->log->LogRaw(nullptr, 0, writer->text);
    return 0;
}

struct PlainWriter {
    CWriteLogFile* log;
    const wchar_t* text;
};

unsigned __stdcall WritePlain(void* arg) {
    auto* writer = static_cast<PlainWriter*>(arg);
    writer->log->LogRaw(nullptr, 0, writer->text);
    return 0;
}

// The uninstaller's form: a writer stuck in its entry holds the others up for at most the event's wait.
TEST(log_file, the_event_form_writes_on_after_waiting_for_a_stalled_writer) {
    ScratchFolder folder;
    CWriteLogFile log(CWriteLogFile::SourceTag::Omitted, CWriteLogFile::Turns::Event);
    log.SetLogFile(folder.File(L"log2.log"), 1024);
    log.Log(nullptr, 0, L"before");
    UniqueKernelHandle parked(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ParkedWriter stalled{&log, parked.get(), nullptr, L"stalled"};
    UniqueKernelHandle stuck(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, WriteParked, &stalled, 0, nullptr)));
    ASSERT_EQ(WaitForSingleObject(parked.get(), 10000), WAIT_OBJECT_0);
    StopParking();

    PlainWriter after{&log, L"after the wait"};
    UniqueKernelHandle later(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, WritePlain, &after, 0, nullptr)));
    const bool written = WaitForSingleObject(later.get(), 15000) == WAIT_OBJECT_0;
    TerminateThread(stuck.get(), 0);
    ASSERT_TRUE(written) << "the second writer waits for ever";
    const std::vector<std::wstring> lines = Lines(ReadLogText(folder.File(L"log2.log")));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(21), L"before");
    EXPECT_EQ(lines[1].substr(21), L"after the wait");
}

// The uninstaller's form takes turns: a writer that comes while another is inside its entry waits until that entry
// is written (within the event's wait), so the entries follow one another whole, in the order of their turns.
TEST(log_file, the_event_form_lets_the_next_writer_in_once_the_entry_before_is_written) {
    ScratchFolder folder;
    CWriteLogFile log(CWriteLogFile::SourceTag::Omitted, CWriteLogFile::Turns::Event);
    log.SetLogFile(folder.File(L"log2.log"), 1024);
    UniqueKernelHandle inside(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    UniqueKernelHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ParkedWriter first{&log, inside.get(), release.get(), L"first"};
    UniqueKernelHandle firstThread(
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, WriteParked, &first, 0, nullptr)));
    ASSERT_EQ(WaitForSingleObject(inside.get(), 10000), WAIT_OBJECT_0);

    PlainWriter secondWriter{&log, L"second"};
    UniqueKernelHandle second(
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, WritePlain, &secondWriter, 0, nullptr)));
    // A third of the event's wait: the second writer is still waiting for its turn.
    const DWORD early = WaitForSingleObject(second.get(), CWriteLogFile::EventWaitMs / 3);
    SetEvent(release.get());
    EXPECT_EQ(early, static_cast<DWORD>(WAIT_TIMEOUT)) << "the second writer wrote while the first was in its entry";
    const HANDLE both[] = {firstThread.get(), second.get()};
    ASSERT_EQ(WaitForMultipleObjects(2, both, TRUE, 15000), WAIT_OBJECT_0);
    const std::vector<std::wstring> lines = Lines(ReadLogText(folder.File(L"log2.log")));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(21), L"first");
    EXPECT_EQ(lines[1].substr(21), L"second");
}

} // namespace
