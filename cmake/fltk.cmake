# FLTK 1.3 as the targets FLTK::fltk (the base library) and FLTK::images.
# Debian's own FLTK CMake package also wants the fluid program and the OpenGL
# headers, neither of which the window layer uses, so the two libraries and
# the headers are found directly.
if(TARGET FLTK::fltk)
  return()
endif()
find_path(FLTK_INCLUDE_DIR FL/Fl.H REQUIRED)
find_library(FLTK_BASE_LIBRARY fltk REQUIRED)
find_library(FLTK_IMAGES_LIBRARY fltk_images REQUIRED)
find_package(X11 REQUIRED)
add_library(FLTK::fltk INTERFACE IMPORTED GLOBAL)
# SYSTEM: FLTK's headers do not build warning-free.
target_include_directories(FLTK::fltk SYSTEM INTERFACE ${FLTK_INCLUDE_DIR})
target_link_libraries(FLTK::fltk INTERFACE ${FLTK_BASE_LIBRARY} ${X11_X11_LIB})
add_library(FLTK::images INTERFACE IMPORTED GLOBAL)
target_link_libraries(FLTK::images INTERFACE ${FLTK_IMAGES_LIBRARY} FLTK::fltk)
