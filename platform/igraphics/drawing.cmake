# qv_igraphics_drawing: the OpenGL drawing layer (IGraphicsNanoVG) and the platform context
# (IGraphicsWin) with its GL surfaces: OSMesa off-screen on Linux; the editor's window, Win32 with
# WGL on Windows (GLSurfaceWin32.cpp), X11 with GLX on Linux (GLSurfaceX11.cpp).
#
# The GL loader is generated into the build tree by glad 2 (Debian's python3-glad) and compiled in.
find_program(QV_GLAD glad REQUIRED)
set(qv_glad_dir ${CMAKE_BINARY_DIR}/glad)
add_custom_command(
  OUTPUT ${qv_glad_dir}/src/gl.c ${qv_glad_dir}/include/glad/gl.h ${qv_glad_dir}/include/KHR/khrplatform.h
  COMMAND ${QV_GLAD} --api gl:compatibility=2.1 --reproducible --quiet --out-path ${qv_glad_dir} c
  COMMENT "Generating the OpenGL 2.1 loader with glad"
  VERBATIM)
set_source_files_properties(${qv_glad_dir}/src/gl.c PROPERTIES COMPILE_OPTIONS "-w")

add_library(qv_igraphics_drawing STATIC
  ${CMAKE_CURRENT_LIST_DIR}/GlyphAtlas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IGraphicsNanoVG.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IGraphicsWin.cpp
  ${qv_glad_dir}/src/gl.c)
set_target_properties(qv_igraphics_drawing PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(qv_igraphics_drawing SYSTEM PRIVATE ${qv_glad_dir}/include /usr/include/stb)
target_link_libraries(qv_igraphics_drawing PUBLIC qv_igraphics)
if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(QV_OSMESA REQUIRED IMPORTED_TARGET osmesa)
  target_sources(qv_igraphics_drawing PRIVATE ${CMAKE_CURRENT_LIST_DIR}/GLSurfaceOSMesa.cpp
                                              ${CMAKE_CURRENT_LIST_DIR}/GLSurfaceX11.cpp)
  pkg_check_modules(QV_X11 REQUIRED IMPORTED_TARGET x11)
  pkg_check_modules(QV_GL REQUIRED IMPORTED_TARGET gl)
  target_link_libraries(qv_igraphics_drawing PRIVATE PkgConfig::QV_OSMESA PkgConfig::QV_X11 PkgConfig::QV_GL
                        ${CMAKE_DL_LIBS})
else()
  target_sources(qv_igraphics_drawing PRIVATE ${CMAKE_CURRENT_LIST_DIR}/GLSurfaceWin32.cpp)
  target_link_libraries(qv_igraphics_drawing PUBLIC opengl32 gdi32 user32)
endif()
