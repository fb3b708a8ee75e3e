# cmake -DINPUT=<file> -DOUTPUT=<source.cpp> -DNAME=<NAME> -P embed_resource.cmake
include(${CMAKE_CURRENT_LIST_DIR}/embed_bytes.cmake)
vcl_bytes_as_view(${INPUT} bytes)
file(WRITE ${OUTPUT}.tmp
  "// Generated: the bytes of resource ${NAME}.\n"
  "#include \"vcl.h\"\n\n"
  "namespace {\n"
  "const vcl::ResourceRegistrar kRegistrar{\"${NAME}\", ${bytes}};\n"
  "}  // namespace\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
