#pragma once

#include "app/engine/CollectionEvents.h"
#include "app/engine/Pacing.h"
#include "app/engine/RegionSource.h"
#include "dataservice/DataServiceClient.h"
#include "platform/core/AppConfig.h"

#include <optional>
#include <string>
#include <utility>
#include <unordered_set>

namespace korvex::engine {

struct CollectionInputs {
    CollectionInputs(std::string video, long long pagesAsked) : videoId(std::move(video)), pages(pagesAsked) {}

    std::string videoId;
    long long pages = 1;  // none below 1
    // Where a cut collection carries on: the first page not yet done and that page's cursor.
    long long firstPage = 1;
    std::string firstCursor = "0";
    // CommentIdentity of the comments already held. The page a collection was cut in is read again,
    // and what it had already given is skipped: no events, no lookup, no pause.
    std::unordered_set<std::string> knownComments;
    // The comment count the video's search answer showed, for telling how complete the collection is.
    std::optional<long long> shownComments{};
};

// The comment collection of one video without a window: the pages asked for, in order, each with
// the cursor of the answer before it ("0" first, or the cursor a cut collection saved); every
// comment's region from `regions`, and `pacing.afterComment` after every comment. With the
// configuration's RegionSource "answer", a comment whose answer carries an "ip_label" takes its
// region from there ("IP属地：" + label) and `regions` is asked only for the others; the pause, which
// paces profile pages, then follows only a comment whose lookup went to the browser (not one from
// its label, from the journal or skipped). Paging ends
// early where the service says its list ends: an answer with "has_more" 0 or false, or one whose
// cursor is the one just sent (asking again would only repeat it). A comment the service gives
// again in the run (same CommentIdentity) is not read twice. A page that fails its tries ends the
// collection as failed; an answer without comments is no failure. A failed lookup is counted and
// logged with its cause, and the collection goes on; after kFailuresToTell of them in a row the
// observer hears it once.
class CommentCollection {
public:
    CommentCollection(CollectionInputs inputs, const platform::AppConfig& config, RegionSource& regions,
                      Pacing pacing = {});

    // Runs the collection on the calling thread, a worker: it ends early when that worker is told
    // to stop, also in the middle of a request or a lookup. Returns what CollectionEnded reported.
    CollectionEnd Run(CollectionObserver& observer);

    // Failed lookups in a row, with the browser still there, before the user is told.
    static constexpr int kFailuresToTell = 3;

private:
    // The comment's region: from its label when the answer is the source and it has one, else from
    // `regions_`.
    RegionAnswer RegionOf(const Comment& comment);
    // Whether the pause follows the comment whose region was `answer`.
    bool PausesAfter(const RegionAnswer& answer) const;
    // Counts and logs a failed lookup; a lookup that gave an answer ends a run of failures.
    void NoteFailure(const RegionAnswer& answer, const std::string& secUid, CollectionFigures& figures);

    CollectionInputs inputs_;
    dataservice::DataServiceClient client_;
    RegionSource& regions_;
    platform::RegionSourceSetting regionSource_;
    Pacing pacing_;
    int failuresInRow_ = 0;
    bool failuresTold_ = false;
};

}  // namespace korvex::engine
