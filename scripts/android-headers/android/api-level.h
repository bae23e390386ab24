// The NDK's <android/api-level.h>, those of its declarations this module
// uses: Debian packages no copy of it. The NDK declares the function for API
// 29 on and defines it inline (from the system property) below that; to a
// caller both are this declaration.
#pragma once

#include <sys/cdefs.h>

#ifdef __cplusplus
extern "C" {
#endif

// The API level of the device the code runs on (not the one it was built for).
int android_get_device_api_level(void);

#ifdef __cplusplus
}
#endif
