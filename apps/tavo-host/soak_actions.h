#pragma once

namespace tavo_host {
// Registers the script actions of long runs:
//   "faceStream": {"users": ["id", ...], "periodMs": 2}  starts one host thread
//       per user that delivers random face frames (3 head angles, 51 weights)
//       through the face-driving callback every periodMs of wall time, while
//       the frames run; {"stop": true} stops and joins them.
//   "memory": "PATH.csv"  appends
//       "frame,rssKiB,anonKiB,heapKiB,bundles,resources,sceneProcess" at the
//       end of the frame (the header when the file is new): the process's
//       resident memory and its anonymous part, the heap bytes in use (the
//       allocator's count), and the bundle and resource records the managers
//       hold.
void RegisterSoakActions();
// Stops and joins the face threads; call before the module stops.
void StopSoakActions();
}  // namespace tavo_host
