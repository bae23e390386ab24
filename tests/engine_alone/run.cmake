# Configures tests/engine_alone in a fresh build folder, builds it and runs the
# probe. cmake -DENGINE_DIR=... -DBUILD_DIR=... -DGENERATOR=... [-DLAUNCHER=...]
# [-DBUILD_TYPE=...] [-DWERROR=ON] [-DCXX=...] [-DC=...] -P run.cmake
file(REMOVE_RECURSE ${BUILD_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${BUILD_DIR} -G ${GENERATOR}
          -DTAVO_ENGINE_DIR=${ENGINE_DIR} -DTAVO_WERROR=${WERROR} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
          -DCMAKE_C_COMPILER=${C} -DCMAKE_CXX_COMPILER=${CXX}
          -DCMAKE_C_COMPILER_LAUNCHER=${LAUNCHER} -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER}
  RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "the engine alone does not configure")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --parallel 2 RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the engine alone does not build")
endif()
execute_process(COMMAND ${BUILD_DIR}/engine_alone_probe RESULT_VARIABLE ran)
if(NOT ran EQUAL 0)
  message(FATAL_ERROR "the probe built on the engine alone fails")
endif()
file(REMOVE_RECURSE ${BUILD_DIR})
