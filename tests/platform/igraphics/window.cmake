# The editor's real window on Linux: X11 with GLX, on an Xvfb server each test program starts
# for itself, driven from outside with xdotool.
if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(QV_TEST_X11 REQUIRED IMPORTED_TARGET x11)
  qv_add_test(igraphics_window_x11 SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_window_x11.cpp
              LIBS qv_igraphics_test_fixture qv_igraphics_drawing PkgConfig::QV_TEST_X11)
endif()
