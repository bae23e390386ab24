// Bionic's availability macros, which the NDK's <sys/cdefs.h> defines and
// glibc's does not. The Android headers from Debian use them on every
// declaration; for a compile check they only need to exist. Forced in by
// scripts/android-check.sh with -include.
#pragma once

#define __INTRODUCED_IN(api_level)
#define __DEPRECATED_IN(api_level)
#define __REMOVED_IN(api_level)
#define __RENAME_IF_FILE_OFFSET64(func)
