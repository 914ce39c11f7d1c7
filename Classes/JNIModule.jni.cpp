// Real JNI calls of the activity's static methods (QM_USE_JNI builds). The activity class is found
// once, by the native start hook on the activity's own thread (whose class loader sees the app's
// classes), and kept as a global reference; threads that are not attached yet are attached for
// their lifetime and detached when they end.
#ifdef QM_USE_JNI

#include <jni.h>

#include "JNIModule.h"
#include "engine/base/Log.h"
#include "engine/base/LogTags.h"

#ifndef QM_ACTIVITY_CLASS
#define QM_ACTIVITY_CLASS "org/quillmoor/game/GameActivity"
#endif

namespace {

JavaVM* javaVM = nullptr;
jclass activityClass = nullptr;  // global reference

// Detaches, at thread exit, a thread this file attached.
struct AttachedThread {
    bool attached = false;
    ~AttachedThread() {
        if (attached && javaVM) javaVM->DetachCurrentThread();
    }
};
thread_local AttachedThread attachedThread;

JNIEnv* threadEnv() {
    if (!javaVM) return nullptr;
    JNIEnv* env = nullptr;
    jint rc = javaVM->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (rc == JNI_EDETACHED) {
        if (javaVM->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) return nullptr;
        attachedThread.attached = true;
        return env;
    }
    return rc == JNI_OK ? env : nullptr;
}

// Clears a pending Java exception and logs it with its description; true if there was one.
bool clearException(JNIEnv* env, const char* what, const char* detail = "") {
    jthrowable error = env->ExceptionOccurred();
    if (!error) return false;
    env->ExceptionClear();
    std::string description = "unknown exception";
    jclass throwable = env->FindClass("java/lang/Throwable");
    jmethodID toString = throwable ? env->GetMethodID(throwable, "toString", "()Ljava/lang/String;") : nullptr;
    jstring text = toString ? static_cast<jstring>(env->CallObjectMethod(error, toString)) : nullptr;
    if (env->ExceptionCheck()) env->ExceptionClear();
    if (text) {
        const char* chars = env->GetStringUTFChars(text, nullptr);
        if (chars) description = chars;
        env->ReleaseStringUTFChars(text, chars);
        env->DeleteLocalRef(text);
    }
    if (throwable) env->DeleteLocalRef(throwable);
    env->DeleteLocalRef(error);
    qe::log(qe::LogLevel::Warning, qe::logtag::kJni, "%s%s: %s", what, detail, description.c_str());
    return true;
}

bool findActivityClass(JNIEnv* env) {
    if (activityClass) return true;
    jclass local = env->FindClass(QM_ACTIVITY_CLASS);
    if (!local) {
        clearException(env, "activity class " QM_ACTIVITY_CLASS " not found");
        return false;
    }
    activityClass = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return activityClass != nullptr;
}

}  // namespace

void JNIModuleAttachVM(JavaVM* vm) {
    javaVM = vm;
    if (JNIEnv* env = threadEnv()) findActivityClass(env);
}

bool JNIModule::callStaticVoid(const char* method, const char* signature, const Arg& arg) {
    JNIEnv* env = threadEnv();
    if (!env) {
        qe::log(qe::LogLevel::Warning, qe::logtag::kJni, "no Java VM for %s", method);
        return false;
    }
    if (!findActivityClass(env)) return false;
    jmethodID id = env->GetStaticMethodID(activityClass, method, signature);
    if (!id) {
        clearException(env, method, " not found");
        return false;
    }
    if (arg.kind == Arg::String) {
        jstring text = env->NewStringUTF(toJavaUTF(arg.text).c_str());
        if (!text) {
            clearException(env, method, ": no Java string");
            return false;
        }
        env->CallStaticVoidMethod(activityClass, id, text);
        env->DeleteLocalRef(text);
    } else if (arg.kind == Arg::Int) {
        env->CallStaticVoidMethod(activityClass, id, static_cast<jint>(arg.number));
    } else {
        env->CallStaticVoidMethod(activityClass, id);
    }
    return !clearException(env, method, " threw");
}

#endif
