# Tests of the instruction families beyond the core (compare, logic,
# multiply, shift, rotate, memory, unsupported).
vlx_add_test(risc_instr_tests
  compare_test.cpp
  logic_test.cpp
  multiply_test.cpp
  shift_test.cpp
  family_sweep_test.cpp
  memory_instr_test.cpp
  memory_sweep_test.cpp
)

vlx_add_test(risc_program_tests gpu_copy_test.cpp)
target_link_libraries(risc_program_tests PRIVATE risc_assembler)
