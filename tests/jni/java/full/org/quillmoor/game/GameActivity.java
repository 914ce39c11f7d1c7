package org.quillmoor.game;

/** The activity as the game sees it: the seven static methods it calls and its native methods. */
public class GameActivity {
    public static native void JNISetExternalPath(String path);
    public static native void JNIStartFacebookInviteDialog();
    private native void nativeStart();

    /** Loads the game's native library and runs its start hook, as the activity does when created. */
    public static void launch(String library) {
        System.load(library);
        new GameActivity().nativeStart();
    }

    public static void JNIshareTwitterImage(String path) { CallLog.recordText("JNIshareTwitterImage", path); }
    public static void JNIauthGameCenter() { CallLog.record("JNIauthGameCenter"); }
    public static void JNIshowGameCenter() { CallLog.record("JNIshowGameCenter"); }
    public static void JNIreportScores(int score) { CallLog.record("JNIreportScores " + score); }
    public static void JNIreportKills(int kills) { CallLog.record("JNIreportKills " + kills); }
    public static void JNIfollowOnTwitter() { CallLog.record("JNIfollowOnTwitter"); }

    public static void JNIinviteOnFB() {
        CallLog.record("JNIinviteOnFB");
        CallLog.acceptInviteOnOwnThread(GameActivity::JNIStartFacebookInviteDialog);
    }
}
