import com.tavo.avatar.TavoModule;
import com.tavo.avatar.host.AvatarMessenger;
import com.tavo.avatar.host.FaceDrivingDataCallback;
import java.lang.reflect.Proxy;
import java.nio.file.Files;
import java.util.List;

/**
 * A Java host for the module: loads the library given as the first argument
 * and drives it as an app does. With "probe" as the second argument the
 * library is a test build of libtavo whose message handler also offers
 * "Echo" (sends the text back) and "EchoFace" (sends the last face record as
 * JSON), so that what crosses the bridge can be compared exactly.
 * Exits with status 1 on the first failed check.
 */
public final class JvmHostTest {
    private static void check(boolean ok, String what) {
        if (!ok) throw new AssertionError(what);
    }

    private static void checkEquals(Object expected, Object got, String what) {
        if (!expected.equals(got)) throw new AssertionError(what + ": expected <" + expected + "> got <" + got + ">");
    }

    private static String last(List<String> list) {
        synchronized (list) {
            return list.isEmpty() ? "" : list.get(list.size() - 1);
        }
    }

    private static String echo(String method, String text) {
        int before = AvatarMessenger.sent.size();
        TavoModule.sendMessage("AppMessageHandler", method, text);
        TavoModule.runFrame();
        checkEquals(before + 1, AvatarMessenger.sent.size(), method + " sends one text");
        return last(AvatarMessenger.sent);
    }

    // The face record as the module's JSON writer prints it.
    private static String faceJson(String uid, float[] euler, float[] weights) {
        StringBuilder b = new StringBuilder("{\"userID\":\"").append(uid).append("\",\"eulerAngles\":[");
        for (int i = 0; i < euler.length; ++i) b.append(i == 0 ? "" : ",").append(Float.toString(euler[i]));
        b.append("],\"blendShapes\":[");
        for (int i = 0; i < weights.length; ++i) b.append(i == 0 ? "" : ",").append(Float.toString(weights[i]));
        return b.append("]}").toString();
    }

    private static void deliverFromThread(FaceDrivingDataCallback cb, String uid, float[] euler, float[] weights)
            throws InterruptedException {
        Thread host = new Thread(() -> cb.OnAvatarFaceCallBack(uid, euler, weights), "face tracker");
        host.start();
        host.join();
    }

    public static void main(String[] args) throws Exception {
        System.load(args[0]);
        final boolean probe = args.length > 1 && args[1].equals("probe");
        final String content = Files.createTempDirectory("tavo-jvm").toString();

        check(TavoModule.create(content, 64, 64, TavoModule.RENDERER_NONE, false, null, null), "create");
        check(!TavoModule.create(content, 64, 64, TavoModule.RENDERER_NONE, false, null, null),
              "a second module is refused");
        TavoModule.runFrame();
        checkEquals(List.of("remove", "register"), List.copyOf(AvatarMessenger.calls), "first registration");
        FaceDrivingDataCallback first = AvatarMessenger.callback;
        check(first != null && Proxy.isProxyClass(first.getClass()), "the callback is a Java proxy");
        check(first.equals(first) && !first.equals(new Object()) && first.hashCode() == System.identityHashCode(first),
              "a proxy answers Object's methods itself");

        // Host messages, through the send-message entry.
        TavoModule.sendMessage("{\"messageType\":1006}");
        TavoModule.sendMessage("{\"messageType\":1001,\"content\":{\"url\":\"file:///模型/😀\"}}");
        TavoModule.sendMessage("not json");
        TavoModule.runFrame();

        // Face frames from a Java thread, through the registered proxy.
        final float[] euler = {0.5f, -0.25f, 1.0f};
        final float[] weights = new float[51];
        for (int i = 0; i < weights.length; ++i) weights[i] = (i % 4) * 0.25f;
        deliverFromThread(first, "用户😀", euler, weights);

        if (probe) {
            checkEquals(faceJson("用户😀", euler, weights), echo("EchoFace", ""), "the face frame arrives unchanged");
            final String text = "{\"messageType\":2003,\"content\":\"加载完成 😀 é\"}";
            checkEquals(text, echo("Echo", text), "sendMessageToApp gets the exact text");
            checkEquals("from a native thread", echo("EchoFromThread", "from a native thread"),
                        "a native thread is attached for the call");
            for (Thread t : Thread.getAllStackTraces().keySet()) {
                check(!t.getName().equals("tavo native"), "the native thread was detached as it ended");
            }
            // The living-face settings: on by default, set as a whole, a bad timeout refused.
            checkEquals("smoothing=1 trackingLost=1 timeoutMs=250 idleLife=1 speakingMouth=1",
                        echo("EchoFaceLife", ""), "living faces on by default");
            check(TavoModule.setFaceLife(true, false, 500, false, true), "setFaceLife");
            check(!TavoModule.setFaceLife(true, true, 0, true, true), "a timeout of 0 is refused");
            checkEquals("smoothing=1 trackingLost=0 timeoutMs=500 idleLife=0 speakingMouth=1",
                        echo("EchoFaceLife", ""), "the settings as set");
            // The host's method throws: the module logs and clears the exception and goes on.
            TavoModule.sendMessage("AppMessageHandler", "Echo", AvatarMessenger.REFUSED);
            checkEquals("after", echo("Echo", "after"), "a send after a Java exception");
        }

        // The app's lifecycle: surfaces, memory trims and pauses through the JNI.
        check(TavoModule.setSurface(null, 100, 50), "a headless surface of a new size");
        check(!TavoModule.setSurface(new Object(), 100, 50), "an Android Surface is refused on the desktop");
        check(!TavoModule.setSurface(null, 0, 50), "an unusable size is refused");
        if (probe) check(echo("EchoClock", "").contains("\"surface\":[100,50]"), "the new size is the surface's");
        TavoModule.surfaceLost();
        TavoModule.trimMemory(80);
        if (probe) check(echo("EchoClock", "").contains("\"surface\":null"), "no surface after surfaceLost");
        check(TavoModule.setSurface(null, 64, 64), "the surface is back");
        TavoModule.setMaxFrameStep(0.1);
        if (probe) {
            TavoModule.pause();
            int before = AvatarMessenger.sent.size();
            TavoModule.sendMessage("AppMessageHandler", "Echo", "sent while paused");
            TavoModule.runFrame();
            checkEquals(before, AvatarMessenger.sent.size(), "no frame runs while paused");
            TavoModule.resume();
            TavoModule.runFrame();
            checkEquals("sent while paused", last(AvatarMessenger.sent), "the message waits for the next frame");
        }

        // A new module registers again: remove before each register; the old
        // proxy is dropped. It also takes the download cache setting.
        TavoModule.destroy();
        final java.io.File cache = new java.io.File(content, "download cache");
        TavoModule.setDownloadCache(cache.getPath(), 0);
        check(TavoModule.create(content, 64, 64, TavoModule.RENDERER_NONE, false, null, null), "create again");
        check(new java.io.File(cache, "lock").isFile(), "the module opened the download cache's folder");
        TavoModule.setDownloadCache(null, 0);
        TavoModule.runFrame();
        checkEquals(List.of("remove", "register", "remove", "register"), List.copyOf(AvatarMessenger.calls),
                    "second registration");
        FaceDrivingDataCallback second = AvatarMessenger.callback;
        check(second != null && second != first, "a new proxy for each registration");
        deliverFromThread(first, "old", euler, weights);
        if (probe) {
            checkEquals(faceJson("", new float[0], new float[0]), echo("EchoFace", ""),
                        "a frame through the dropped proxy is ignored");
        }
        deliverFromThread(second, "new", euler, weights);
        if (probe) checkEquals(faceJson("new", euler, weights), echo("EchoFace", ""), "the new proxy delivers");

        TavoModule.destroy();
        check(!TavoModule.setFaceLife(true, true, 250, true, true), "setFaceLife without a module");
        System.out.println("JvmHostTest: all checks passed" + (probe ? " (probe)" : ""));
    }
}
