/* The Tavo avatar module: the C API a host links against (libtavo).
 *
 * One module runs per process at a time. Threads: tavo_create, tavo_destroy,
 * tavo_run_frame, tavo_deliver_touch, tavo_set_receiver and the lifecycle
 * calls (at the end) on the host's main thread (the one that runs the frames); tavo_send_message and
 * tavo_deliver_face on any thread. Texts are UTF-8. No function keeps a
 * pointer it was given after it returns.
 *
 * A host embedded in a Java VM uses the JNI entry points of the class
 * com.tavo.avatar.TavoModule instead (shipped in tavo.jar); its outgoing
 * texts and face frames then go through the host's Java classes.
 */
#ifndef TAVO_TAVO_H_
#define TAVO_TAVO_H_

#include <stddef.h>

#if defined(_WIN32)
#define TAVO_API __declspec(dllexport)
#else
#define TAVO_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tavo_module tavo_module;

typedef enum tavo_renderer {
  TAVO_RENDERER_GLES = 0, /* OpenGL ES 3.0 through EGL (headless without a window) */
  TAVO_RENDERER_NONE = 1  /* draws nothing */
} tavo_renderer;

typedef struct tavo_settings {
  const char* package_path; /* the app package root: bundles under assets/Android/ */
  int width;                /* the surface size in pixels, 1 to 8192 */
  int height;
  int renderer;             /* a tavo_renderer: any other value is refused */
  void* native_window; /* ANativeWindow* on Android; NULL: a headless surface */
  int realtime;        /* 0: fixed-step clock (repeatable runs); 1: wall clock */
} tavo_settings;

typedef enum tavo_touch_phase {
  TAVO_TOUCH_BEGAN = 0,
  TAVO_TOUCH_MOVED = 1,
  TAVO_TOUCH_ENDED = 2,
  TAVO_TOUCH_CANCELED = 3
} tavo_touch_phase;

/* Receives each text the module sends to the host, exactly as sent, on the
 * main thread during tavo_run_frame. `text` is valid for the call only. */
typedef void (*tavo_receiver)(void* user_data, const char* text, size_t length);

/* Starts the module and loads its first scene. NULL, with an error line on
 * stderr, when the settings are unusable or a module is already running. */
TAVO_API tavo_module* tavo_create(const tavo_settings* settings);
/* Stops the module; every scene and object is destroyed. NULL is ignored. */
TAVO_API void tavo_destroy(tavo_module* module);

/* Sets (or with NULL clears) the receiver of outgoing texts. */
TAVO_API void tavo_set_receiver(tavo_module* module, tavo_receiver receiver, void* user_data);

/* Calls `method` of the scene object named `object` with one text, at the
 * start of the next frame: the host's messages go to method "AppToTavo" of
 * object "AppMessageHandler". Returns 0, or -1 for NULL arguments. */
TAVO_API int tavo_send_message(tavo_module* module, const char* object, const char* method, const char* text);

/* Runs one frame. */
TAVO_API void tavo_run_frame(tavo_module* module);

/* One frame of face tracking, on the calling thread, through the face-driving
 * callback the module registered: the head's euler angles (radians) and the
 * expression weights. Returns 0, or -1 when no callback is registered yet
 * (before the first frame) or an argument is NULL. */
TAVO_API int tavo_deliver_face(tavo_module* module, const char* user_id, const float* euler_angles,
                               size_t euler_count, const float* blend_shapes, size_t blend_count);

/* A touch for the next frame, in pixels of the surface, origin at the top
 * left (as hosts report them); `phase` a tavo_touch_phase. */
TAVO_API void tavo_deliver_touch(tavo_module* module, int finger_id, int phase, float x, float y);

/* ---- Download cache ----
 * Bundles and scene files downloaded from URLs are kept in `folder` (made when
 * missing) and used again as HTTP caching allows: fresh copies without a
 * request, stale ones after the server confirms them, and stale ones when the
 * server cannot be reached. At most `max_bytes` (0: 256 MiB) are kept; the
 * least recently used go first. NULL or "" turns the cache off (the default).
 * Several processes may share a folder. Applies to the modules created after
 * the call (main thread). Returns 0. */
TAVO_API int tavo_set_download_cache(const char* folder, unsigned long long max_bytes);
/* The app's lifecycle, on the main thread.
 *
 * tavo_pause when the app goes to the background (Activity.onPause), then no
 * tavo_run_frame until tavo_resume: messages and face frames sent meanwhile
 * wait (messages in order, the latest face frame of each user) and are
 * handled by the next frame; the module's clock leaves the paused time out. */
TAVO_API void tavo_pause(tavo_module* module);
TAVO_API void tavo_resume(tavo_module* module);

/* The longest step of one frame in seconds (default 0.1): after a stall the
 * clock moves by no more, so no tween or timer jumps. 0 or less: no cap. */
TAVO_API void tavo_set_max_frame_step(tavo_module* module, double seconds);

/* A new or resized surface: `native_window` (ANativeWindow* on Android), or
 * NULL for a headless one of width x height (1 to 8192 each). Render
 * targets, camera aspect, UI layout and touch mapping follow from the next
 * frame; nothing is loaded again. Returns 0, or -1 (with an error line) when
 * no surface could be made. A GL context lost with the old surface is
 * replaced here or at the next frame without the host doing anything. */
TAVO_API int tavo_set_surface(tavo_module* module, void* native_window, int width, int height);
/* The surface is gone (SurfaceHolder.Callback.surfaceDestroyed): frames
 * still run and nothing is drawn; a screenshot asked for by the host's
 * messages is drawn off-screen. */
TAVO_API void tavo_surface_lost(tavo_module* module);

/* Gives memory back at an Android ComponentCallbacks2 level: from 40
 * (TRIM_MEMORY_BACKGROUND) on, what can be made again is freed, and with no
 * surface every GPU object too; each comes back when it is needed. */
TAVO_API void tavo_trim_memory(tavo_module* module, int level);

/* The decode budget of textures, in bytes: one texture's pixels and all
 * texture pixels held at once (0: no bound). A texture over it is refused
 * with an error line before any of it is decoded; its material goes on
 * without it. Defaults: 64 MiB a texture, 1 GiB in all. Applies to loads
 * from the next frame on. */
TAVO_API void tavo_set_texture_budget(tavo_module* module, unsigned long long per_texture_bytes,
                                      unsigned long long total_bytes);

/* ---- Living faces ----
 * What the module adds to the host's face frames. Every part is
 * on by default (at tavo_create); with all four off a face applies the latest
 * frame as it stands, every frame. */
typedef struct tavo_face_life {
  int smoothing;           /* 1: frames interpolated on the module clock, one host interval behind */
  int tracking_lost;       /* 1: an empty frame, or none for tracking_timeout_ms, eases the face to idle */
  int tracking_timeout_ms; /* 1 to 10000 (default 250) */
  int idle_life;           /* 1: blinks, glances, head sway and breathing while there is no face data */
  int speaking_mouth;      /* 1: the mouth follows the chat room's speaking volume while there is no face data */
} tavo_face_life;

/* Fills `settings` with the defaults: every part on, 250 ms. */
TAVO_API void tavo_face_life_defaults(tavo_face_life* settings);
/* Sets the living-face settings from the next frame on; main thread. Returns 0,
 * or -1 for NULL arguments, a module that is not the running one, or a
 * timeout out of range (nothing changes then). */
TAVO_API int tavo_set_face_life(tavo_module* module, const tavo_face_life* settings);

#ifdef __cplusplus
}
#endif

#endif /* TAVO_TAVO_H_ */
