#!/usr/bin/env python3
"""The table of scripts/bench.sh: every ratio the benchmark suites measure, with its goal.

Reads the Google Benchmark JSON files that bench.sh writes (one per suite, RESULTS/<suite>.json) and
prints one table: suite, what is compared, the ratio, the goal and whether it is met. Each ratio is
defined here as its suite defines it (the same two benchmarks, real or CPU time); with repetitions the
medians are compared. The goals are those of the project's issues.

usage: bench_table.py RESULTS_DIR [--markdown]
"""
import json
import os
import sys

UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}

# (suite, what, how, a, b, goal)
#   how: "real" or "cpu" — time(a) / time(b); "speed" — real time(b) / real time(a), a's speed over b's;
#        "counter:<name>" — counter(a) / counter(b), or counter(a) alone when b is None;
#        "counters:<x>/<y>" — counter x / counter y of run a (two parts timed side by side);
#        "seconds" — a's CPU time alone, in microseconds (a figure, not a ratio).
#   goal: (operator, value) or None for a ratio that is shown only.
RATIOS = [
    ("main_loop_bench", "frame with 1,000 handlers and 1,000 pending events (µs)", "seconds",
     "BM_Frame1000Handlers1000Events", None, None),
    ("main_loop_bench", "that frame / an empty frame", "cpu",
     "BM_Frame1000Handlers1000Events", "BM_FrameEmpty", None),
    ("message_bench", "drain + dispatch of 10,000 face messages / simdjson parse alone", "real",
     "BM_DrainAndDispatch/real_time", "BM_SimdjsonParse/real_time", ("<=", 2.0)),
    ("message_bench", "nlohmann/json parse / simdjson parse", "real",
     "BM_NlohmannParse/real_time", "BM_SimdjsonParse/real_time", None),
    ("bundle_bench", "speed: bundle open + 30 MB mesh load / plain read", "speed",
     "BM_BundleOpenLoad", "BM_PlainRead", (">=", 0.5)),
    ("bundle_bench", "speed: the same, zstd entry / plain read", "speed",
     "BM_BundleOpenLoadZstd", "BM_PlainRead", None),
    ("gltf_bench", "speed: bundle mesh read / .glb import with tinygltf", "speed",
     "BM_BundleReadMesh", "BM_GltfImportMesh", (">=", 5.0)),
    ("gltf_bench", "speed: bundle mesh read / tinygltf parse alone", "speed",
     "BM_BundleReadMesh", "BM_TinygltfParseOnly", None),
    ("resource_bench", "100 bundles of 1 MB, entries taken out: plain loop keeping its buffers / manager", "real",
     "BM_PlainReadLoopKept/real_time", "BM_ThroughAssetBundleManager/1/real_time", (">=", 0.5)),
    ("resource_bench", "the same: plain loop reusing one buffer / manager", "real",
     "BM_PlainReadLoop/real_time", "BM_ThroughAssetBundleManager/1/real_time", None),
    ("resource_bench", "headers only: plain loop reading every byte / manager opening headers", "real",
     "BM_PlainReadLoop/real_time", "BM_ThroughAssetBundleManager/0/real_time", None),
    ("resource_bench", "the same: engine open-and-take loop / manager", "real",
     "BM_EngineOpenAndTakeLoop/real_time", "BM_ThroughAssetBundleManager/1/real_time", None),
    ("avatar_bench", "TestBlendShape bandwidth / streaming triad (interleaved)", "counter:fraction",
     "BM_TestBlendShapeOverTriad/real_time", None, (">=", 0.4)),
    ("avatar_bench", "CombineBody of 24 pieces / copying the merged mesh", "real",
     "BM_CombineBody/real_time", "BM_CopyMergedMesh/real_time", ("<=", 3.0)),
    ("render_bench", "blend shapes: 51 zero weights / 51 non-zero", "cpu",
     "BM_BlendShapes_AllZero", "BM_BlendShapes_AllNonZero", ("<=", 0.05)),
    ("morph_bench", "six sample heads on the S88 weights, CPU path (µs a frame)", "seconds",
     "BM_SixHeads_CpuMorph", None, None),
    ("morph_bench", "the same: GPU path's main-thread part / CPU path", "cpu",
     "BM_SixHeads_GpuPathCpu", "BM_SixHeads_CpuMorph", None),
    ("render_bench", "face frame: GPU blend shapes / CPU blend shapes", "real",
     "BM_BlendShapeFrame_Gpu", "BM_BlendShapeFrame_Cpu", None),
    ("render_bench", "frame with a screenshot / without (main-thread CPU, interleaved)", "counter:ratio",
     "BM_Frame_ScreenshotInterleaved", None, ("<=", 1.5)),
    ("render_bench", "PNG bytes: libspng level 6 / stb_image_write", "counter:bytes",
     "BM_Png_Spng", "BM_Png_Stb", ("<=", 1.0)),
    ("render_bench", "PNG time: libspng / stb_image_write", "cpu", "BM_Png_Spng", "BM_Png_Stb", None),
    ("render_bench", "room frame, OpenGL ES: six faces / empty", "real",
     "BM_Room_SixFaces_Gles", "BM_Room_Empty_Gles", None),
    ("render_bench", "room frame, null renderer: six faces / empty", "cpu",
     "BM_Room_SixFaces_Null", "BM_Room_Empty_Null", None),
    ("face_bench", "face record applied: name lookups each frame / index map", "counter:ratio",
     "BM_ApplyIndexMapVsNames", None, None),
    ("face_bench", "host thread: handing a record over / building it", "counters:handover_ns/build_ns",
     "BM_BuildAndHandOver", None, None),
    ("face_smoothing_bench", "S88 jawOpen at 15 Hz: largest frame step, smoothed / latest record",
     "counter:step_ratio", "BM_Smoothing/S88JawOpen15Hz", None, ("<=", 0.5)),
    ("face_smoothing_bench", "S88 jawOpen at 15 Hz: delay / host interval", "counters:delay_ms/interval_ms",
     "BM_Smoothing/S88JawOpen15Hz", None, ("<=", 1.0)),
    ("face_smoothing_bench", "S88 jawOpen at 30 Hz +-8 ms: largest frame step, smoothed / latest record",
     "counter:step_ratio", "BM_Smoothing/S88JawOpen30HzJitter", None, ("<=", 0.5)),
    ("face_smoothing_bench", "S88 jawOpen at 30 Hz +-8 ms: delay / host interval", "counters:delay_ms/interval_ms",
     "BM_Smoothing/S88JawOpen30HzJitter", None, ("<=", 1.0)),
    ("face_smoothing_bench", "LLV head yaw at 15 Hz: largest frame step, smoothed / latest record",
     "counter:step_ratio", "BM_Smoothing/LlvHeadYaw15Hz", None, ("<=", 0.5)),
    ("face_smoothing_bench", "LLV head yaw at 15 Hz: delay / host interval", "counters:delay_ms/interval_ms",
     "BM_Smoothing/LlvHeadYaw15Hz", None, ("<=", 1.0)),
    ("face_smoothing_bench", "LLV head yaw at 30 Hz +-8 ms: largest frame step, smoothed / latest record",
     "counter:step_ratio", "BM_Smoothing/LlvHeadYaw30HzJitter", None, ("<=", 0.5)),
    ("face_smoothing_bench", "LLV head yaw at 30 Hz +-8 ms: delay / host interval", "counters:delay_ms/interval_ms",
     "BM_Smoothing/LlvHeadYaw30HzJitter", None, ("<=", 1.0)),
    ("chatroom_bench", "chat room frame: six seated, face-driven players / empty room", "cpu",
     "BM_SixPlayersFrame/0", "BM_EmptyRoomFrame", None),
    ("chatroom_bench", "six face-driven players, living faces on / off", "cpu",
     "BM_SixPlayersFaceLife/1/6", "BM_SixPlayersFaceLife/0/6", ("<=", 1.15)),
    ("chatroom_bench", "three face-driven, three without face data (two speaking), on / off", "cpu",
     "BM_SixPlayersFaceLife/1/3", "BM_SixPlayersFaceLife/0/3", ("<=", 1.15)),
    ("chatroom_bench", "six players, OpenGL ES with CPU blend shapes / null renderer (main-thread CPU)", "cpu",
     "BM_SixPlayersFrameGles/0", "BM_SixPlayersFrame/0", None),
    ("chatroom_bench", "six players, OpenGL ES with GPU blend shapes / null renderer (main-thread CPU)", "cpu",
     "BM_SixPlayersFrameGles/1", "BM_SixPlayersFrame/0", None),
    ("chatroom_bench", "six players, OpenGL ES: GPU blend shapes / CPU blend shapes (main-thread CPU)", "cpu",
     "BM_SixPlayersFrameGles/1", "BM_SixPlayersFrameGles/0", None),
    ("chatroom_bench", "six players without face data / with", "cpu",
     "BM_SixPlayersFrame/1", "BM_SixPlayersFrame/0", None),
    ("chatroom_bench", "six players without animators / with", "cpu",
     "BM_SixPlayersFrame/2", "BM_SixPlayersFrame/0", None),
    ("chatroom_bench", "six players without spring bones / with", "cpu",
     "BM_SixPlayersFrame/3", "BM_SixPlayersFrame/0", None),
    ("chatroom_bench", "six players without name tags / with", "cpu",
     "BM_SixPlayersFrame/4", "BM_SixPlayersFrame/0", None),
    ("download_cache_bench", "remote room, 1000 to 2003: cold / cached and fresh", "real",
     "BM_RemoteRoomCold/iterations:8/real_time", "BM_RemoteRoomFresh/iterations:8/real_time", None),
    ("download_cache_bench", "remote room, 1000 to 2003: cold / revalidated", "real",
     "BM_RemoteRoomCold/iterations:8/real_time", "BM_RemoteRoomRevalidated/iterations:8/real_time", None),
]


def load_runs(path):
    """run name -> the run's entry: the median when repetitions were run, else the one run."""
    with open(path, encoding="utf-8") as f:
        doc = json.load(f)
    runs = {}
    for b in doc.get("benchmarks", []):
        if b.get("error_occurred"):
            continue
        name = b.get("run_name", b["name"])
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                runs[name] = b
        elif name not in runs:
            runs[name] = b
    return runs


def seconds(run, which):
    return run[which] * UNITS[run.get("time_unit", "ns")]


def compute(how, a, b):
    if how == "seconds":
        return seconds(a, "cpu_time") * 1e6
    if how == "speed":
        return seconds(b, "real_time") / seconds(a, "real_time")
    if how.startswith("counters:"):
        x, y = how.split(":", 1)[1].split("/")
        return a[x] / a[y]
    if how.startswith("counter:"):
        counter = how.split(":", 1)[1]
        return a[counter] / b[counter] if b is not None else a[counter]
    field = "real_time" if how == "real" else "cpu_time"
    return seconds(a, field) / seconds(b, field)


def rows(results):
    out = []
    for suite, what, how, a, b, goal in RATIOS:
        runs = results.get(suite)
        if runs is None:
            out.append((suite, what, None, goal, "not run"))
            continue
        ra, rb = runs.get(a), runs.get(b) if b else None
        if ra is None or (b and rb is None):
            out.append((suite, what, None, goal, "missing"))
            continue
        value = compute(how, ra, rb)
        if goal is None:
            verdict = ""
        else:
            op, limit = goal
            verdict = "met" if (value <= limit if op == "<=" else value >= limit) else "NOT MET"
        out.append((suite, what, value, goal, verdict))
    return out


def fmt_value(v):
    if v is None:
        return "-"
    return f"{v:.3f}" if abs(v) < 100 else f"{v:.0f}"


def fmt_goal(g):
    return "" if g is None else f"{g[0]} {g[1]:g}"


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    markdown = "--markdown" in sys.argv
    folder = args[0]
    results = {}
    for name in sorted(os.listdir(folder)):
        if name.endswith(".json"):
            results[name[:-5]] = load_runs(os.path.join(folder, name))
    table = rows(results)
    if markdown:
        print("| suite | what | ratio | goal | |")
        print("|---|---|---:|---|---|")
        for suite, what, value, goal, verdict in table:
            print(f"| {suite} | {what} | {fmt_value(value)} | {fmt_goal(goal)} | {verdict} |")
    else:
        w = max(len(r[1]) for r in table)
        print(f"{'suite':<16} {'what':<{w}} {'ratio':>9}  {'goal':<7} ")
        for suite, what, value, goal, verdict in table:
            print(f"{suite:<16} {what:<{w}} {fmt_value(value):>9}  {fmt_goal(goal):<7} {verdict}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
