# Tests of the graphics context and its controls, on generated images and a recording delegate.
add_library(qv_igraphics_test_fixture STATIC ${CMAKE_CURRENT_LIST_DIR}/igraphics_fixture.cpp)
target_include_directories(qv_igraphics_test_fixture SYSTEM PRIVATE /usr/include/stb)
target_link_libraries(qv_igraphics_test_fixture PUBLIC qv_igraphics GTest::gtest)

foreach(name controls bubble textentry graphics)
  qv_add_test(igraphics_${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_${name}.cpp
              LIBS qv_igraphics_test_fixture qv_igraphics)
endforeach()
