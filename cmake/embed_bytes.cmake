# qv_bytes_literal(<file> <out_var> <size_var>): the bytes of <file> as the body of a C++
# char array initialiser ('\x..', sixteen to a line, closed by '\0'), and their number.
function(qv_bytes_literal file out_var size_var)
  file(READ ${file} content HEX)
  string(LENGTH "${content}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${content}")
  # CMake's regular expressions have no {n}: sixteen items are spelled out.
  string(REPEAT "'[^']*'," 16 line)
  string(REGEX REPLACE "(${line})" "\\1\n" bytes "${bytes}")
  set(${out_var} "${bytes}'\\0'" PARENT_SCOPE)
  set(${size_var} ${size} PARENT_SCOPE)
endfunction()
