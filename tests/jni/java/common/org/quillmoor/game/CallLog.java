package org.quillmoor.game;

import java.util.ArrayList;
import java.util.List;

/** What the game asked of the activity, in order, for the native test driver to read back. */
public final class CallLog {
    private static final List<String> calls = new ArrayList<>();
    private static String lastText = "";

    private CallLog() {}

    static synchronized void record(String call) {
        calls.add(call);
    }

    static synchronized void recordText(String method, String text) {
        calls.add(method + " " + text);
        lastText = text;
    }

    /** The calls so far, one a line. */
    public static synchronized String joined() {
        return String.join("\n", calls);
    }

    /** The last string argument exactly as Java received it. */
    public static synchronized String lastText() {
        return lastText;
    }

    public static synchronized void clear() {
        calls.clear();
        lastText = "";
    }

    /** Accepts the invite pop-up the way a real activity would: from a thread of its own. */
    static void acceptInviteOnOwnThread(Runnable nativeCall) {
        Thread t = new Thread(() -> {
            record("JNIStartFacebookInviteDialog from " + Thread.currentThread().getName());
            nativeCall.run();
        }, "invite-dialog");
        t.start();
        try {
            t.join();
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }
}
