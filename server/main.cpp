// quillmoor-records: the records service. Serves the API (server/api) on one address, keeps players,
// runs and boards in one database (server/store) and plays submitted runs back with verifier threads
// (server/verify); or, with --verify-only, is just a pool of verifiers on a shared database.
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Log.h"
#include "server/api/Api.h"
#include "server/api/HttpServer.h"
#include "server/api/Limits.h"
#include "server/store/Store.h"
#include "server/verify/Verifier.h"
#include "server/verify/VerifierFlags.h"

namespace {

const char kUsage[] =
    "usage: quillmoor-records [options]\n"
    "  --listen HOST:PORT      address to serve (default 127.0.0.1:8787; port 0 picks a free one)\n"
    "  --database FILE|URL     an SQLite file (default records.db) or postgresql://...\n"
    "  --resources DIR         the game's Resources/ used to play runs back\n"
    "  --game PATH             the quillmoor binary that plays runs back (default: the one built beside)\n"
    "  --verifiers N           verifier threads in this process (default 2; 0 = none)\n"
    "  --verify-only           no HTTP: only verify runs from the database's queue\n"
    "  --rate-limit N          requests a second allowed per address and per token (default 20)\n"
    "  --allow-origin ORIGIN   a web origin whose pages may call the API (repeatable)\n"
    "  --user NAME             drop to this account once the port and the database are open\n"
    "  --help                  this text\n";

struct Options {
    std::string host = "127.0.0.1";
    int port = 8787;
    std::string database = "records.db";
    std::string resources = QM_RECORDS_DEFAULT_RESOURCES;
    std::string game = QM_RECORDS_DEFAULT_GAME;
    int verifiers = 2;
    bool verifyOnly = false;
    double rateLimit = records::limits::kDefaultRequestsPerSecond;
    std::vector<std::string> origins;
    std::string user;
    records::VerifierOptions verify;  // its playback limits and lease, from the --verify-* flags
};

// Ends the process with status 2 for a command line that can't be used, and shows the usage;
// fail() is for errors met after parsing.
[[noreturn]] void refuse(const std::string& message) {
    std::fprintf(stderr, "records: %s\n%s%s", message.c_str(), kUsage, records::kVerifierFlagsUsage);
    std::exit(2);
}

// Status 3 without the usage. std::exit doesn't unwind the stack, so the locals of main() are not
// destroyed on this path.
[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "records: %s\n", message.c_str());
    std::exit(3);
}

bool wholeNumber(const std::string& s, long lo, long hi, long& out) {
    // Nine digits at most keep std::stol from overflowing even a 32-bit long, and the digit test
    // refuses signs and spaces, so stol has nothing to throw about.
    if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::stol(s);
    // out is already written when the range test fails, so callers use it only after a true
    // result.
    return out >= lo && out <= hi;
}

void parseListen(const std::string& value, Options& o) {
    // The last colon separates the port, so a host may hold colons itself: "::1:8787" gives host
    // "::1" and port 8787. ":8787" is refused because its host is empty.
    const size_t colon = value.rfind(':');
    long port = 0;
    if (colon == std::string::npos || colon == 0 || !wholeNumber(value.substr(colon + 1), 0, 65535, port))
        refuse("--listen takes HOST:PORT, not \"" + value + "\"");
    o.host = value.substr(0, colon);
    o.port = int(port);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        // Steps i past the value so that the loop doesn't read it as the next flag; call it once
        // per flag. Whatever follows is taken as it stands, even text that begins with "--".
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) refuse(flag + " needs a value");
            return argv[++i];
        };
        long n = 0;
        if (flag == "--help") {
            std::fputs(kUsage, stdout);
            std::fputs(records::kVerifierFlagsUsage, stdout);
            std::exit(0);
        } else if (flag == "--listen") {
            parseListen(value(), o);
        } else if (flag == "--database") {
            o.database = value();
            if (o.database.empty()) refuse("--database needs a file or a postgresql:// URL");
        } else if (flag == "--resources") {
            o.resources = value();
        } else if (flag == "--game") {
            o.game = value();
        } else if (flag == "--verifiers") {
            if (!wholeNumber(value(), 0, 64, n)) refuse("--verifiers takes a whole number from 0 to 64");
            o.verifiers = int(n);
        } else if (flag == "--verify-only") {
            o.verifyOnly = true;
        } else if (flag == "--rate-limit") {
            if (!wholeNumber(value(), 1, 1000000, n)) refuse("--rate-limit takes a whole number from 1 to 1000000");
            o.rateLimit = double(n);
        } else if (flag == "--allow-origin") {
            o.origins.push_back(value());
        } else if (flag == "--user") {
            o.user = value();
        } else if (records::isVerifierFlag(flag)) {
            std::string error;
            if (!records::setVerifierFlag(flag, value(), o.verify, error)) refuse(error);
        } else {
            refuse("unknown option " + flag);
        }
    }
    // These checks need the whole command line, so they wait for the end of the loop; "--verifiers
    // 0 --verify-only" is refused in either order.
    if (const std::string problem = records::verifierOptionsProblem(o.verify); !problem.empty()) refuse(problem);
    if (o.verifyOnly && o.verifiers == 0) refuse("--verify-only needs at least one verifier");
    // With --verifiers 0 this process plays nothing back, so the game binary may be absent.
    if (o.verifiers > 0 && access(o.game.c_str(), X_OK) != 0) refuse("--game " + o.game + " is not a program");
    return o;
}

// The account of --user, looked up before anything is opened so a wrong name costs nothing.
struct Account {
    // Zero is root's id. The default Account stands for "no --user", and main() never passes it to
    // dropTo().
    uid_t uid = 0;
    gid_t gid = 0;
    std::string name;
};

Account lookUp(const std::string& user) {
    // getpwnam() returns storage that a later lookup may overwrite, so the fields are copied into
    // an Account at once.
    const passwd* pw = getpwnam(user.c_str());
    if (!pw) refuse("--user: there is no user " + user);
    return Account{pw->pw_uid, pw->pw_gid, pw->pw_name};
}

// An SQLite database opened as root for --user is handed to that account: its file and the WAL's
// files, which the account's own connections must write (those that root left behind included).
void handOver(const std::string& database, const Account& a) {
    // Only a local file opened as root needs a new owner: PostgreSQL and ":memory:" have no file
    // here, and without root there is nothing to hand over.
    if (database.rfind("postgres", 0) == 0 || database == ":memory:" || geteuid() != 0) return;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string path = database + suffix;
        struct stat st {};
        // A file that doesn't exist is passed over, and one that belongs to another account keeps
        // its owner.
        if (stat(path.c_str(), &st) == 0 && st.st_uid == 0 && chown(path.c_str(), a.uid, a.gid) != 0)
            fail("cannot hand " + path + " to user " + a.name + ": " + std::strerror(errno));
    }
}

// The order matters: files change owner while the process is still root, then the groups are set,
// and the user id goes last because giving it up also gives up the right to change groups.
void dropTo(const Account& a, const std::string& database) {
    handOver(database, a);
    // initgroups() needs privilege, so --user fails here in a process started without it.
    if (initgroups(a.name.c_str(), a.gid) != 0 || setgid(a.gid) != 0 || setuid(a.uid) != 0)
        fail("cannot drop to user " + a.name + ": " + std::strerror(errno));
    // Getting root back must fail after a full drop. For an account with uid 0 the call would
    // succeed by nature, so the test is left out.
    if (a.uid != 0 && setuid(0) == 0) fail("dropped to user " + a.name + " but could become root again");
    QE_LOGI("RECORDS", "running as user %s", a.name.c_str());
}

// Where the database is, for the log: a PostgreSQL URL without its user, password and parameters
// (a password may be one).
std::string describe(const std::string& database) {
    // After the scheme, "U:P@HOST/DB?k=v" is cut to "U:P@HOST/DB" and then to "HOST/DB". An SQLite
    // path is returned whole.
    const size_t scheme = database.find("://");
    if (database.rfind("postgres", 0) != 0 || scheme == std::string::npos) return database;
    std::string rest = database.substr(scheme + 3);
    // Parameters are cut before the search for '@': in "U:P@HOST/DB?k=a@b" the last '@' would
    // otherwise be the one in the parameter, leaving only "b".
    rest = rest.substr(0, rest.find('?'));
    const size_t at = rest.rfind('@');
    if (at != std::string::npos) rest = rest.substr(at + 1);
    return database.substr(0, scheme + 3) + rest;
}

// SIGTERM and SIGINT are taken by one thread, which calls stop; every other thread blocks them.
sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    const Account account = o.user.empty() ? Account{} : lookUp(o.user);
    sigset_t signals = stopSignals();
    // New threads inherit this mask, so it is set before any are started. Left unblocked, a stop
    // signal could end the process by its default action instead of waiting for sigwait().
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a connection the client has closed then fails with EPIPE instead of killing the
    // process.
    signal(SIGPIPE, SIG_IGN);

    try {
        // The returned store is dropped at once; this call prepares the database and reports a bad
        // one early. It runs before dropTo(), so files it creates as root are there for handOver()
        // to find.
        records::openStore(o.database);  // migrates to the current schema before anything serves
    } catch (const records::StoreError& e) {
        fail("cannot open the database " + describe(o.database) + ": " + e.what());
    }
    QE_LOGI("RECORDS", "database %s", describe(o.database).c_str());

    // Starts from the limits set by the --verify-* flags, then fills in what the general options
    // decide.
    records::VerifierOptions verifierOptions = o.verify;
    verifierOptions.database = o.database;
    verifierOptions.gameBinary = o.game;
    verifierOptions.resources = o.resources;
    verifierOptions.threads = o.verifiers;
    std::unique_ptr<records::VerifierPool> verifiers;
    const std::string database = o.database;

    if (o.verifyOnly) {
        // Privileges go before the pool exists, so its workers never run with the starting
        // account's rights.
        if (!o.user.empty()) dropTo(account, o.database);
        verifiers = std::make_unique<records::VerifierPool>(verifierOptions);
        try {
            verifiers->start();
        } catch (const std::runtime_error& e) {
            fail(e.what());
        }
        std::fprintf(stderr, "records: verifying with %d workers\n", o.verifiers);
        int caught = 0;
        // The main thread sleeps here until SIGTERM or SIGINT arrives; both are blocked, as
        // sigwait() requires.
        sigwait(&signals, &caught);
        verifiers->stop();
        return 0;
    }

    records::ApiOptions apiOptions;
    apiOptions.allowOrigins = o.origins;
    apiOptions.requestsPerSecond = o.rateLimit;
    records::Api api(apiOptions, [database] { return records::openStore(database); });
    records::HttpServer server(api);
    std::string error;
    // Binding comes before dropTo(), so root can take a port below 1024. The returned port is the
    // one logged, since port 0 in the options asks for a free one; a negative result means
    // failure, with the text in error.
    const int port = server.bind(o.host, o.port, error);
    if (port < 0) fail(error);
    try {
        // Also ahead of dropTo(), so that database files made up to this point are covered by the
        // change of owner.
        api.warmStores(records::limits::kHttpThreads);
    } catch (const records::StoreError& e) {
        fail("cannot open the database " + describe(o.database) + ": " + e.what());
    }
    if (!o.user.empty()) dropTo(account, o.database);
    // With --verifiers 0 the pointer stays null and submitted runs wait in the database for
    // verifiers in another process.
    if (o.verifiers > 0) {
        verifiers = std::make_unique<records::VerifierPool>(verifierOptions);
        try {
            verifiers->start();
        } catch (const std::runtime_error& e) {
            fail(e.what());
        }
    }

    // Uses signals and server by reference, so it has to be joined before main() returns. Its
    // stop() call is what lets serve() below come back on a signal.
    std::thread waiter([&] {
        int caught = 0;
        sigwait(&signals, &caught);
        QE_LOGI("RECORDS", "stopping (%s)", caught == SIGINT ? "SIGINT" : "SIGTERM");
        server.stop();
    });
    std::fprintf(stderr, "records: listening on %s:%d\n", o.host.c_str(), port);
    std::fflush(stderr);
    server.serve();
    // serve() also returns when the listening socket fails: wake the waiter so it can be joined.
    kill(getpid(), SIGTERM);
    // After an ordinary stop the waiter has already taken its signal. The extra SIGTERM then stays
    // pending, because it is blocked, and doesn't cut the shutdown short.
    waiter.join();
    if (verifiers) verifiers->stop();
    return 0;
}
