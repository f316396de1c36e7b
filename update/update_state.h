// Flags shared between the UI thread and the version-check worker.
#pragma once
#include <atomic>
#include <memory>
#include <thread>

struct UpdateState {
    std::atomic<bool> updateCheckDue{false};
    std::atomic<bool> versionCheckRunning{false};
    std::atomic<bool> newerNoticeShown{false};
    std::unique_ptr<std::thread> worker;  // the last worker started
    bool timer401Active = false;
};
