# The game's native library for the Android app (ndk-build). The activity class is a build setting:
# QM_ACTIVITY_CLASS names it for the JNI lookups and QM_ACTIVITY_JNI_PREFIX gives the matching
# exported names of its native methods; change both together.
LOCAL_PATH := $(call my-dir)

include $(CLEAR_VARS)

LOCAL_MODULE := quillmoor_shared
LOCAL_MODULE_FILENAME := libquillmoor

QM_ROOT := $(LOCAL_PATH)/..
QM_SOURCE_DIRS := Classes skeleton engine/base engine/gfx engine/audio engine/scene engine/nodes \
                  engine/action engine/ui engine/platform
LOCAL_SRC_FILES := NativeEntryPoints.cpp \
    $(foreach dir,$(QM_SOURCE_DIRS),$(patsubst $(LOCAL_PATH)/%,%,$(wildcard $(QM_ROOT)/$(dir)/*.cpp)))

LOCAL_C_INCLUDES := $(QM_ROOT) $(QM_ROOT)/Classes $(QM_ROOT)/skeleton
LOCAL_CFLAGS := -DQM_USE_JNI \
    -DQM_ACTIVITY_CLASS=\"org/quillmoor/game/GameActivity\" \
    -DQM_ACTIVITY_JNI_PREFIX=Java_org_quillmoor_game_GameActivity_
LOCAL_CPPFLAGS := -std=c++17 -fexceptions -frtti
LOCAL_LDLIBS := -llog -landroid -lGLESv2 -lEGL

# Box2D, SDL2, SDL2_mixer, SQLite, pugixml and the header-only libraries come as prebuilt modules.
LOCAL_STATIC_LIBRARIES := box2d_static sqlite3_static pugixml_static
LOCAL_SHARED_LIBRARIES := SDL2 SDL2_mixer

include $(BUILD_SHARED_LIBRARY)

$(call import-module,third_party)
