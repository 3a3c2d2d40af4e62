@ The second core's exception vectors and reset code.
        .arm
        .syntax unified

        .section .vectors, "ax", %progbits
        .global second_arm_vectors
second_arm_vectors:
        @ Reset, undefined instruction, SWI, prefetch abort, data abort,
        @ reserved, IRQ, FIQ: each loads PC from the word 32 bytes on.
        .rept 8
        ldr     pc, [pc, #24]
        .endr
        .rept 8
        .word   second_arm_reset
        .endr

        .section .text.reset, "ax", %progbits
        .global second_arm_reset
        .type   second_arm_reset, %function
@ Stack, protection regions, caches and write buffer, permissions, then the
@ control register. Nothing in memory is cleared: the handshake words and
@ op_output_pointer keep what they hold.
second_arm_reset:
        ldr     sp, =0x000FFFFC
        mov     r0, #0x3F                 @ region 0: base 0, 4 GB, enabled
        mcr     p15, 0, r0, c6, c0, 0     @   data side
        mcr     p15, 0, r0, c6, c0, 1     @   instruction side
        mov     r0, #0x27                 @ region 1: base 0, 1 MB, enabled
        mcr     p15, 0, r0, c6, c1, 0     @   data side
        mov     r0, #2                    @ data cached in region 1 only
        mcr     p15, 0, r0, c2, c0, 0
        mov     r0, #1                    @ instructions cached everywhere
        mcr     p15, 0, r0, c2, c0, 1
        mov     r0, #2                    @ data write-buffered in region 1 only
        mcr     p15, 0, r0, c3, c0, 0
        mov     r0, #0xF                  @ full access in regions 0 and 1
        mcr     p15, 0, r0, c5, c0, 0
        mcr     p15, 0, r0, c5, c0, 1
        ldr     r0, =0xC0001005           @ protection unit, both caches, async clocks
        mcr     p15, 0, r0, c1, c0, 0
        b       second_arm_main_loop
        .pool
        .size   second_arm_reset, . - second_arm_reset
