# The editor's Win32 window with WGL, under Wine. Wine needs an X display, so the test runs on an
# Xvfb of its own; the command names Wine itself, as CTest adds the emulator only to a bare target.
if(WIN32)
  add_executable(igraphics_window_win32 ${CMAKE_CURRENT_LIST_DIR}/test_window_win32.cpp)
  target_include_directories(igraphics_window_win32 SYSTEM PRIVATE /usr/include/stb)
  target_link_libraries(igraphics_window_win32 PRIVATE qv_igraphics_test_fixture qv_igraphics_drawing GTest::gtest_main)
  add_test(NAME igraphics_window_win32
           COMMAND ${CMAKE_SOURCE_DIR}/cmake/with-xvfb ${CMAKE_SOURCE_DIR}/cmake/wine-run
                   $<TARGET_FILE:igraphics_window_win32>)
  set_tests_properties(igraphics_window_win32 PROPERTIES TIMEOUT 300)
endif()
