# The resource lookup against a recording fake, and the resources that a module embeds.
qv_add_test(igraphics_test_resources SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_resources.cpp LIBS qv_igraphics_resources)

qv_add_test(igraphics_test_embedded_resources
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_embedded_resources.cpp LIBS qv_igraphics_resources)
qv_add_embedded_resources(igraphics_test_embedded_resources)
target_compile_definitions(igraphics_test_embedded_resources PRIVATE QV_RESOURCES_DIR="${CMAKE_SOURCE_DIR}/resources")
