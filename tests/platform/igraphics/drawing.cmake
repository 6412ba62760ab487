# The drawing layer on the off-screen surface, which exists on Linux only.
if(NOT WIN32)
  file(GLOB drawing_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_drawing*.cpp)
  foreach(src ${drawing_tests})
    get_filename_component(name ${src} NAME_WE)
    string(REGEX REPLACE "^test_" "" name ${name})
    qv_add_test(igraphics_${name} SOURCES ${src} LIBS qv_igraphics_drawing)
  endforeach()
endif()
