/*
 * Checks three services of the base layer: counted references with their autorelease pool, the
 * log, and the assertion macro. The pool and the log level are shared by the whole process, so the
 * tests drain what they have pooled and end with the level at Info. Deaths of objects are counted
 * outside the objects, since nothing can be asked of them afterwards.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "base_test_support.h"
#include "engine/base/Assert.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"

namespace {

// The counter belongs to the test and must outlive the object. With autoreleaseOnDeath set, the
// destructor puts another object into the pool, which is how a test adds to the pool in the middle
// of a drain.
struct Tracked : qe::Ref {
    int* destroyed;
    Ref* autoreleaseOnDeath = nullptr;
    explicit Tracked(int* d) : destroyed(d) {}
    ~Tracked() override {
        ++*destroyed;
        if (autoreleaseOnDeath) autoreleaseOnDeath->autorelease();
    }
};

TEST(AutoreleasePool, DrainReleasesEachPooledObjectOnce) {
    int destroyed = 0;
    auto* kept = new Tracked(&destroyed);
    auto* dropped = new Tracked(&destroyed);
    // The count of kept starts at 1, retain makes it 2 and the drain takes it back to 1. Pooling
    // alone does not raise it, so dropped goes from 1 to 0 and dies.
    kept->autorelease();
    kept->retain();  // a parent took it
    dropped->autorelease();
    EXPECT_TRUE(qe::AutoreleasePool::instance().contains(kept));

    qe::AutoreleasePool::instance().drain();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(kept->getReferenceCount(), 1);
    EXPECT_FALSE(qe::AutoreleasePool::instance().contains(kept));

    qe::AutoreleasePool::instance().drain();  // nothing pooled any more: kept must survive
    EXPECT_EQ(destroyed, 1);
    kept->release();
    EXPECT_EQ(destroyed, 2);
}

TEST(AutoreleasePool, ObjectAutoreleasedDuringDrainWaitsForTheNextDrain) {
    int destroyed = 0;
    auto* later = new Tracked(&destroyed);
    auto* first = new Tracked(&destroyed);
    // The object later is not pooled yet; it enters only when first dies inside the drain. If that
    // same drain went on to release it, destroyed would already be 2 at the first check.
    first->autoreleaseOnDeath = later;
    first->autorelease();

    qe::AutoreleasePool::instance().drain();
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(qe::AutoreleasePool::instance().contains(later));
    qe::AutoreleasePool::instance().drain();
    EXPECT_EQ(destroyed, 2);
}

TEST(AutoreleasePool, CreateHelperDeletesWhenInitFails) {
    // It is static because member functions of a local struct cannot use the automatic variables
    // around it. For the same reason it is set to 0 below, in case the test is run repeatedly in
    // one process.
    static int destroyed = 0;
    struct Maker : qe::Ref {
        bool init(bool ok) { return ok; }
        ~Maker() override { ++destroyed; }
    };
    destroyed = 0;
    EXPECT_EQ(qe::createAutoreleased<Maker>(false), nullptr);
    EXPECT_EQ(destroyed, 1);
    Maker* made = qe::createAutoreleased<Maker>(true);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(qe::AutoreleasePool::instance().contains(made));
    qe::AutoreleasePool::instance().drain();
    EXPECT_EQ(destroyed, 2);
}

TEST(Log, LinesReadLevelSubsystemMessageAndRespectTheLevel) {
    basetest::LogCapture capture;
    qe::setLogLevel(qe::LogLevel::Warning);
    QE_LOGI("TEXTURE", "dropped %d", 1);
    QE_LOGW("TEXTURE", "cannot decode %s", "x.png");
    QE_LOGE("STORE", "%s", "bad");
    qe::setLogLevel(qe::LogLevel::Debug);
    QE_LOGD("AUDIO", "n=%d", 7);
    qe::setLogLevel(qe::LogLevel::Info);
    QE_LOGD("AUDIO", "hidden");

    std::vector<std::string> want = {"WARNING: TEXTURE: cannot decode x.png", "ERROR: STORE: bad",
                                     "DEBUG: AUDIO: n=7"};
    EXPECT_EQ(capture.lines, want);
}

// A fixed buffer shorter than the message would lose the "|end" mark. The file is compared whole,
// so order and line ends count too.
TEST(Log, LongMessagesAreNotCutAndTheFileGetsEveryLine) {
    basetest::TempDir dir;
    std::string file = dir.path + "run.log";
    ASSERT_TRUE(qe::setLogFile(file));
    std::string big(2000, 'z');
    QE_LOGI("TEST", "%s|end", big.c_str());
    QE_LOGW("TEST", "second");
    ASSERT_TRUE(qe::setLogFile(""));
    EXPECT_EQ(basetest::readFile(file), "INFO: TEST: " + big + "|end\nWARNING: TEST: second\n");
    EXPECT_FALSE(qe::setLogFile(dir.path + "no/such/dir/x.log"));
}

TEST(AssertDeathTest, FailedAssertionPrintsTheMessageAndAborts) {
    // The lambda keeps the comma between the two variables out of the macro's argument list, and
    // it is why the expected function name is operator(). EXPECT_DEATH runs it in a child process,
    // so the abort does not end the test run.
    auto fail = [] {
        int max = 1, min = 2;
        QE_ASSERT(max > min, "max > min");
    };
    EXPECT_DEATH(fail(), "Assertion failed: max > min \\(max > min\\), file .*base_ref_log_test.cpp, "
                         "function operator\\(\\), line [0-9]+");
}

}  // namespace
