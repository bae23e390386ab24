/* A minimal desktop host for the Tavo avatar module, built against the
 * installed package (docs/EMBEDDING.md):
 *
 *   example-host PACKAGE_DIR [gl|none]
 *
 * It starts the module on an app package folder (bundles under
 * PACKAGE_DIR/assets/Android/), asks for the avatar creator scene "Sapsule",
 * runs frames at 30 per second until the module reports that the scene has
 * loaded (message 2003), delivers one frame of face tracking, and stops.
 * Every text the module sends is printed on stdout as it arrives.
 * Exit code 0 when the scene loaded, 1 when it did not, 2 for bad arguments.
 */
#define _POSIX_C_SOURCE 200809L

#include <stdio.h>
#include <string.h>
#include <time.h>

#include <tavo/tavo.h>

enum { kFramesPerSecond = 30, kMaxFrames = 30 * 20, kExpressionCount = 51, kJawOpen = 17 };

struct host_state {
  int scene_loaded;
};

/* The module's messages to the host: on the main thread, inside
 * tavo_run_frame; the text is valid for the call only. */
static void on_module_text(void* user_data, const char* text, size_t length) {
  struct host_state* host = user_data;
  printf("module: %.*s\n", (int)length, text);
  fflush(stdout);
  if (strstr(text, "\"messageType\":2003") != NULL) host->scene_loaded = 1;
}

/* A real host runs frames at the display's pace; this one sleeps a frame. */
static void wait_one_frame(void) {
  struct timespec frame = {0, 1000000000L / kFramesPerSecond};
  nanosleep(&frame, NULL);
}

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || (argc == 3 && strcmp(argv[2], "gl") != 0 && strcmp(argv[2], "none") != 0)) {
    fprintf(stderr, "usage: %s PACKAGE_DIR [gl|none]\n", argv[0]);
    return 2;
  }

  tavo_settings settings;
  memset(&settings, 0, sizeof settings);
  settings.package_path = argv[1];
  settings.width = 720;
  settings.height = 1280;
  settings.renderer = (argc == 3 && strcmp(argv[2], "none") == 0) ? TAVO_RENDERER_NONE : TAVO_RENDERER_GLES;
  settings.native_window = NULL; /* headless surface */
  settings.realtime = 1;         /* wall clock: frames follow real time */

  tavo_module* module = tavo_create(&settings);
  if (module == NULL) return 1; /* the reason is on stderr */

  struct host_state host = {0};
  tavo_set_receiver(module, on_module_text, &host);

  /* Host messages may be sent from any thread; they are handled at the start
   * of the next frame, in the order sent. */
  tavo_send_message(module, "AppMessageHandler", "AppToTavo",
                    "{\"messageType\":1000,\"content\":{\"scene\":\"Sapsule\",\"url\":\"\",\"path\":\"\","
                    "\"options\":{\"barcodeURL\":\"\",\"interfaceStyle\":\"light\",\"width\":0,\"height\":0,"
                    "\"deviceLevel\":2}}}");

  int frame = 0;
  while (!host.scene_loaded && frame < kMaxFrames) {
    tavo_run_frame(module);
    wait_one_frame();
    ++frame;
  }
  printf("frames run: %d, scene loaded: %s\n", frame, host.scene_loaded ? "yes" : "no");

  /* One frame of face tracking: head rotation in radians and the 51
   * expression weights (0..1). The callback exists from the first frame on. */
  const float euler[3] = {0.0f, 0.1f, 0.0f};
  float weights[kExpressionCount] = {0};
  weights[kJawOpen] = 0.5f;
  if (tavo_deliver_face(module, "self", euler, 3, weights, kExpressionCount) != 0) {
    fprintf(stderr, "face frame refused\n");
  }
  tavo_run_frame(module);

  tavo_destroy(module);
  return host.scene_loaded ? 0 : 1;
}
