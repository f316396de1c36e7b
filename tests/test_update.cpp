// SPDX-License-Identifier: GPL-3.0-or-later
// The version check against a real HTTP server on the loopback interface.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "app/core/dispatch.h"
#include "app/dialogs/version_check.h"
#include "app/view/render.h"
#include "platform/events.h"
#include "platform/services.h"
#include "platform/store.h"
#include "platform/surface.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "tests/harness.h"

namespace {

std::string httpReply(const std::string& status, const std::string& body) {
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// A listening socket on 127.0.0.1 with a port of its own; -1 on failure.
int listenOnLoopback(int& port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd, 8) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

// A tiny HTTP server on 127.0.0.1 with a port of its own: it answers every
// request with one canned reply, or, when silent, accepts and never answers.
class LoopbackServer {
public:
    LoopbackServer(std::string reply, bool silent) : reply_(std::move(reply)), silent_(silent) {
        fd_ = listenOnLoopback(port_);
        if (fd_ >= 0) thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (int c : held_) close(c);
        close(fd_);
    }
    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<std::string> requests() {
        std::lock_guard<std::mutex> lock(m_);
        return requests_;
    }

private:
    bool readable(int fd, int ms) {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, ms) > 0;
    }
    std::string readRequest(int c) {
        std::string req;
        char buf[1024];
        while (req.find("\r\n\r\n") == std::string::npos && readable(c, 2000)) {
            ssize_t n = recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            req.append(buf, static_cast<std::size_t>(n));
        }
        return req;
    }
    void serve() {
        while (!stop_) {
            if (!readable(fd_, 20)) continue;
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            if (silent_) {
                held_.push_back(c);
                continue;
            }
            std::string req = readRequest(c);
            {
                std::lock_guard<std::mutex> lock(m_);
                requests_.push_back(req);
            }
            for (std::size_t sent = 0; sent < reply_.size();) {
                ssize_t n = send(c, reply_.data() + sent, reply_.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
            shutdown(c, SHUT_WR);
            readable(c, 500);  // let the client close first
            close(c);
        }
    }

    std::string reply_;
    bool silent_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex m_;
    std::vector<std::string> requests_;
    std::vector<int> held_;
};

// A server whose version page never ends: after the page's start it sends
// filler for as long as the client reads, counting what it sent.
class EndlessServer {
public:
    explicit EndlessServer(std::string start) : start_(std::move(start)) {
        fd_ = listenOnLoopback(port_);
        if (fd_ >= 0) thread_ = std::thread([this] { serve(); });
    }
    ~EndlessServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        close(fd_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::size_t sent() const { return sent_; }

private:
    static bool ready(int fd, short events, int ms) {
        pollfd p{fd, events, 0};
        return poll(&p, 1, ms) > 0 && (p.revents & events);
    }
    bool sendAll(int c, const std::string& bytes) {
        for (std::size_t done = 0; done < bytes.size();) {
            if (stop_) return false;
            if (!ready(c, POLLOUT, 20)) continue;
            ssize_t n = send(c, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
            sent_ += static_cast<std::size_t>(n);
        }
        return true;
    }
    void serve() {
        std::string filler(16 * 1024, 'x');
        while (!stop_) {
            if (!ready(fd_, POLLIN, 20)) continue;
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            char buf[4096];
            std::string req;
            while (req.find("\r\n\r\n") == std::string::npos && ready(c, POLLIN, 2000)) {
                ssize_t n = recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                req.append(buf, static_cast<std::size_t>(n));
            }
            // No length and no end: the body lasts until the client hangs up.
            if (sendAll(c, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n" + start_))
                while (sendAll(c, filler)) {
                }
            close(c);
        }
    }

    std::string start_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> sent_{0};
    std::thread thread_;
};

long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// A loopback port with nothing listening on it.
int closedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), len);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

const std::vector<std::string> UpToStep50 = {"Thr: Checking for newer version..", "Step 10..", "Step 20..",
                                             "Step 30..", "Step 40..", "Step 50.."};
const std::vector<std::string> NoReply = {"Thr: Checking for newer version..", "Step 10..", "Step 20..",
                                          "Step 30.."};

std::vector<std::string> found(const std::string& version) {
    auto lines = UpToStep50;
    lines.push_back(version + " is the last Klemmora version");
    lines.push_back("Thr: Chk done.");
    return lines;
}

std::vector<std::string> searchFailed() {
    auto lines = UpToStep50;
    lines.push_back("cur ver search failed!");
    return lines;
}

std::string question(const std::string& published) {
    return "A newer version exist.\n\nYou have v1.5.1\nLast version is " + published +
           ".\nDo you want to download it from the Vandel web site?";
}

class UpdateTest : public KlemmoraTest {
protected:
    void SetUp() override {
        KlemmoraTest::SetUp();
        makeWorkFolders();
        startProgram();
        // Keep the bounds real but short, so a silent server costs a second.
        a().update.replyTimeoutMs = 1000;
        a().update.newerPauseMs = 10;
        boxes.clear();
    }
    void useSite(const std::string& root) { plat::storeWriteString("updatesite", root); }
    // Runs one check to its end and returns the log lines it wrote.
    std::vector<std::string> check() {
        std::size_t mark = a().log.lines.size();
        a().update.updateCheckDue = true;
        startVersionCheck(a());
        joinVersionCheck(a());
        EXPECT_FALSE(a().update.versionCheckRunning);
        EXPECT_FALSE(a().update.updateCheckDue);
        return {a().log.lines.begin() + static_cast<long>(mark), a().log.lines.end()};
    }
    std::vector<std::string> checkAgainst(const std::string& reply) {
        LoopbackServer server(reply, false);
        useSite(server.url());
        return check();
    }
    std::vector<std::string> checkBody(const std::string& body) { return checkAgainst(httpReply("200 OK", body)); }
};

struct Published {
    std::string body;
    std::string version;
    bool newer;
};

}  // namespace

TEST_F(UpdateTest, PublishedVersionsAreComparedByteByByte) {
    const Published cases[] = {
        {"<p>Current Version is v1.5.2</p>", "v1.5.2", true},
        {"<p>Current Version is v1.6.0</p>", "v1.6.0", true},
        {"Current Version is v2.0.0", "v2.0.0", true},
        {"<p>Current Version is v1.10.0</p>", "v1.10.", false},
        {"<p>Current Version is V1.6.0</p>", "V1.6.0", false},
        {"<p>Current Version is v1.5.1</p>", "v1.5.1", false},
        {"<p>Current Version is v1.5.0</p>", "v1.5.0", false},
        {"Current Version is v1.5", "v1.5", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        a().update.newerNoticeShown = false;
        boxes.clear();
        answers.push_back(plat::IdNo);
        EXPECT_EQ(checkBody(c.body), found(c.version));
        ASSERT_EQ(boxes.size(), c.newer ? 1u : 0u);
        EXPECT_EQ(a().update.newerNoticeShown.load(), c.newer);
        if (!c.newer) {
            answers.clear();
            continue;
        }
        EXPECT_EQ(boxes[0].text, question(c.version));
        EXPECT_EQ(boxes[0].caption, "Klemmora Updates available");
        EXPECT_EQ(boxes[0].flags, plat::MbYesNo | plat::MbIconInformation);
        EXPECT_TRUE(boxes[0].owned);
    }
    EXPECT_TRUE(urlsOpened.empty());
}

TEST_F(UpdateTest, TheRequestAsksForTheVersionPageWithTheProgramsUserAgent) {
    LoopbackServer server(httpReply("200 OK", "Current Version is v1.5.1"), false);
    useSite(server.url() + "/");
    check();
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("GET /curver.php HTTP/1.1\r\n", 0), 0u) << requests[0];
    EXPECT_NE(requests[0].find(std::string("User-Agent: ") + UpdateUserAgent), std::string::npos) << requests[0];
}

TEST_F(UpdateTest, YesOpensTheSiteRootAndTheQuestionComesOncePerRun) {
    LoopbackServer server(httpReply("200 OK", "Current Version is v1.6.0\n"), false);
    useSite(server.url());
    answers.push_back(plat::IdYes);
    EXPECT_EQ(check(), found("v1.6.0"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(urlsOpened, std::vector<std::string>{server.url()});
    // A second newer result in the same run only logs.
    EXPECT_EQ(check(), found("v1.6.0"));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(urlsOpened.size(), 1u);
    EXPECT_TRUE(a().update.newerNoticeShown);
}

TEST_F(UpdateTest, RepliesWithoutAUsableMarkerEndTheSearch) {
    std::string pad(4090, 'a');
    EXPECT_EQ(checkBody(""), searchFailed());
    EXPECT_EQ(checkBody("<html>Klemmora 1.5.2 is out</html>"), searchFailed());
    EXPECT_EQ(checkAgainst(httpReply("404 Not Found", "<h1>Not Found</h1>")), searchFailed());
    // Only the first 4095 bytes of one 4096-byte read take part.
    EXPECT_EQ(checkBody(pad + "Current Version is v1.6.0"), searchFailed());
    EXPECT_EQ(checkBody(pad.substr(0, 4077) + "Current Version is v1.6.0"), searchFailed());
    // The reply is searched as a zero-terminated text.
    EXPECT_EQ(checkBody(std::string("abc\0Current Version is v1.6.0", 29)), searchFailed());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(UpdateTest, ShortOrOddVersionFieldsAreReadAsTheyAre) {
    std::string pad(4095 - 19 - 3, 'a');
    // The marker ends three bytes before the forced zero: "v1." is all that is left.
    EXPECT_EQ(checkBody(pad + "Current Version is v1.6.0"), found("v1."));
    EXPECT_EQ(checkBody("Current Version is "), found(""));
    // A long page is fine when the marker comes early.
    EXPECT_EQ(checkBody("Current Version is v1.5.0\n" + std::string(20000, 'x')), found("v1.5.0"));
    // Control bytes stay out of the log line; the comparison sees them raw.
    EXPECT_EQ(checkBody(std::string("Current Version is \x01\x02\r\n\x7f", 24) + "abc"), found("?????a"));
    EXPECT_EQ(checkBody(std::string("Current Version is v2\0.0.0", 26)), found("v2"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, question("v2"));
}

// A page that never ends is read only up to the reply buffer; the reply is
// dropped there, well before the time limit, and memory stays put.
TEST_F(UpdateTest, AnEndlessReplyIsCutAtTheReadBound) {
    EndlessServer server("<p>Current Version is v1.6.0</p>\n");
    long before = residentKb();
    plat::HttpReply reply;
    std::thread worker([&] { reply = plat::httpGet(server.url() + "/curver.php", UpdateUserAgent, ReplyBufferBytes, 10000); });
    worker.join();
    EXPECT_TRUE(reply.opened);
    EXPECT_TRUE(reply.readOk);
    EXPECT_EQ(reply.body.size(), ReplyBufferBytes);
    EXPECT_EQ(reply.body.rfind("<p>Current Version is v1.6.0</p>\nxxx", 0), 0u);
    EXPECT_LE(reply.received, 64u * 1024);
    EXPECT_GT(server.sent(), ReplyBufferBytes);
    EXPECT_LT(residentKb() - before, 32 * 1024) << "kB more in use after the reply";

    // The whole check, with its one-second limit, finds the version.
    useSite(server.url());
    answers.push_back(plat::IdNo);
    EXPECT_EQ(check(), found("v1.6.0"));
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(UpdateTest, NoReplyEndsAfterStep30WithTheFlagsClear) {
    // Nothing answers here, so the bound's length only sets how long this waits.
    a().update.replyTimeoutMs = 200;
    {
        LoopbackServer silent("", true);
        useSite(silent.url());
        EXPECT_EQ(check(), NoReply);
    }
    useSite("http://127.0.0.1:" + std::to_string(closedPort()));
    EXPECT_EQ(check(), NoReply);
    useSite("http://klemmora-nowhere.invalid");
    EXPECT_EQ(check(), NoReply);
    useSite("file://" + work + "/no-such-site");
    EXPECT_EQ(check(), NoReply);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(UpdateTest, TheOfflineCopyOfTheSiteIsReadFromAFileAddress) {
    writeBytes(path("site/curver.php"), "<p>Current Version is v1.5.1</p>\n");
    useSite("file://" + work + "/site");
    EXPECT_EQ(check(), found("v1.5.1"));
}

TEST_F(UpdateTest, TheShippedVersionPageNamesThisRelease) {
    std::string site = std::filesystem::path(KLEMMORA_SOURCE_DIR) / "site";
    useSite("file://" + site);
    EXPECT_EQ(check(), found("v1.5.1"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(UpdateTest, TheNoticeShowsUntilItsTimerFires) {
    LoopbackServer server(httpReply("200 OK", "Current Version is v1.5.1"), false);
    useSite(server.url());
    startVersionCheck(a());
    EXPECT_TRUE(plat::noticeWindowOpen());
    EXPECT_TRUE(plat::timerActive(TimerNotice));
    joinVersionCheck(a());
    dispatch(a(), {plat::EventKind::Timer, TimerNotice});
    EXPECT_FALSE(plat::noticeWindowOpen());
    EXPECT_FALSE(plat::timerActive(TimerNotice));
}

TEST_F(UpdateTest, PageButtonsWaitWhileTheWorkerRunsAndExitDoesNotHang) {
    LoopbackServer silent("", true);
    useSite(silent.url());
    std::size_t mark = a().log.lines.size();
    startVersionCheck(a());
    while (!a().update.versionCheckRunning && a().update.workerActive) plat::processEvents();
    ASSERT_TRUE(a().update.versionCheckRunning);
    lclick(594, 14);
    EXPECT_EQ(a().view.currentPage, PageTodo);
    // A second check waits for the first; their lines do not mix.
    startVersionCheck(a());
    joinVersionCheck(a());
    std::vector<std::string> lines(a().log.lines.begin() + static_cast<long>(mark), a().log.lines.end());
    std::vector<std::string> twice = NoReply;
    twice.insert(twice.end(), NoReply.begin(), NoReply.end());
    EXPECT_EQ(lines, twice);
    lclick(594, 14);
    EXPECT_EQ(a().view.currentPage, PageInventory);
    // Exit while a worker waits for its reply.
    startVersionCheck(a());
    command(CmdShutdownNow);
    EXPECT_TRUE(a().destroyed);
    EXPECT_FALSE(a().update.versionCheckRunning);
    EXPECT_EQ(a().log.lines.back(), "Step 30..");
}

TEST_F(UpdateTest, Message1026ArmsTheCheckOnceThroughTimer401) {
    sendUser(a(), MsgSwitchUpdateTimer, 1);
    EXPECT_TRUE(plat::timerActive(TimerUpdateCheck));
    EXPECT_FALSE(a().update.updateCheckDue);
    dispatch(a(), {plat::EventKind::Timer, TimerUpdateCheck});
    EXPECT_TRUE(a().update.updateCheckDue);
    EXPECT_FALSE(plat::timerActive(TimerUpdateCheck));
}

TEST_F(UpdateTest, Message1026WithZeroStopsTheTimerAndDrawsTheMarkerFrame) {
    sendUser(a(), MsgSwitchUpdateTimer, 1);
    lclick(594, 14);  // page 1 is shown
    plat::Surface* dimmedSkin = surf(a(), PageInventory, DimmedSkin);
    std::uint32_t untouched = plat::pixelAt(dimmedSkin, 3, 60);
    sendUser(a(), MsgSwitchUpdateTimer, 0);
    EXPECT_FALSE(plat::timerActive(TimerUpdateCheck));
    for (SurfaceRole role : {FocusedPage, FocusedSkin, DimmedPage})
        for (int y = 0; y < 21; ++y)
            for (int x = 0; x < 7; ++x)
                ASSERT_EQ(plat::pixelAt(surf(a(), PageInventory, role), 1 + x, 55 + y),
                          plat::pixelAt(a().gfx.markerStrip, x, y))
                    << role << " " << x << "," << y;
    EXPECT_EQ(plat::pixelAt(dimmedSkin, 3, 60), untouched);
    EXPECT_FALSE(a().update.updateCheckDue);
}

class SiteRootTest : public KlemmoraTest {};

TEST_F(SiteRootTest, TheWebsiteSettingNamesTheSite) {
    EXPECT_EQ(siteRoot(), "https://klemmora.org");  // no setting yet
    const std::pair<const char*, const char*> cases[] = {
        {"", "https://klemmora.org"},
        {"  ", "https://klemmora.org"},
        {"http://example.test/", "http://example.test"},
        {"https://example.test/klemmora//", "https://example.test/klemmora"},
        {" file:///home/u/Klemmora/site/ ", "file:///home/u/Klemmora/site"},
        {"file:///", "file://"},
        {"example.test", "http://example.test"},
    };
    for (const auto& [stored, root] : cases) {
        plat::storeWriteString("website", stored);
        EXPECT_EQ(siteRoot(), root) << stored;
        plat::storeWriteString("updatesite", stored);
        EXPECT_EQ(updateSiteRoot(), root) << stored;
    }
}

// The set-up points the help pages at the offline copy; the update check
// still asks the project's own site until a place is set for it by hand.
TEST_F(SiteRootTest, TheUpdateCheckAsksTheHomePageWhateverTheHelpPagesOpen) {
    plat::storeWriteString("website", "file:///home/u/Klemmora/site");
    EXPECT_EQ(siteRoot(), "file:///home/u/Klemmora/site");
    EXPECT_EQ(updateSiteRoot(), "https://klemmora.org");
    EXPECT_EQ(std::string(HomePage), updateSiteRoot() + "/");
    plat::storeWriteString("updatesite", "http://127.0.0.1:8080/");
    EXPECT_EQ(updateSiteRoot(), "http://127.0.0.1:8080");
    EXPECT_EQ(siteRoot(), "file:///home/u/Klemmora/site");
}
