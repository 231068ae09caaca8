#pragma once

#include "app/store/PgConnection.h"

#include <string>

namespace korvex::store {

// Creates the store's tables in an empty database, or upgrades those of an older program, to
// `version`, in one transaction under a lock of its own, so that workers starting together do it
// once. A store of a newer schema is left as it is. Empty when the store is ready; otherwise why
// not, for the user.
std::string PrepareStoreSchema(PgConnection& connection, int version);

}  // namespace korvex::store
