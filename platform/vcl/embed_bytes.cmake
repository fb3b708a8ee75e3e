# vcl_bytes_as_view(<file> <out_var>): a std::string_view expression holding
# the file's bytes as \x escapes, 32 bytes a line; zero bytes are kept.
function(vcl_bytes_as_view file out_var)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" length)
  math(EXPR size "${length} / 2")
  # Whole-string replaces: a loop over chunks would copy the text once per line.
  string(REGEX REPLACE "(..)" "\\\\x\\1" escaped "${hex}")
  string(REPEAT "." 128 line)  # 32 escapes of 4 characters
  string(REGEX REPLACE "(${line})" "\\1\"\n    \"" escaped "${escaped}")
  set(${out_var} "std::string_view{\n    \"${escaped}\", ${size}}" PARENT_SCOPE)
endfunction()
