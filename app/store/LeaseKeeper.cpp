#include "app/store/LeaseKeeper.h"

#include "platform/core/Log.h"

#include <memory>

namespace korvex::store {

LeaseKeeper::LeaseKeeper(const std::string& connection, const TakenVideo& video, int leaseSeconds,
                         std::function<void()> lost)
    : video_(video), leaseSeconds_(leaseSeconds), lost_(std::move(lost)), thread_([this, connection] { Keep(connection); })
{
}

LeaseKeeper::~LeaseKeeper()
{
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void LeaseKeeper::Keep(const std::string& connection)
{
    using Clock = std::chrono::steady_clock;
    const std::chrono::milliseconds interval(leaseSeconds_ * 1000 / 3);
    // Counted from before the take: the lease is surely held until then.
    Clock::time_point heldUntil = Clock::now() + std::chrono::seconds(leaseSeconds_);
    std::unique_ptr<Store> store;
    while (true) {
        {
            std::unique_lock lock(mutex_);
            if (wake_.wait_for(lock, interval, [this] { return ending_; }))
                return;
        }
        if (!store)
            store = Store::Open(connection).store;
        const Clock::time_point asked = Clock::now();
        const LeaseRenewal renewal = store ? store->Renew(video_, leaseSeconds_) : LeaseRenewal::Failed;
        if (renewal == LeaseRenewal::Renewed) {
            heldUntil = asked + std::chrono::seconds(leaseSeconds_);
            continue;
        }
        const bool unreachable = renewal == LeaseRenewal::Failed;
        // A store that cannot be reached now may be back before the lease runs out.
        if (unreachable && Clock::now() + interval < heldUntil) {
            store.reset();
            continue;
        }
        platform::LogWarning("store", "video " + video_.videoId + ": the lease of run " + std::to_string(video_.runId) +
                                          (unreachable ? " could not be renewed" : " was taken over"));
        lost_();
        return;
    }
}

}  // namespace korvex::store
