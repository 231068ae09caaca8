#include "platform/curl/CurlHandles.h"

namespace korvex::platform {

bool EnsureCurlInitialised()
{
    // A function-local static is initialised exactly once, even when threads race to it.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return initialised;
}

}  // namespace korvex::platform
