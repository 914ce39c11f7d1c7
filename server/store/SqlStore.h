#pragma once
// The Store over either backend's connection: the queue, duplicates and boards written once.
#include <memory>

#include "server/store/SqlConnection.h"
#include "server/store/Store.h"

namespace records {

std::unique_ptr<Store> makeSqlStore(std::unique_ptr<sql::SqlConnection> connection);

} // namespace records
