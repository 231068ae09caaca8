#pragma once

#include "app/journal/Sqlite.h"

namespace korvex::journal {

enum class SchemaState { Ready, Newer, Failed };

// Brings a file to schema `version`: creates the tables of an empty file, upgrades one of an older
// schema keeping its rows, leaves a current one as it is, and touches nothing in a file of a newer
// schema (`found` then says which).
SchemaState PrepareSchema(SqliteDatabase& database, int version, int& found, SqliteError& error);

}  // namespace korvex::journal
