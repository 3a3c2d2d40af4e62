# Turns the second core's linked program into what the main program builds
# from: a header of the program's symbol addresses and image length, and a
# source that holds the image as `second_arm_code_array`.
# Inputs: NM, ELF, BIN, HEADER, SOURCE.

set(symbols
  second_arm_vectors
  second_arm_reset
  second_arm_main_loop
  set_op_output_pointer
  op_message_hook
  op_exit_hook
  render_object_list
  op_output_pointer
  second_arm_output_address
  second_arm_tom_record_address
  second_arm_ram_address
  cry_red
  cry_green
  cry_blue
  second_arm_image_end
)

execute_process(COMMAND ${NM} ${ELF} OUTPUT_VARIABLE table RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} failed on ${ELF}")
endif()

file(SIZE ${BIN} length)
set(header "// Generated from the second core's linked program: its image length and\n")
string(APPEND header "// the addresses of its symbols (second-core addresses).\n")
string(APPEND header "#pragma once\n\n#include <cstdint>\n\nnamespace second_arm_symbols {\n\n")
string(APPEND header "inline constexpr uint32_t image_length = ${length};\n")
foreach(name IN LISTS symbols)
  if(NOT table MATCHES "(^|\n)([0-9a-f]+) [A-Za-z] ${name}\n")
    message(FATAL_ERROR "The second core's program has no symbol ${name}")
  endif()
  string(APPEND header "inline constexpr uint32_t ${name} = 0x${CMAKE_MATCH_2};\n")
  set(address_${name} ${CMAKE_MATCH_2})
endforeach()
string(APPEND header "\n}  // namespace second_arm_symbols\n")

math(EXPR image_end "0x${address_second_arm_image_end}")
math(EXPR output_pointer "0x${address_op_output_pointer}")
if(NOT length EQUAL image_end OR NOT output_pointer EQUAL image_end)
  message(FATAL_ERROR "The image is ${length} bytes, its end symbol ${image_end}, op_output_pointer at ${output_pointer}")
endif()

file(READ ${BIN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
set(source "// Generated: the second core's program image.\n#include \"platform/second_arm_image.h\"\n\n")
string(APPEND source "const second_arm_program second_arm_code_array = {${length}, {\n${bytes}}};\n")

# Rewritten only when changed, so an unchanged program rebuilds nothing.
file(CONFIGURE OUTPUT ${HEADER} CONTENT "${header}" @ONLY)
file(CONFIGURE OUTPUT ${SOURCE} CONTENT "${source}" @ONLY)
