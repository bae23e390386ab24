package com.tavo.avatar.host;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

/**
 * The test host's messenger class (the module's default name): records what
 * the module sends and keeps the one registered face-driving callback.
 */
public final class AvatarMessenger {
    public static final String REFUSED = "{\"refuse\":true}";

    public static final List<String> sent = Collections.synchronizedList(new ArrayList<>());
    public static final List<String> calls = Collections.synchronizedList(new ArrayList<>());
    public static volatile FaceDrivingDataCallback callback;

    private AvatarMessenger() {}

    public static void sendMessageToApp(String message) {
        if (message.equals(REFUSED)) throw new IllegalStateException("the host refuses this text");
        sent.add(message);
    }

    public static void AVATARRemoveFaceDrivingDataCallback() {
        calls.add("remove");
        callback = null;
    }

    public static void AVATARRegisterFaceDrivingDataCallback(FaceDrivingDataCallback cb) {
        calls.add("register");
        callback = cb;
    }
}
