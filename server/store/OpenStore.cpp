#include "server/store/SqlStore.h"

namespace records {

std::unique_ptr<Store> openStore(const std::string& database) {
    const bool postgres = database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0;
    if (database.empty()) throw StoreError("records store: no database given");
    return makeSqlStore(postgres ? sql::openPostgres(database) : sql::openSqlite(database));
}

} // namespace records
