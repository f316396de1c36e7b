// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 layer's own promises, on real files, the real registry (of the
// Wine prefix or the machine), a real named pipe and the real clipboard.
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "app/dialogs/version_check.h"
#include "app/state/app.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/first_start.h"
#include "platform/instance.h"
#include "platform/services.h"
#include "platform/session.h"
#include "platform/store.h"
#include "platform/testing.h"
#include "platform/win32/win32_state.h"
#include "tests/harness.h"

namespace fs = std::filesystem;

namespace {

// Checks the layer's calls for files, store, instance pipe, clipboard, text, clock, session end
// and HTTP against the system itself, in several tests by going round the layer with raw Win32
// calls. The fixture adds a store key derived from config, a folder listing that shows stray
// temporary files, and onWorker. That last one runs a blocking call on a second thread while the
// UI thread handles messages. It is needed where the UI thread itself has to answer the worker, as
// with the instance pipe and runOnUiThread, since a plain join would then wait for ever.
class Win32LayerTest : public KlemmoraTest {
protected:
    // Runs fn on a worker while this (the UI) thread keeps handling messages,
    // as the program's message loop would.
    void onWorker(const std::function<void()>& fn) {
        // Written by the worker and read by the loop below, hence atomic.
        std::atomic<bool> done{false};
        std::thread t([&] {
            fn();
            done = true;
        });
        while (!done) {
            plat::processEvents();
            Sleep(1);
        }
        t.join();
    }
    // The registry key this test's store lives under.
    std::string storeKey() const {
        // A backslash separates keys in the registry, so those in config become slashes and the
        // whole of it stays one key name: C:\a\b turns into C:/a/b.
        std::string name = config;
        for (char& c : name)
            if (c == '\\') c = '/';
        return "SOFTWARE\\klemmora-stores\\" + name;
    }
    std::vector<std::string> namesIn(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        return names;
    }
};

TEST_F(Win32LayerTest, AtomicSaveReplacesTheFileAndLeavesNoTemporary) {
    const std::string file = path("sheet.pm2");
    writeBytes(file, "old bytes");
    bool created = false;
    ASSERT_TRUE(plat::writeFileAtomic(file, "new", 3, &created));
    EXPECT_TRUE(created);
    EXPECT_EQ(readAll(file), "new");
    // The listing would also show a temporary file left beside the target.
    EXPECT_EQ(namesIn(work), std::vector<std::string>{"sheet.pm2"});

    EXPECT_FALSE(plat::writeFileAtomic(path("missing/sheet.pm2"), "x", 1, &created));
    EXPECT_FALSE(created) << "no temporary file could be made";
    EXPECT_EQ(plat::lastError(), ENOENT) << "the logic makes the folder on ENOENT";
    EXPECT_FALSE(plat::errorText(plat::lastError()).empty());

    fs::create_directories(path("folder.pm2"));
    // A folder already has the target's name. The save must fail with EISDIR and leave the folder
    // where it is.
    EXPECT_FALSE(plat::writeFileAtomic(path("folder.pm2"), "x", 1, &created));
    EXPECT_EQ(plat::lastError(), EISDIR);
    EXPECT_TRUE(fs::is_directory(path("folder.pm2")));
}

TEST_F(Win32LayerTest, AFileHeldOpenByAnotherProgramIsKeptAndNotOverwritten) {
    const std::string file = path("held.pm2");
    writeBytes(file, "mine");
    // Share mode 0 refuses every other open of this file until the handle is closed, as a program
    // that locks its document does.
    HANDLE held = CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::vector<unsigned char> bytes;
    EXPECT_EQ(plat::readRegularFile(file, 100, bytes), plat::ReadResult::Unreadable) << "there, but not readable";
    EXPECT_EQ(plat::lastError(), EACCES);
    EXPECT_FALSE(plat::writeFileAtomic(file, "other", 5));
    // Closed before the file is read back, because readAll would be refused as well.
    CloseHandle(held);
    EXPECT_EQ(readAll(file), "mine");
    EXPECT_EQ(namesIn(work), std::vector<std::string>{"held.pm2"}) << "the failed save's temporary file is gone";
}

TEST_F(Win32LayerTest, ReadTellsMissingFromUnreadable) {
    writeBytes(path("a.txt"), "abcdef");
    fs::create_directories(path("dir"));
    struct Case {
        std::string rel;
        plat::ReadResult want;
        std::string bytes;
    } cases[] = {
        {"a.txt", plat::ReadResult::Read, "abcd"},  // cut to maxBytes
        {"none.txt", plat::ReadResult::Missing, ""},
        {"nodir/none.txt", plat::ReadResult::Missing, ""},
        {"a.txt/inside", plat::ReadResult::Missing, ""},  // a file where a folder should be
        {"dir", plat::ReadResult::Unreadable, ""},
    };
    for (const Case& c : cases) {
        // A new vector for each row, so that bytes found after a failed read could not be left
        // over from the row before.
        std::vector<unsigned char> out;
        EXPECT_EQ(plat::readRegularFile(path(c.rel), 4, out), c.want) << c.rel;
        EXPECT_EQ(std::string(out.begin(), out.end()), c.bytes) << c.rel;
    }
}

TEST_F(Win32LayerTest, MakeDirsMakesEveryMissingFolderWithEitherSeparator) {
    // Three levels are missing, and the path mixes both separators.
    EXPECT_TRUE(plat::makeDirs(work + "\\x\\y/z"));
    EXPECT_TRUE(fs::is_directory(path("x/y/z")));
    EXPECT_TRUE(plat::makeDirs(work + "/x/y/z")) << "existing folders count as success";
    writeBytes(path("f"), "");
    // The file f stands where a folder would be needed, so nothing can be made below it.
    EXPECT_FALSE(plat::makeDirs(work + "/f/g"));
}

TEST_F(Win32LayerTest, StoreKeepsTextAndNumbersInTheUsersKey) {
    EXPECT_FALSE(plat::storeKeyExists(""));
    std::string s;
    std::uint32_t n = 0;
    EXPECT_EQ(plat::storeReadString("wkdir", s), plat::StoreStatus::KeyMissing);
    ASSERT_TRUE(plat::storeWriteString("wkdir", "C:\\Work \x80"));
    ASSERT_TRUE(plat::storeWriteNumber("settings/pomtimerminutes", 25));
    EXPECT_TRUE(plat::storeKeyExists(""));
    EXPECT_TRUE(plat::storeKeyExists("settings"));
    EXPECT_EQ(plat::storeReadString("wkdir", s), plat::StoreStatus::Ok);
    EXPECT_EQ(s, "C:\\Work \x80");
    EXPECT_EQ(plat::storeReadNumber("settings/pomtimerminutes", n), plat::StoreStatus::Ok);
    EXPECT_EQ(n, 25u);
    EXPECT_EQ(plat::storeReadString("settings/pomtimerminutes", s), plat::StoreStatus::Ok);
    EXPECT_EQ(s, "25");
    EXPECT_EQ(plat::storeReadString("sgcn", s), plat::StoreStatus::ValueMissing);

    // The values are what a Windows user sees in the registry editor.
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, (storeKey() + "\\settings").c_str(), 0, KEY_ALL_ACCESS, &k),
              ERROR_SUCCESS);
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExA(k, "pomtimerminutes", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_DWORD));
    // Values typed in by hand: a plain decimal number as text counts, anything else is unreadable.
    struct Case {
        const char* text;
        plat::StoreStatus want;
        std::uint32_t value;
    } cases[] = {{" 030 ", plat::StoreStatus::Ok, 30}, {"0x10", plat::StoreStatus::Unreadable, 0},
                 {"42", plat::StoreStatus::Ok, 42},
                 {"-1", plat::StoreStatus::Ok, 0xFFFFFFFFu}, {"ten", plat::StoreStatus::Unreadable, 0},
                 {"", plat::StoreStatus::Unreadable, 0}, {"99999999999", plat::StoreStatus::Unreadable, 0}};
    for (const Case& c : cases) {
        RegSetValueExA(k, "typed", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.text), DWORD(strlen(c.text) + 1));
        n = 0;
        EXPECT_EQ(plat::storeReadNumber("settings/typed", n), c.want) << c.text;
        if (c.want == plat::StoreStatus::Ok) {
            EXPECT_EQ(n, c.value) << c.text;
        }
    }
    const BYTE blob[3] = {1, 2, 3};
    RegSetValueExA(k, "blob", 0, REG_BINARY, blob, 3);
    EXPECT_EQ(plat::storeReadString("settings/blob", s), plat::StoreStatus::Unreadable);
    RegCloseKey(k);
}

TEST_F(Win32LayerTest, WorkDirFromTheMachinesKeyUnlessTheUserHasOne) {
    HKEY machine = nullptr;
    // Creating a key under HKEY_LOCAL_MACHINE can be refused to an ordinary user, and the test is
    // then skipped, not failed.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, storeKey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &machine,
                        nullptr) != ERROR_SUCCESS)
        GTEST_SKIP() << "the machine's key needs administrator rights here";
    const char dir[] = "C:\\Installed";
    RegSetValueExA(machine, "wkdir", 0, REG_SZ, reinterpret_cast<const BYTE*>(dir), sizeof dir);
    // A second value in the same key, to show that the machine's key is not consulted for other
    // names.
    RegSetValueExA(machine, "last2dofilename", 0, REG_SZ, reinterpret_cast<const BYTE*>(dir), sizeof dir);
    RegCloseKey(machine);

    std::string s;
    EXPECT_TRUE(plat::storeKeyExists("")) << "an installer's key counts as set up";
    EXPECT_FALSE(plat::prepareFirstStart());
    EXPECT_EQ(plat::storeReadString("wkdir", s), plat::StoreStatus::Ok);
    EXPECT_EQ(s, dir);
    EXPECT_NE(plat::storeReadString("last2dofilename", s), plat::StoreStatus::Ok) << "only wkdir comes from there";
    // Once the user's key has a wkdir of its own, that one wins over the machine's.
    plat::storeWriteString("wkdir", "C:\\Mine");
    EXPECT_EQ(plat::storeReadString("wkdir", s), plat::StoreStatus::Ok);
    EXPECT_EQ(s, "C:\\Mine");
    // The machine's key is deleted here, so that a later run does not find an installation.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, storeKey().c_str());
}

TEST_F(Win32LayerTest, TheRunningCopyGetsLinesThroughItsPipeOnTheUiThread) {
    std::vector<std::string> lines;
    bool onUi = true;
    plat::onInstanceLine([&](const std::string& l) {
        onUi &= plat::isUiThread();
        lines.push_back(l);
        return l == "show";
    });
    ASSERT_EQ(plat::claimInstance(work, "show"), plat::InstanceClaim::Owner);
    std::string first, second, third;
    bool otherFolder = true;
    // The running copy makes the pipe's next instance while it serves the
    // one before. Each send first waits until that instance is there, so a
    // slow machine cannot run out the sender's own short wait for a free one.
    const std::string pipe = plat::instanceSocketPath(work);
    auto send = [&](const std::string& line, std::string* reply) {
        EXPECT_TRUE(WaitNamedPipeA(pipe.c_str(), 30000)) << "no free instance of the pipe";
        plat::sendInstanceLine(work, line, reply);
    };
    onWorker([&] {
        send("show", &first);
        send("what", &second);
        send(std::string(40, 'x'), &third);
        otherFolder = plat::sendInstanceLine(root, "show");
    });
    EXPECT_EQ(first, "ok");
    EXPECT_EQ(second, "bad");
    EXPECT_EQ(third, "bad");
    EXPECT_FALSE(otherFolder) << "each working directory has its own copy";
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], std::string(plat::MaxInstanceLine + 1, 'x')) << "a long line is cut";
    EXPECT_TRUE(onUi);
    plat::releaseInstance();
    EXPECT_FALSE(plat::sendInstanceLine(work, "show"));
    plat::onInstanceLine(nullptr);
}

TEST_F(Win32LayerTest, ClipboardCarriesWindows1252AndGivesQuestionMarksForTheRest) {
    ASSERT_TRUE(plat::clipboardSetText("\x80 5 \xe9t\xe9"));
    std::string got;
    ASSERT_TRUE(plat::clipboardGetText(got));
    EXPECT_EQ(got, "\x80 5 \xe9t\xe9");

    // Another program's text with characters that have no byte: a Cyrillic
    // letter and one beyond U+FFFF (a surrogate pair) become one '?' each.
    const wchar_t text[] = L"a\x0416" L"b\xD83D\xDE00" L"c";
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // SetClipboardData requires movable memory. The size includes the terminating zero, by which a
    // reader of CF_UNICODETEXT finds the end.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
    std::memcpy(GlobalLock(mem), text, sizeof text);
    GlobalUnlock(mem);
    // From here on the system owns the memory, so it is not freed here.
    SetClipboardData(CF_UNICODETEXT, mem);
    CloseClipboard();
    ASSERT_TRUE(plat::clipboardGetText(got));
    EXPECT_EQ(got, "a?b?c");
}

TEST_F(Win32LayerTest, TextConvertsBetweenUtf8AndWindows1252) {
    struct Case {
        std::string utf8, cp1252;
    } cases[] = {{"plain", "plain"},
                 {"\xe2\x82\xac", "\x80"},        // euro sign
                 {"caf\xc3\xa9", "caf\xe9"},
                 {"\xe2\x84\xa2", "\x99"}};       // trade mark
    for (const Case& c : cases) {
        EXPECT_EQ(plat::utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
        EXPECT_EQ(plat::cp1252ToUtf8(c.cp1252), c.utf8) << c.utf8;
    }
    // The Cyrillic letter's two bytes and the emoji's four vanish without a mark, whereas the
    // clipboard puts a question mark for each such character.
    EXPECT_EQ(plat::utf8ToCp1252("a\xd0\x96z\xf0\x9f\x98\x80"), "az") << "characters without a byte are dropped";
}

TEST_F(Win32LayerTest, WorkersReachTheUiThreadAndTheSystemTellsItsVersion) {
    bool ranOnUi = false;
    onWorker([&] { plat::runOnUiThread([&] { ranOnUi = plat::isUiThread(); }); });
    EXPECT_TRUE(ranOnUi);

    plat::OsInfo os = plat::osInfo();
    ASSERT_TRUE(os.ok);
    EXPECT_EQ(os.name, "Windows NT");
    EXPECT_EQ(std::count(os.release.begin(), os.release.end(), '.'), 2) << os.release;
    // The kernel's own version, not the one an old program without a
    // manifest is told (6.2 on every Windows since 8).
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof v;
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    auto get = reinterpret_cast<RtlGetVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlGetVersion")));
    ASSERT_NE(get, nullptr);
    get(&v);
    EXPECT_EQ(os.release.rfind(std::to_string(v.dwMajorVersion) + "." + std::to_string(v.dwMinorVersion) + ".", 0), 0u);
    EXPECT_EQ(os.servicePack, plat::win32::wideToCp1252(v.szCSDVersion, wcslen(v.szCSDVersion)));

    // The tick count moves in steps of up to about 16 ms, so a short sleep
    // may read as much less; a longer one shows the clock keeps up.
    plat::setMonotonicOverride(std::nullopt);
    const auto before = plat::monotonicMs();
    Sleep(100);
    EXPECT_GE(plat::monotonicMs() - before, 80);
}

TEST_F(Win32LayerTest, TheSessionsEndRunsTheHandlerBeforeTheSystemGoesOn) {
    std::vector<std::string> reasons;
    plat::watchSessionEnd([&](const std::string& r) { reasons.push_back(r); });
    HWND hidden = plat::win32::callWindow();
    ASSERT_NE(hidden, nullptr);
    // TRUE is the answer that agrees to the end; FALSE would hold it up.
    EXPECT_EQ(SendMessageA(hidden, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE) << "the program lets it end";
    SendMessageA(hidden, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);  // the end was called off
    SendMessageA(hidden, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    SendMessageA(hidden, WM_ENDSESSION, TRUE, 0);
    // The flag in lParam tells a logout from a shutdown. The call with FALSE adds no reason, so
    // three messages give two entries. They are compared without pumping messages, because
    // SendMessage returns after the handler has run.
    EXPECT_EQ(reasons, (std::vector<std::string>{"logout", "shutdown"}));
    plat::watchSessionEnd(nullptr);
}

// A one-shot HTTP server on the loopback address: it sends `reply` to its
// one caller (or nothing at all, holding the line, when `reply` is empty).
struct LoopbackServer {
    SOCKET listener = INVALID_SOCKET;
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);  // ends the hold early
    int port = 0;
    std::thread t;
    explicit LoopbackServer(std::string reply, int holdMs = 0) {
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
        listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in the zeroed address is 0, which lets the system choose a free one;
        // getsockname then tells which it was. Tests running side by side thus do not fight over a
        // port.
        bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        int len = sizeof a;
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        // Listening starts before the thread does, so a client that connects right after the
        // constructor finds the port open even if accept has not been reached.
        listen(listener, 1);
        // reply and holdMs are copied, since the thread runs on after the constructor's parameters
        // are gone.
        t = std::thread([this, reply, holdMs] {
            SOCKET c = accept(listener, nullptr, nullptr);
            // accept fails when the destructor closes the listener before anyone has called.
            if (c == INVALID_SOCKET) return;
            char buf[2048];
            recv(c, buf, sizeof buf, 0);
            if (!reply.empty()) send(c, reply.data(), int(reply.size()), 0);
            // With holdMs 0 this returns at once. Otherwise the connection stays open for that
            // time or until stop is set.
            WaitForSingleObject(stop, DWORD(holdMs));
            closesocket(c);
        });
    }
    // The event ends a hold and closing the listener ends a waiting accept, so the join cannot
    // hang on either. The event's handle is closed after the join, because the thread may be
    // waiting on it until then.
    ~LoopbackServer() {
        SetEvent(stop);
        closesocket(listener);
        t.join();
        CloseHandle(stop);
        WSACleanup();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/curver.php"; }
};

TEST_F(Win32LayerTest, HttpGetReadsThePageUpToItsBoundAndWithinItsTime) {
    {
        // The reply has no Content-Length, so the page ends where the server closes the
        // connection. Each server has its own block and is gone before the next one starts.
        LoopbackServer s("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<b>v1.6.0</b>");
        plat::HttpReply r = plat::httpGet(s.url(), "Klemmora test", 1000, 5000);
        EXPECT_TRUE(r.opened);
        EXPECT_TRUE(r.readOk);
        EXPECT_EQ(r.body, "<b>v1.6.0</b>");
    }
    {
        // A page that never ends: the first bytes up to the bound are enough.
        LoopbackServer s("HTTP/1.0 200 OK\r\n\r\n" + std::string(5000, 'x'), 3000);
        plat::HttpReply r = plat::httpGet(s.url(), "Klemmora test", 100, 5000);
        // 100 of the 5000 bytes are taken, and stopping at the bound counts as a good read
        // although the connection is still open.
        EXPECT_TRUE(r.readOk);
        EXPECT_EQ(r.body, std::string(100, 'x'));
    }
    {
        // A server that never answers is given up at the time allowed,
        // long before it would hang up by itself.
        LoopbackServer s("", 8000);
        const ULONGLONG start = GetTickCount64();
        plat::HttpReply r = plat::httpGet(s.url(), "Klemmora test", 100, 500);
        EXPECT_FALSE(r.opened);
        EXPECT_TRUE(r.body.empty());
        // The call may take 500 ms and the server holds for 8000. A limit of 5000 leaves a slow
        // machine plenty of room and still shows that it was not the server that ended the wait.
        EXPECT_LT(GetTickCount64() - start, 5000u);
    }
}

// A file:// address set by hand is read from the file, in the forms a
// Windows path takes in one; a missing file is no reply.
TEST_F(Win32LayerTest, HttpGetReadsAFileAddressFromTheFile) {
    fs::create_directories(work + "/my site");
    {
        std::FILE* f = std::fopen((work + "/my site/curver.php").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("<p>Current Version is v1.6.0</p>", f);
        std::fclose(f);
    }
    // The folder as Windows names it, with its drive.
    char full[MAX_PATH * 2] = {};
    GetFullPathNameA((work + "/my site").c_str(), sizeof full, full, nullptr);
    std::string slashed = std::string(full).substr(0, std::strlen(full) - std::strlen("/my site"));
    ASSERT_EQ(slashed[1], ':') << full;
    for (char& c : slashed)
        if (c == '\\') c = '/';
    for (const std::string& url :
         {"file:///" + slashed + "/my%20site/curver.php", "FILE:///" + slashed + "/my site/curver.php"}) {
        SCOPED_TRACE(url);
        plat::HttpReply r = plat::httpGet(url, "Klemmora test", 4096, 5000);
        EXPECT_TRUE(r.opened);
        EXPECT_TRUE(r.readOk);
        EXPECT_EQ(r.body, "<p>Current Version is v1.6.0</p>");
    }
    EXPECT_EQ(plat::httpGet("file:///" + slashed + "/my%20site/curver.php", "Klemmora test", 10, 5000).body,
              "<p>Current");
    plat::HttpReply missing = plat::httpGet("file:///" + slashed + "/nowhere/curver.php", "Klemmora test", 4096, 5000);
    EXPECT_FALSE(missing.opened);
    EXPECT_TRUE(missing.body.empty());
}

// The whole check of the program, against a real server on loopback: a
// newer published version asks the question, once.
TEST_F(Win32LayerTest, TheUpdateCheckAsksAboutTheNewerVersionItRead) {
    makeWorkFolders();
    startProgram();
    a().update.replyTimeoutMs = 5000;
    a().update.newerPauseMs = 10;
    LoopbackServer s("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<p>Current Version is v1.6.0</p>");
    std::string page = s.url();
    plat::storeWriteString("updatesite", page.substr(0, page.size() - std::string("/curver.php").size()));
    boxes.clear();
    answers.push_back(plat::IdNo);
    a().update.updateCheckDue = true;
    startVersionCheck(a());
    joinVersionCheck(a());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Klemmora Updates available");
    EXPECT_NE(boxes[0].text.find("Last version is v1.6.0."), std::string::npos) << boxes[0].text;
    EXPECT_EQ(a().log.lines.back(), "Thr: Chk done.");
}

// The working directory as the set-up names it (a drive and backslashes):
// the saved sheet's path, stored for the next start, has no other separator.
TEST_F(Win32LayerTest, TheLastSheetsPathIsWrittenWithBackslashesOnly) {
    char full[MAX_PATH * 2] = {};
    GetFullPathNameA(work.c_str(), sizeof full, full, nullptr);
    work = site.work = full;
    ASSERT_EQ(work.find('/'), std::string::npos) << work;
    makeWorkFolders();
    setClock(2026, 12, 14);
    startProgram();
    ASSERT_EQ(a().workDir, work);
    type("Plan the week");
    ctrl('s');
    std::string last;
    ASSERT_EQ(plat::storeReadString("last2dofilename", last), plat::StoreStatus::Ok);
    EXPECT_EQ(last, work + "\\dailytask\\2026\\12\\DailyTask_2026-12-14.pm2");
    EXPECT_TRUE(fs::exists(last));
}

}  // namespace
