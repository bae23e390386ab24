# Compiles each case file as a file of the named layer would be compiled
# (its layer's include root and the engine's public headers) and checks that
# the build takes it or refuses it for the header it names.
#
#   cmake -DCOMPILER=... -DLAYERS=<build>/layers -DENGINE_INCLUDES=<list>
#         -DCASES=<dir> -P check_layers.cmake
cmake_policy(SET CMP0007 NEW)  # an empty last field stays a field

set(cases
    # layer     file                               outcome  header the refusal names
    "avatar|avatar_includes_resources.cpp|builds|"
    "avatar|avatar_includes_chatroom.cpp|refused|chatroom/ChatRoomMgr.h"
    "core|core_includes_resources.cpp|refused|resources/AssetBundleManager.h"
    "root|root_includes_engine_internal.cpp|refused|engine/scene_internal.h")

set(include_flags)
foreach(dir IN LISTS ENGINE_INCLUDES)
  list(APPEND include_flags -I${dir})
endforeach()

set(failures 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" row "${case}")
  list(GET row 0 layer)
  list(GET row 1 file)
  list(GET row 2 outcome)
  list(GET row 3 header)
  execute_process(COMMAND ${COMPILER} -std=c++20 -fsyntax-only -I${LAYERS}/${layer} ${include_flags}
                          ${CASES}/${file}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(outcome STREQUAL "builds")
    if(NOT result EQUAL 0)
      message(SEND_ERROR "${layer}: ${file} should build:\n${out}")
      math(EXPR failures "${failures} + 1")
    endif()
  else()
    # GCC says "<header>: No such file or directory", Clang "'<header>' file not found".
    string(FIND "${out}" "${header}: No such file" named_gcc)
    string(FIND "${out}" "'${header}' file not found" named_clang)
    if(result EQUAL 0 OR (named_gcc EQUAL -1 AND named_clang EQUAL -1))
      message(SEND_ERROR "${layer}: ${file} should be refused for ${header}:\n${out}")
      math(EXPR failures "${failures} + 1")
    endif()
  endif()
endforeach()
if(failures EQUAL 0)
  message(STATUS "layers: every case as expected")
endif()
