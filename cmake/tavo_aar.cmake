# tavo.aar: the Android library package an app adds to its project
# (docs/EMBEDDING.md): classes.jar (tavo.jar's classes), jni/<abi>/libtavo.so
# and AndroidManifest.xml. Built by the target tavo_aar; the android-arm64
# preset's install step installs it. A Linux arm64 cross build
# (scripts/arm64.sh) makes the same layout with its own library.
if(ANDROID)
  set(TAVO_AAR_ABI ${CMAKE_ANDROID_ARCH_ABI})
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(TAVO_AAR_ABI arm64-v8a)
else()
  set(TAVO_AAR_ABI ${CMAKE_SYSTEM_PROCESSOR})
endif()
set(TAVO_AAR ${CMAKE_BINARY_DIR}/tavo.aar)
set(TAVO_AAR_DIR ${CMAKE_BINARY_DIR}/aar)
configure_file(${PROJECT_SOURCE_DIR}/cmake/AndroidManifest.xml.in ${CMAKE_BINARY_DIR}/aar-AndroidManifest.xml COPYONLY)
get_target_property(tavo_jar_file tavo_jar JAR_FILE)
add_custom_command(
  OUTPUT ${TAVO_AAR}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${TAVO_AAR_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TAVO_AAR_DIR}/jni/${TAVO_AAR_ABI}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/aar-AndroidManifest.xml ${TAVO_AAR_DIR}/AndroidManifest.xml
  COMMAND ${CMAKE_COMMAND} -E copy ${tavo_jar_file} ${TAVO_AAR_DIR}/classes.jar
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:tavo> ${TAVO_AAR_DIR}/jni/${TAVO_AAR_ABI}/libtavo.so
  COMMAND ${CMAKE_COMMAND} -E chdir ${TAVO_AAR_DIR} ${CMAKE_COMMAND} -E tar cf ${TAVO_AAR} --format=zip
          AndroidManifest.xml classes.jar jni
  DEPENDS tavo tavo_jar ${tavo_jar_file} ${CMAKE_BINARY_DIR}/aar-AndroidManifest.xml
  COMMENT "Packing tavo.aar (${TAVO_AAR_ABI})"
  VERBATIM)
add_custom_target(tavo_aar DEPENDS ${TAVO_AAR})
if(ANDROID)
  add_custom_target(tavo_aar_all ALL DEPENDS tavo_aar)
  install(FILES ${TAVO_AAR} DESTINATION ${CMAKE_INSTALL_DATADIR}/android)
endif()
