#pragma once

#include <string>

namespace korvex::engine {

// What a collection learns of one commenter's region.
struct RegionAnswer {
    std::string region;        // empty when none was found
    bool lookedUp = false;     // false when the lookup was skipped: the browser is known to be gone
    bool browserLost = false;  // this lookup was the first to find the browser gone
    // The profile page was loaded and searched for the region element, so an empty region means the
    // commenter shows none. False for a lookup that was skipped, stopped, lost the browser or never
    // saw the page load: its empty region says nothing about the commenter.
    bool pageRead = false;
    bool fromCache = false;  // the region was taken from the journal; no page was opened for it
};

// Where the comment collection gets commenters' regions from: the program's browser, or a stand-in
// in tests. Called on the collection's thread; a lookup ends early when that worker is told to stop.
class RegionSource {
public:
    virtual ~RegionSource() = default;
    virtual RegionAnswer LookUp(const std::string& secUid) = 0;
};

}  // namespace korvex::engine
