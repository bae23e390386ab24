#!/usr/bin/env python3
"""Packs the built sample content into a signed APK, laid out as on a device.

  assets/Android/...   the package bundles and the manifest bundle
  assets/fonts/...     the UI fonts
  assets/avatars/ assets/scenes/ assets/decorations/ assets/index.json
                       the rest of the content root, under assets/ beside them

aapt2 links an APK with only a manifest (against Debian's framework-res.apk),
`zip -0` adds the content stored (bundles are read in place, never inflated),
`zipalign -p 4` aligns every stored entry to 4 bytes, and apksigner signs it
with a test key made here (keytool), as a debug build is signed.

  build_apk.py --content DIR --work DIR --out content.apk
"""
import argparse
import os
import shutil
import subprocess
import sys

FRAMEWORK_RES = "/usr/share/android-framework-res/framework-res.apk"
MANIFEST = """<?xml version="1.0" encoding="utf-8"?>
<manifest xmlns:android="http://schemas.android.com/apk/res/android" package="com.tavo.avatar.content">
    <application android:hasCode="false" android:label="Tavo sample content"/>
</manifest>
"""
KEY_PASSWORD = "tavo-test-key"


def run(*command, cwd=None):
    result = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        sys.exit(f"build_apk: {' '.join(command)} failed:\n{result.stdout}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--content", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    for tool in ("aapt2", "zip", "zipalign", "apksigner", "keytool"):
        if shutil.which(tool) is None:
            sys.exit(f"build_apk: {tool} is missing: run scripts/setup.sh")
    if not os.path.isfile(FRAMEWORK_RES):
        sys.exit(f"build_apk: {FRAMEWORK_RES} is missing: run scripts/setup.sh")

    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    stage = os.path.join(work, "stage", "assets")
    os.makedirs(stage)
    for name in sorted(os.listdir(args.content)):
        source = os.path.join(args.content, name)
        # The content folder's own assets/ (bundles, fonts) merges into the APK's.
        if name == "assets":
            shutil.copytree(source, stage, dirs_exist_ok=True)
        elif os.path.isdir(source):
            shutil.copytree(source, os.path.join(stage, name))
        else:
            shutil.copy2(source, os.path.join(stage, name))

    manifest = os.path.join(work, "AndroidManifest.xml")
    with open(manifest, "w") as f:
        f.write(MANIFEST)
    linked = os.path.join(work, "linked.apk")
    run("aapt2", "link", "--manifest", manifest, "-I", FRAMEWORK_RES, "--min-sdk-version", "26",
        "--target-sdk-version", "29", "-o", linked)
    run("zip", "-q", "-0", "-r", "-X", linked, "assets", cwd=os.path.join(work, "stage"))
    aligned = os.path.join(work, "aligned.apk")
    run("zipalign", "-p", "-f", "4", linked, aligned)

    keystore = os.path.join(work, "test-key.keystore")
    run("keytool", "-genkeypair", "-keystore", keystore, "-storepass", KEY_PASSWORD, "-keypass", KEY_PASSWORD,
        "-alias", "tavo-test", "-keyalg", "RSA", "-keysize", "2048", "-validity", "10000",
        "-dname", "CN=Tavo test key")
    out = os.path.abspath(args.out)
    run("apksigner", "sign", "--ks", keystore, "--ks-pass", f"pass:{KEY_PASSWORD}", "--v4-signing-enabled",
        "false", "--out", out, aligned)
    run("apksigner", "verify", out)
    run("zipalign", "-c", "-p", "4", out)


if __name__ == "__main__":
    main()
