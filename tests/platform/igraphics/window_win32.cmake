# A window's own edit field in place of the drawn text entry, as the toolkit sees it (every build).
qv_add_test(igraphics_platform_textentry SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_platform_textentry.cpp
            LIBS qv_igraphics_test_fixture qv_igraphics)

# The editor's Win32 window with WGL, under Wine. Wine needs an X display, so the test runs on an
# Xvfb of its own; the command names Wine itself, as CTest adds the emulator only to a bare target.
if(WIN32)
  add_executable(igraphics_window_win32 ${CMAKE_CURRENT_LIST_DIR}/test_window_win32.cpp)
  target_include_directories(igraphics_window_win32 SYSTEM PRIVATE /usr/include/stb)
  target_link_libraries(igraphics_window_win32 PRIVATE qv_igraphics_test_fixture qv_igraphics_drawing GTest::gtest_main)
  add_test(NAME igraphics_window_win32
           COMMAND ${CMAKE_SOURCE_DIR}/cmake/with-xvfb ${CMAKE_SOURCE_DIR}/cmake/wine-run
                   $<TARGET_FILE:igraphics_window_win32>)
  # A Wine prefix of its own: a wineserver shared with tests running without a display (or on
  # another Xvfb) would give this program a desktop it cannot draw on.
  set_tests_properties(igraphics_window_win32 PROPERTIES TIMEOUT 300
                       ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix-window-win32")
endif()
