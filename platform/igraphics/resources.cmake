# The lookup of the editor's images and font among a module's embedded resources (Windows
# resources, or the table that qv_add_embedded_resources links in on Linux), and the candidate
# names, scales and file fallback around it.
add_library(qv_igraphics_resources STATIC ${CMAKE_CURRENT_LIST_DIR}/IGraphicsResources.cpp)
set_target_properties(qv_igraphics_resources PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(qv_igraphics_resources PUBLIC ${CMAKE_SOURCE_DIR})
if(NOT WIN32)
  target_link_libraries(qv_igraphics_resources PRIVATE ${CMAKE_DL_LIBS})
endif()
