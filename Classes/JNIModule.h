#pragma once
// Calls of static void methods of the app's activity. Built with QM_USE_JNI (Android, and the shared
// library the JVM test loads) they are real JNI calls on the activity class named by the build
// setting QM_ACTIVITY_CLASS; otherwise they reach a native stand-in of the activity that logs each
// call and keeps reported scores in a leaderboard table of the save database.
//
// A missing method or a Java exception is logged (subsystem "JNI") and skipped; nothing is reported
// back to the caller.
#include <string>

#ifdef QM_USE_JNI
#include <jni.h>
#endif

class JNIModule {
public:
    static void shareTwitterImage(std::string path);
    static void authGameCenter();
    static void showGameCenter();
    // Two calls, each with its own lookup: a missing first method does not stop the second.
    static void reportScores(int score, int kills);
    static void followOnTwitter();
    static void inviteOnFB();

    // Text turned into modified UTF-8, which Java's NewStringUTF requires: a NUL becomes C0 80, a
    // character above U+FFFF becomes its two surrogates (three bytes each), and every byte that does
    // not start a well-formed UTF-8 character becomes U+FFFD.
    static std::string toJavaUTF(const std::string& text);

    // One argument of a call: none, an int ("(I)V") or a string ("(Ljava/lang/String;)V").
    struct Arg {
        enum Kind { None, Int, String } kind = None;
        int number = 0;
        std::string text;
    };
    // Looks the method up on the activity and calls it; false when it is missing or threw (logged).
    static bool callStaticVoid(const char* method, const char* signature, const Arg& arg);
};

#ifdef QM_USE_JNI
// Keeps the VM and a global reference to the activity class. Called by the native start hook on a
// thread that can see the app's classes.
void JNIModuleAttachVM(JavaVM* vm);
#endif
