#pragma once

#include "app/store/Store.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace korvex::store {

// Renews a taken video's lease every third of its length on a thread and a connection of its own,
// so that a slow page (a minute's lookups) never lets the lease run out under a live worker. The
// connection is `held` (opened on first use when empty), kept there for the keeper of the next
// video; nothing else uses it while a keeper lives. When
// the lease is lost (another worker took the video over) or cannot be renewed before it runs out
// (the store cannot be reached), `lost` is called once, on the keeper's thread. Ends, without
// waiting longer than the connection's own time-outs, when destroyed.
class LeaseKeeper {
public:
    LeaseKeeper(std::unique_ptr<Store>& held, const std::string& connection, const TakenVideo& video,
                int leaseSeconds, std::function<void()> lost);
    ~LeaseKeeper();
    LeaseKeeper(const LeaseKeeper&) = delete;
    LeaseKeeper& operator=(const LeaseKeeper&) = delete;

private:
    void Keep(const std::string& connection);

    std::unique_ptr<Store>& store_;
    TakenVideo video_;
    int leaseSeconds_;
    std::function<void()> lost_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool ending_ = false;
    std::thread thread_;
};

}  // namespace korvex::store
