package org.quillmoor.game;

/** An older activity: it lacks JNIreportScores, and its follow prompt fails with an exception. */
public class GameActivity {
    public static native void JNISetExternalPath(String path);
    public static native void JNIStartFacebookInviteDialog();
    private native void nativeStart();

    public static void launch(String library) {
        System.load(library);
        new GameActivity().nativeStart();
    }

    public static void JNIshareTwitterImage(String path) { CallLog.recordText("JNIshareTwitterImage", path); }
    public static void JNIauthGameCenter() { CallLog.record("JNIauthGameCenter"); }
    public static void JNIshowGameCenter() { CallLog.record("JNIshowGameCenter"); }
    public static void JNIreportKills(int kills) { CallLog.record("JNIreportKills " + kills); }

    public static void JNIfollowOnTwitter() {
        CallLog.record("JNIfollowOnTwitter");
        throw new IllegalStateException("no Twitter account on this device");
    }

    public static void JNIinviteOnFB() {
        CallLog.record("JNIinviteOnFB");
        CallLog.acceptInviteOnOwnThread(GameActivity::JNIStartFacebookInviteDialog);
    }
}
