package com.tavo.avatar;

/**
 * The Tavo avatar module for a host that runs in a Java VM: load libtavo
 * (System.loadLibrary("tavo") or System.load(path)), then call these methods.
 *
 * <p>One module runs per process at a time. create, destroy, runFrame,
 * deliverTouch and the lifecycle methods (pause, resume, setSurface,
 * surfaceLost, trimMemory) on the thread that runs the frames; sendMessage on
 * any thread.
 *
 * <p>The module talks back through two classes of the host, named at create
 * (null keeps the defaults):
 * <pre>
 * package com.tavo.avatar.host;
 * public final class AvatarMessenger {
 *   public static void sendMessageToApp(String message);
 *   public static void AVATARRemoveFaceDrivingDataCallback();
 *   public static void AVATARRegisterFaceDrivingDataCallback(FaceDrivingDataCallback callback);
 * }
 * public interface FaceDrivingDataCallback {
 *   void OnAvatarFaceCallBack(String userId, float[] eulerAngles, float[] blendShapes);
 * }
 * </pre>
 * The module registers its callback when its first frame runs, and again
 * (after the remove call) each time a module is created. The host calls
 * OnAvatarFaceCallBack of the registered callback on any thread, once per
 * face frame: the head's euler angles in radians and the 51 expression weights.
 */
public final class TavoModule {
    public static final int RENDERER_GLES = 0;
    public static final int RENDERER_NONE = 1;

    public static final int TOUCH_BEGAN = 0;
    public static final int TOUCH_MOVED = 1;
    public static final int TOUCH_ENDED = 2;
    public static final int TOUCH_CANCELED = 3;

    public static final String MESSAGE_OBJECT = "AppMessageHandler";
    public static final String MESSAGE_METHOD = "AppToTavo";

    private TavoModule() {}

    /** Starts the module and loads its first scene; false when it cannot start. */
    public static boolean create(String packagePath, int width, int height, int renderer, boolean realtime,
                                 String messengerClass, String callbackInterface) {
        return nativeCreate(packagePath, width, height, renderer, realtime, messengerClass, callbackInterface);
    }

    /**
     * Android: hands over the app's AssetManager ({@code android.content.res.AssetManager},
     * from {@code Context.getAssets()}), through which the module reads the APK's
     * {@code assets/} entries, and the {@code android.view.Surface} the renderer draws
     * to. Call before create; either may be null (no surface: a headless renderer).
     * The parameters are typed Object so that this class builds for desktop hosts
     * too, where a non-null argument is refused with an error line.
     */
    public static void setAndroidContext(Object assetManager, Object surface) {
        nativeSetAndroidContext(assetManager, surface);
    }

    /** Stops the module; every scene and object is destroyed. */
    public static void destroy() {
        nativeDestroy();
    }

    /** Calls a method of a named scene object with one text, at the start of the next frame. */
    public static void sendMessage(String object, String method, String text) {
        nativeSendMessage(object, method, text);
    }

    /** Sends one host message (the whole envelope) to the module's message handler. */
    public static void sendMessage(String message) {
        nativeSendMessage(MESSAGE_OBJECT, MESSAGE_METHOD, message);
    }

    /** Runs one frame. */
    public static void runFrame() {
        nativeRunFrame();
    }

    /** A touch for the next frame, in pixels of the surface from its top-left corner. */
    public static void deliverTouch(int fingerId, int phase, float x, float y) {
        nativeDeliverTouch(fingerId, phase, x, y);
    }

    /**
     * The download cache: bundles and scene files downloaded from URLs are kept in
     * {@code folder} (made when missing) and used again as HTTP caching allows, also
     * when the server cannot be reached. At most {@code maxBytes} (0: 256 MiB) are
     * kept, least recently used first out. Null or empty turns it off (the default).
     * Applies to modules created afterwards.
     */
    public static void setDownloadCache(String folder, long maxBytes) {
        nativeSetDownloadCache(folder, maxBytes);
    }

    // The app's lifecycle ----------------------------------------------------

    /**
     * The app goes to the background (Activity.onPause): run no frames until resume.
     * Messages and face frames sent meanwhile wait for the next frame; the module's
     * clock leaves the paused time out.
     */
    public static void pause() {
        nativePause();
    }

    /** The app is back (Activity.onResume); frames may run again. */
    public static void resume() {
        nativeResume();
    }

    /** The longest step of one frame in seconds (default 0.1); 0 or less: no cap. */
    public static void setMaxFrameStep(double seconds) {
        nativeSetMaxFrameStep(seconds);
    }

    /**
     * A new or resized surface (SurfaceHolder.Callback.surfaceChanged): the
     * {@code android.view.Surface}, or null for a headless one of width x height.
     * Nothing is loaded again; a GL context lost with the old surface is replaced.
     * False when no surface could be made.
     */
    public static boolean setSurface(Object surface, int width, int height) {
        return nativeSetSurface(surface, width, height);
    }

    /** The surface is gone (surfaceDestroyed): frames still run, nothing is drawn. */
    public static void surfaceLost() {
        nativeSurfaceLost();
    }

    /**
     * ComponentCallbacks2.onTrimMemory: from TRIM_MEMORY_BACKGROUND (40) on, the
     * module frees what it can make again, and with no surface its GPU objects.
     */
    public static void trimMemory(int level) {
        nativeTrimMemory(level);
    }

    /**
     * The decode budget of textures, in bytes: one texture's pixels and all texture pixels held at once
     * (0: no bound). A texture over it is refused before it is decoded; its material goes on without it.
     * Defaults: 64 MiB a texture, 1 GiB in all.
     */
    public static void setTextureBudget(long perTextureBytes, long totalBytes) {
        nativeSetTextureBudget(perTextureBytes, totalBytes);
    }

    private static native void nativeSetTextureBudget(long perTextureBytes, long totalBytes);

    /**
     * Living faces, after create and on the thread that runs the frames: what the module adds to
     * the host's face frames. Every part is on by default; with all four off a face applies the
     * latest frame as it stands. {@code smoothing}: frames interpolated on the module clock, one
     * host interval behind; {@code trackingLost}: an empty frame, or none for
     * {@code trackingTimeoutMs} (1 to 10000, default 250), eases the face to idle;
     * {@code idleLife}: blinks, glances, head sway and breathing while there is no face data;
     * {@code speakingMouth}: the mouth follows the chat room's speaking volume while there is no
     * face data. False (nothing changes) before create or for a timeout out of range.
     */
    public static boolean setFaceLife(boolean smoothing, boolean trackingLost, int trackingTimeoutMs,
                                      boolean idleLife, boolean speakingMouth) {
        return nativeSetFaceLife(smoothing, trackingLost, trackingTimeoutMs, idleLife, speakingMouth);
    }

    private static native boolean nativeCreate(String packagePath, int width, int height, int renderer,
                                               boolean realtime, String messengerClass, String callbackInterface);

    private static native void nativeSetAndroidContext(Object assetManager, Object surface);

    private static native void nativeDestroy();

    private static native void nativeSendMessage(String object, String method, String text);

    private static native void nativeRunFrame();

    private static native void nativeDeliverTouch(int fingerId, int phase, float x, float y);

    private static native void nativeSetDownloadCache(String folder, long maxBytes);

    private static native void nativePause();

    private static native void nativeResume();

    private static native void nativeSetMaxFrameStep(double seconds);

    private static native boolean nativeSetSurface(Object surface, int width, int height);

    private static native void nativeSurfaceLost();

    private static native void nativeTrimMemory(int level);

    private static native boolean nativeSetFaceLife(boolean smoothing, boolean trackingLost, int trackingTimeoutMs,
                                                    boolean idleLife, boolean speakingMouth);
}
