/* The second core's program: linked at 0, copied whole to its code space.
   Data lives in the image too; op_output_pointer follows it, uncopied. */
ENTRY(second_arm_reset)

SECTIONS
{
  . = 0;
  .text : {
    KEEP(*(.vectors))
    KEEP(*(.text.reset))
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) . = ALIGN(4); }
  .data : { *(.data .data.*) . = ALIGN(4); }
  .init_array : { *(.init_array*) *(.ctors*) }
  second_arm_image_end = .;
  .bss (NOLOAD) : { *(.bss .bss.* COMMON) }
  second_arm_bss_end = .;

  /DISCARD/ : { *(.ARM.exidx*) *(.ARM.extab*) *(.fini_array*) *(.dtors*) *(.comment) }
}

ASSERT(second_arm_vectors == 0, "the vectors must be at address 0")
ASSERT(second_arm_bss_end <= 0xF0000, "the program must leave room for its stack")
ASSERT(SIZEOF(.init_array) == 0, "the program has no static constructors")
ASSERT(SIZEOF(.bss) == 4, "only op_output_pointer may live outside the image")
