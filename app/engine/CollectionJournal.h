#pragma once

#include "app/engine/CollectionEvents.h"
#include "app/engine/CommentCollection.h"
#include "app/journal/JournalRecords.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace korvex::journal {
class Journal;
}

namespace korvex::engine {

// A completed comment of `videoId` as the journal and the shared store keep it.
journal::CommentRecord CommentRecordOf(const std::string& videoId, const Comment& comment);

// Told a journal problem, once, for the user.
using JournalProblemSink = std::function<void(const std::string& problem)>;

// Writes one collection into the journal as it goes: its run (video, pages asked), every completed
// comment, and after each page the pages done and the cursor of the next, committed then, so that
// a kill loses at most the page being read. A journal that is missing or has stopped working is
// passed by; its first problem goes to `tell`.
class CollectionJournal : public CollectionObserver {
public:
    // `resumedRun`: the cut run this collection carries on; without one a new run is begun.
    CollectionJournal(journal::Journal* journal, std::string videoId, long long pages,
                      std::optional<std::int64_t> resumedRun, JournalProblemSink tell);

    void CollectionStarted(const std::string& videoId, const CollectionFigures& figures) override;
    void CommentCompleted(const Comment& comment, const CollectionFigures& figures) override;
    void PageDone(const std::string& nextCursor, const CollectionFigures& figures) override;
    void CollectionEnded(const CollectionEnd& end, const CollectionFigures& figures) override;

private:
    void Commit();

    journal::Journal* journal_;
    std::string videoId_;
    long long pages_;
    std::optional<std::int64_t> run_;
    JournalProblemSink tell_;
};

// How a comment's region lookup ended as the journal records it ("found", "none", "failed", or
// empty when it was not looked up), and back.
std::string RegionOutcomeText(RegionOutcome outcome);
RegionOutcome RegionOutcomeOf(const std::string& text);

// The settings a comment run is recorded with, and the pages asked for read back from them; 0
// when the text names none.
std::string CommentRunSettings(long long pages);
long long PagesOfCommentRun(const std::string& settings);

// A collection that was cut (a crash, a kill, a power cut) and can carry on where it was.
struct CutCollection {
    std::string videoId;
    std::int64_t runId = 0;
    long long pagesAsked = 0;
    long long pagesDone = 0;
    std::string nextCursor;                         // the cursor of the first page not done
    std::unordered_set<std::string> knownComments;  // CommentIdentity of its comments already held
};

// The comment collections a session left cut that have pages left, in the order they began.
std::vector<CutCollection> CutCollections(const journal::RestorableSession& session);

// What carries `cut` on: the page after the last one done, with the cursor saved for it, skipping
// what it had already given.
CollectionInputs ResumeInputs(const CutCollection& cut);

}  // namespace korvex::engine
