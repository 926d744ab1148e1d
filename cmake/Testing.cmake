# vm_add_test(NAME name SOURCES ... LIBS ... [GUI] [ENV var=value ...] [LABELS ...] [TIMEOUT s]
#             [WRAPPER script])
# One GoogleTest executable registered with CTest. GUI tests get a QApplication and run offscreen;
# the others a QCoreApplication. WRAPPER: a shell script that runs the test program (its first
# argument), e.g. on a display of its own.
function(vm_add_test)
  cmake_parse_arguments(T "GUI" "NAME;TIMEOUT;WRAPPER" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_GUI)
    set(_main vm_test_main_gui)
  else()
    set(_main vm_test_main_core)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} ${_main} vm_test_support GTest::gtest GTest::gmock)
  target_include_directories(${T_NAME} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  if(T_WRAPPER)
    add_test(NAME ${T_NAME} COMMAND sh "${T_WRAPPER}" $<TARGET_FILE:${T_NAME}>)
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VESPERMALLOW_SOURCE_DIR=${PROJECT_SOURCE_DIR};VESPERMALLOW_BINARY_DIR=${PROJECT_BINARY_DIR};${T_ENV}"
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}")
endfunction()
