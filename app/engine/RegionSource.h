#pragma once

#include <string>

namespace korvex::engine {

// Why a lookup gave no answer about the commenter. A failed lookup says nothing of the region: it
// is never kept as "shows none", and it can be made again later.
enum class LookupFailure {
    None,
    NotLoaded,          // the profile page did not finish loading in time
    NavigationRefused,  // the browser refused the navigation or could not reach the page
    OtherDocument,      // the page holds another document than the one the navigation produced
    HttpStatus,         // the page came with a status other than 2xx
    Unreadable,         // the page could not be searched for the region element
    BrowserLost,        // the browser (or the program's tab) has gone
    Stopped,            // the collection was stopped during the lookup
};

// Where a region came from: the comment's own IP label in the service's answer, the commenter's
// profile page, or the journal's record of a profile page read before. None for no region read.
enum class RegionOrigin { None, Answer, ProfilePage, Cache };

// What a collection learns of one commenter's region.
struct RegionAnswer {
    std::string region;        // empty when none was found
    bool lookedUp = false;     // false when the lookup was skipped: the browser is known to be gone
    bool browserLost = false;  // this lookup was the first to find the browser gone
    // The profile page was loaded and searched for the region element, so an empty region means the
    // commenter shows none. False for a lookup that was skipped, stopped, lost the browser or never
    // saw the page load: its empty region says nothing about the commenter.
    bool pageRead = false;
    // Cache: taken from the journal, no page was opened for it; Answer: from the comment's own label.
    RegionOrigin origin = RegionOrigin::None;
    LookupFailure failure = LookupFailure::None;
    std::string cause{};  // a failure's detail for the log ("HTTP 404", "net::ERR_CONNECTION_REFUSED")

    bool Failed() const { return failure != LookupFailure::None; }
};

// What a comment's region cell stands for: a region found; the page read and showing none; the
// lookup failed (the region is unknown and can be looked up again); or no lookup at all (a comment
// without a profile page).
enum class RegionOutcome { NotLookedUp, Found, NoRegion, Failed };

RegionOutcome OutcomeOf(const RegionAnswer& answer);

// A failure as the log says it: "not loaded within 60 s", "HTTP 404", …
std::string LookupFailureText(const RegionAnswer& answer);

// Where the comment collection gets commenters' regions from: the program's browser, or a stand-in
// in tests. Called on the collection's thread; a lookup ends early when that worker is told to stop.
class RegionSource {
public:
    virtual ~RegionSource() = default;
    virtual RegionAnswer LookUp(const std::string& secUid) = 0;
};

// A source for a collection without a browser: every lookup is skipped (lookedUp false), and the
// region stays empty and unknown.
class NoLookups : public RegionSource {
public:
    RegionAnswer LookUp(const std::string&) override { return {}; }
};

}  // namespace korvex::engine
