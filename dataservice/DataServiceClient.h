#pragma once

#include "platform/core/AppConfig.h"

#include <string>
#include <string_view>

namespace korvex::dataservice {

// Client of the outside data service: one GET to "/api.php" per page, answered with JSON text.
// Every call stands alone; the caller pages by passing back the previous answer's cursor ("0" for
// the first page). Failures give an empty or unusable text. Each worker creates its own client.
class DataServiceClient {
public:
    // The service's base address and token from the program's configuration.
    DataServiceClient();
    explicit DataServiceClient(const platform::AppConfig& config);

    // One page of videos for a keyword; `mode` 1 searches videos, any other mode places.
    std::string Search(std::string_view keyword, int mode, std::string_view cursor) const;

    // One page of the comments of a video.
    std::string GetComments(std::string_view awemeId, std::string_view cursor) const;

    // One page of the videos of a place.
    std::string GetPlaceVideos(std::string_view poiId, std::string_view cursor) const;

private:
    std::string Fetch(const std::string& query) const;

    std::string baseAddress_;
    std::string appToken_;  // a secret: never logged or shown
};

}  // namespace korvex::dataservice
