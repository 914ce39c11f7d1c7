// The JNI bridge against a real JVM. This process starts one JVM with the test activity's classes
// (QM_JNI_CLASSPATH), which loads the game's native library and runs its start hook; the game's
// calls then reach the Java methods, and Java calls back the two native entry points.
// QM_JNI_VARIANT says which activity is on the class path: "full" or "partial" (no JNIreportScores,
// a throwing follow prompt); each suite runs against its own.
#include <gtest/gtest.h>
#include <jni.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "JNIModule.h"
#include "PlatformManager.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/scene/Application.h"
#include "engine/scene/Director.h"

namespace {

// Runs the game's native calls against a live JVM and compares what Java recorded with what the
// game asked for. startJvm creates the JVM once and launches the activity, and every test in the
// process then shares that JVM and its call log. The fixture therefore clears the log before each
// test and captures native log lines while the test runs. Checks read both sides: Java's record
// through CallLog, and warnings through the log sink.
const char* const kActivity = "org/quillmoor/game/GameActivity";
const char* const kCallLog = "org/quillmoor/game/CallLog";

// Returns the environment of the thread that created the JVM, or null when the class path is
// unset, the JVM cannot start, the launch method is not found or launch throws. Success is kept in
// the static, so later tests reuse it.
JNIEnv* startJvm() {
    static JNIEnv* env = nullptr;
    if (env) return env;
    const char* cp = std::getenv("QM_JNI_CLASSPATH");
    if (!cp) return nullptr;
    // The option below keeps only a pointer into this string, so it has to live until
    // JNI_CreateJavaVM returns.
    std::string classPath = std::string("-Djava.class.path=") + cp;
    JavaVMOption options[2];
    options[0].optionString = const_cast<char*>(classPath.c_str());
    // Makes the JVM check the arguments and state of JNI calls, so misuse by the bridge is
    // reported.
    options[1].optionString = const_cast<char*>("-Xcheck:jni");
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_6;
    args.nOptions = 2;
    args.options = options;
    JavaVM* vm = nullptr;
    if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) return nullptr;
    jclass activity = env->FindClass(kActivity);
    jmethodID launch = activity ? env->GetStaticMethodID(activity, "launch", "(Ljava/lang/String;)V") : nullptr;
    if (!launch) return env = nullptr;
    jstring lib = env->NewStringUTF(QM_JNI_LIBRARY);
    env->CallStaticVoidMethod(activity, launch, lib);
    env->DeleteLocalRef(lib);
    env->DeleteLocalRef(activity);
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        return env = nullptr;
    }
    return env;
}

class BridgeTest : public ::testing::Test {
protected:
    // GTEST_SKIP and ASSERT_NE return from this helper only. SetUp does nothing after calling it,
    // and GoogleTest then leaves out the test body.
    void startFor(const char* variant) {
        const char* v = std::getenv("QM_JNI_VARIANT");
        if (!v || std::string(v) != variant) GTEST_SKIP() << "runs with the " << variant << " activity";
        env = startJvm();
        ASSERT_NE(env, nullptr) << "no JVM with the test activity";
        callStatic(kCallLog, "clear");
        qe::setLogSink([this](qe::LogLevel, const std::string& line) { logLines.push_back(line); });
    }
    // The sink captures this fixture, so it must be removed before the fixture and its logLines
    // are destroyed.
    void TearDown() override { qe::setLogSink(nullptr); }

    void callStatic(const char* cls, const char* method) {
        jclass c = env->FindClass(cls);
        env->CallStaticVoidMethod(c, env->GetStaticMethodID(c, method, "()V"));
        EXPECT_FALSE(env->ExceptionCheck());
        env->DeleteLocalRef(c);
    }
    // Returns a local reference that the caller has to delete after copying the text out.
    jstring callString(const char* method) {
        jclass c = env->FindClass(kCallLog);
        auto s = static_cast<jstring>(env->CallStaticObjectMethod(c, env->GetStaticMethodID(c, method, "()Ljava/lang/String;")));
        EXPECT_FALSE(env->ExceptionCheck());
        env->DeleteLocalRef(c);
        return s;
    }
    // The calls Java recorded, one a line.
    std::string javaCalls() {
        jstring s = callString("joined");
        const char* chars = env->GetStringUTFChars(s, nullptr);
        std::string out = chars;
        env->ReleaseStringUTFChars(s, chars);
        env->DeleteLocalRef(s);
        return out;
    }
    // The last string argument as Java holds it: its UTF-16 code units.
    std::u16string lastJavaText() {
        // Reads UTF-16 units with an explicit length rather than modified UTF-8, so an embedded
        // nul does not end the text and surrogate pairs can be compared unit by unit.
        jstring s = callString("lastText");
        const jchar* units = env->GetStringChars(s, nullptr);
        std::u16string out(reinterpret_cast<const char16_t*>(units), env->GetStringLength(s));
        env->ReleaseStringChars(s, units);
        env->DeleteLocalRef(s);
        return out;
    }
    bool logged(const std::string& part) const {
        for (const std::string& line : logLines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    JNIEnv* env = nullptr;
    std::vector<std::string> logLines;
};

// The variant is fixed for the process, so a run executes either these tests or those of
// PartialActivity and skips the others.
class FullActivity : public BridgeTest {
protected:
    void SetUp() override { startFor("full"); }
};
class PartialActivity : public BridgeTest {
protected:
    void SetUp() override { startFor("partial"); }
};

TEST_F(FullActivity, StartHookCreatesTheOneApplication) {
    qe::Application* app = qe::Application::getInstance();
    ASSERT_NE(app, nullptr);
    jclass activity = env->FindClass(kActivity);
    jstring lib = env->NewStringUTF(QM_JNI_LIBRARY);
    // Launches again in the JVM where startJvm has already done so; the pointer taken above must
    // still be the current application.
    env->CallStaticVoidMethod(activity, env->GetStaticMethodID(activity, "launch", "(Ljava/lang/String;)V"), lib);
    ASSERT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(qe::Application::getInstance(), app) << "a second start keeps the first application";
}

TEST_F(FullActivity, EachServiceCallReachesItsStaticMethodWithItsArguments) {
    PlatformManager* pm = PlatformManager::getInstance();
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*call)(PlatformManager*);
        const char* expected;
    };
    const Case cases[] = {
        {"share on Twitter", [](PlatformManager* p) { p->shareTWImage("/data/quillmoor/new_ss_zumbit.png"); },
         "JNIshareTwitterImage /data/quillmoor/new_ss_zumbit.png"},
        {"sign in", [](PlatformManager* p) { p->authGameCenter(); }, "JNIauthGameCenter"},
        {"show boards", [](PlatformManager* p) { p->showGameCenter(); }, "JNIshowGameCenter"},
        {"zero score still sent", [](PlatformManager* p) { p->reportScores(0, 7); }, "JNIreportScores 0\nJNIreportKills 7"},
        {"follow", [](PlatformManager* p) { p->followOnTwitter(); }, "JNIfollowOnTwitter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each expected text holds one case's calls alone, so the log is emptied before every
        // call. reportScores makes two calls, and their order is part of the expectation.
        callStatic(kCallLog, "clear");
        c.call(pm);
        EXPECT_EQ(javaCalls(), c.expected);
        EXPECT_FALSE(env->ExceptionCheck());
    }
    EXPECT_FALSE(logged("WARNING")) << "nothing failed";
}

TEST_F(FullActivity, StringsArriveAsTheirCharactersAndBadBytesAsReplacements) {
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string java;
    };
    // Each byte that cannot be decoded becomes its own U+FFFD: the cut-off E2 82 gives two, the
    // encoded surrogate ED A0 80 gives three. A valid four-byte sequence becomes a surrogate pair,
    // so a, U+1F600, b arrives as four units. Some literals are split before the b because a hex
    // escape would otherwise take it in as another digit.
    const Case cases[] = {
        {"ascii path", "/sdcard/new_ss_zumbit.png", u"/sdcard/new_ss_zumbit.png"},
        {"two- and three-byte", "k\xC3\xA4rp\xE2\x82\xAC", u"k\u00E4rp\u20AC"},
        {"beyond the basic plane", "a\xF0\x9F\x98\x80" "b", u"a\U0001F600b"},
        {"embedded nul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"stray byte", "a\xFF" "b", u"a\uFFFDb"},
        {"cut-off sequence", "a\xE2\x82", u"a\uFFFD\uFFFD"},
        {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JNIModule::shareTwitterImage(c.utf8);
        EXPECT_EQ(lastJavaText(), c.java);
        EXPECT_FALSE(env->ExceptionCheck());
    }
}

TEST_F(FullActivity, InviteAcceptedOnAnotherThreadOpensTheLinkShareOnTheMainThread) {
    PlatformManager* pm = PlatformManager::getInstance();
    auto* agent = dynamic_cast<LoggingFacebookAgent*>(pm->getFacebookAgent());
    ASSERT_NE(agent, nullptr);
    qe::Director* director = qe::Director::getInstance();
    // The agent may have opened dialogs earlier in this process, so the test compares against a
    // starting count.
    int before = agent->dialogsOpened();

    pm->inviteFriendsOnFB();
    // The second entry carries the name of the calling thread, which shows that the callback did
    // not come from the main one.
    EXPECT_EQ(javaCalls(), "JNIinviteOnFB\nJNIStartFacebookInviteDialog from invite-dialog");
    EXPECT_TRUE(logged("INFO: PLATFORM: invite pop up has been called"));
    EXPECT_EQ(agent->dialogsOpened(), before) << "the dialog waits for the main thread";

    // One pass of the main loop is enough to run the work handed over by the other thread.
    director->mainLoop(1.0f / 60);
    ASSERT_EQ(agent->dialogsOpened(), before + 1);
    EXPECT_TRUE(logged("FB invite system triggered"));
    const FacebookParams& p = agent->lastDialog();
    // Collecting the keys lets the comparison catch an extra parameter as well as an absent one.
    std::set<std::string> keys;
    for (const auto& kv : p) keys.insert(kv.first);
    EXPECT_EQ(keys, (std::set<std::string>{"dialog", "link", "name", "picture"}));
    EXPECT_EQ(p.at("dialog"), "shareLink");
    EXPECT_EQ(p.at("link"), pm->shareLink.storeLink);
    EXPECT_EQ(p.at("picture"), pm->shareLink.pictureLink);
    EXPECT_EQ(p.at("name"), "Quillmoor");
    EXPECT_TRUE(logged("INFO: FACEBOOK: dialog shareLink completed")) << "the completion message is logged";
}

TEST_F(FullActivity, ExternalPathChangesNothingTheGameReads) {
    // Taken before the Java call, so the last check compares the path with its earlier value.
    std::string writable = qe::FileUtils::getInstance().getWritablePath();
    jclass activity = env->FindClass(kActivity);
    jstring path = env->NewStringUTF("/storage/emulated/0/Android/data/org.quillmoor.game/files");
    env->CallStaticVoidMethod(activity, env->GetStaticMethodID(activity, "JNISetExternalPath", "(Ljava/lang/String;)V"),
                              path);
    ASSERT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(PlatformManager::getInstance()->getExternalSavePath(), "");
    EXPECT_EQ(qe::FileUtils::getInstance().getWritablePath(), writable);
}

TEST_F(PartialActivity, KillsStillArriveWhenTheScoreMethodIsMissing) {
    PlatformManager::getInstance()->reportScores(5, 12);
    // A failed method lookup leaves a Java exception pending, and it must be cleared before the
    // next JNI call. The kills arriving shows that this happened between the two reports.
    EXPECT_EQ(javaCalls(), "JNIreportKills 12");
    EXPECT_TRUE(logged("WARNING: JNI: JNIreportScores not found: java.lang.NoSuchMethodError"));
    EXPECT_FALSE(env->ExceptionCheck()) << "the lookup failure was cleared";
}

TEST_F(PartialActivity, ThrowingMethodIsLoggedAndClearedAndLaterCallsGoThrough) {
    PlatformManager::getInstance()->followOnTwitter();
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_TRUE(logged("WARNING: JNI: JNIfollowOnTwitter threw: java.lang.IllegalStateException: no Twitter account"));
    PlatformManager::getInstance()->showGameCenter();
    // The log is not cleared between the calls: the first entry shows that the throwing method was
    // really entered, the second that the bridge still works afterwards.
    EXPECT_EQ(javaCalls(), "JNIfollowOnTwitter\nJNIshowGameCenter");
}

}  // namespace
