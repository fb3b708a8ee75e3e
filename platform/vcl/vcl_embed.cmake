# Build-time embedding of layout descriptions and binary resources. Each
# generated file is rewritten when its input or the script changes.

# vcl_embed_layouts(<target> <Unit1.dfm>...): for each file, a header
# "Unit1.dfm.h" on <target>'s include path that defines kUnit1Layout.
function(vcl_embed_layouts target)
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embed_layout.cmake)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/vcl_layouts/${target})
  foreach(layout IN LISTS ARGN)
    get_filename_component(input ${layout} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_filename_component(file_name ${input} NAME)
    get_filename_component(stem ${input} NAME_WE)
    if(NOT stem MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
      message(FATAL_ERROR "vcl_embed_layouts: '${file_name}' does not give a C++ name")
    endif()
    set(output ${out_dir}/${file_name}.h)
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output}
              -DFILE_NAME=${file_name} -DVARIABLE=k${stem}Layout
              -P ${script}
      DEPENDS ${input} ${script} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embed_bytes.cmake
      COMMENT "Embedding layout ${file_name}"
      VERBATIM)
    target_sources(${target} PRIVATE ${output})
  endforeach()
  target_include_directories(${target} PRIVATE ${out_dir})
endfunction()

# vcl_embed_resource(<target> <NAME> <file>): the file's bytes, found at run
# time with vcl::FindResource("<NAME>").
function(vcl_embed_resource target name file)
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embed_resource.cmake)
  get_filename_component(input ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set(output ${CMAKE_CURRENT_BINARY_DIR}/vcl_resources/${target}/${name}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DNAME=${name}
            -P ${script}
    DEPENDS ${input} ${script} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embed_bytes.cmake
    COMMENT "Embedding resource ${name}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
