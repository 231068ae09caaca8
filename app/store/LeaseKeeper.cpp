#include "app/store/LeaseKeeper.h"

#include "platform/core/Log.h"


namespace korvex::store {

LeaseKeeper::LeaseKeeper(std::unique_ptr<Store>& held, const std::string& connection, const TakenVideo& video,
                         int leaseSeconds, std::function<void()> lost)
    : store_(held), video_(video), leaseSeconds_(leaseSeconds), lost_(std::move(lost)), thread_([this, connection] { Keep(connection); })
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
    // The take set the lease a moment before the keeper began, less one interval to be safe.
    Clock::time_point heldUntil = Clock::now() + std::chrono::seconds(leaseSeconds_) - interval;
    std::unique_ptr<Store>& store = store_;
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
