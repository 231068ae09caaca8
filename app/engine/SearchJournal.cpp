/*
 * Turns search events into journal runs, with at most one run open at a time, held in run_. No
 * event marks the end of a keyword, so the next KeywordStarted or the final SearchEnded closes the
 * open run, and pagesLost_, set in between by PageLost, decides the reason written. Without a
 * journal nothing is written.
 */
#include "app/engine/SearchJournal.h"

#include "app/engine/CachedRegions.h"
#include "app/journal/Journal.h"

#include <utility>

namespace korvex::engine {

SearchJournal::SearchJournal(journal::Journal* journal, SearchMode mode, long long pages, JournalProblemSink tell)
    : journal_(journal),
      settings_(std::string(mode == SearchMode::Place ? "mode=place" : "mode=keyword") +
                " pages=" + std::to_string(pages)),
      tell_(std::move(tell))
{
}

void SearchJournal::KeywordStarted(const std::string& keyword, const SearchFigures&)
{
    if (!journal_)
        return;
    // Closes the previous keyword's run while pagesLost_ still speaks of it; the reset after it is
    // for the new keyword. At the first keyword no run is open and EndKeyword returns at once.
    EndKeyword(pagesLost_ ? "pages lost" : "finished");
    pagesLost_ = false;
    journal::RunRecord run;
    run.kind = "search";
    run.target = keyword;
    run.settings = settings_;
    run_ = journal_->BeginRun(run, SystemEpochSeconds());
    Commit();
}

void SearchJournal::PageLoaded(const std::string&, long long, const SearchFigures& figures)
{
    if (!journal_)
        return;
    if (run_)
        journal_->RecordPage(*run_, static_cast<int>(figures.page), {});
    // The page's own VideoFound events come after this call, so its rows wait for a later commit,
    // at the latest the one in SearchEnded.
    Commit();
}

// A run that lost a page is not finished: carried on, its keyword is searched again.
void SearchJournal::PageLost(const LostPage&, const SearchFigures&)
{
    pagesLost_ = true;
}

void SearchJournal::SearchEnded(const SearchEnd& end, const SearchFigures&)
{
    if (!journal_)
        return;
    switch (end.reason) {
    // The runs of earlier keywords are closed by now, so the flag speaks of the last keyword only.
    case SearchEndReason::Finished: EndKeyword(pagesLost_ ? "pages lost" : "finished"); break;
    case SearchEndReason::NoPlace: EndKeyword("no place"); break;
    case SearchEndReason::Stopped: EndKeyword("stopped"); break;
    }
    Commit();
}

void SearchJournal::EndKeyword(const std::string& reason)
{
    if (!run_)
        return;
    journal_->EndRun(*run_, reason, SystemEpochSeconds());
    run_.reset();
}

void SearchJournal::Commit()
{
    journal_->Commit();
    if (std::string problem = journal_->TakeProblem(); !problem.empty() && tell_)
        tell_(problem);
}

}  // namespace korvex::engine
