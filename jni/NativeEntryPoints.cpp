// The native side of the app's activity: the start hook that creates the application and hands the
// Java VM to the JNI bridge, and the two native methods the activity calls back.
//
// The exported names follow JNI's rule for the activity class; QM_ACTIVITY_JNI_PREFIX is set together
// with QM_ACTIVITY_CLASS (see Android.mk).
#include <jni.h>

#include "GameApp.h"
#include "JNIModule.h"
#include "PlatformManager.h"
#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "engine/scene/Director.h"

#ifndef QM_ACTIVITY_JNI_PREFIX
#define QM_ACTIVITY_JNI_PREFIX Java_org_quillmoor_game_GameActivity_
#endif
#define QM_JOIN2(a, b) a##b
#define QM_JOIN(a, b) QM_JOIN2(a, b)
#define QM_NATIVE(name) QM_JOIN(QM_ACTIVITY_JNI_PREFIX, name)

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM*, void*) { return JNI_VERSION_1_6; }

// Called once by the activity before its view exists. The application lives until the process ends.
JNIEXPORT void JNICALL QM_NATIVE(nativeStart)(JNIEnv* env, jobject activity) {
    qe::log(qe::LogLevel::Debug, qe::logtag::kJni, "native start hook");
    static GameApp* app = nullptr;
    if (!app) app = new GameApp();
    JavaVM* vm = nullptr;
    if (env->GetJavaVM(&vm) == JNI_OK) JNIModuleAttachVM(vm);
}

// The path is accepted and not kept: nothing in the game reads an external path.
JNIEXPORT void JNICALL QM_NATIVE(JNISetExternalPath)(JNIEnv*, jclass, jstring) {}

// May arrive on any thread, while the game runs on its own; the dialog is opened on the main thread
// at the start of the next frame.
JNIEXPORT void JNICALL QM_NATIVE(JNIStartFacebookInviteDialog)(JNIEnv*, jclass) {
    qe::Director* director = qe::Director::peekInstance();
    if (!director) {
        qe::log(qe::LogLevel::Warning, qe::logtag::kJni, "invite dialog asked for before the game runs; dropped");
        return;
    }
    director->runOnMainThread([] { PlatformManager::getInstance()->FBFriendInviteHasCalled(); });
}

}  // extern "C"
