@ A small second-core program for the simulated ARM core's tests: the
@ vectors of the real program, a reset code that notes how it was entered,
@ and the handshake around a "picture" of N pixels of one colour.
@
@ Its words in the code space (0x80000): resets so far, CPSR and LR at the
@ last reset. Its orders in main RAM: word 0 what goes wrong: 1 to 4 an
@ exception in the reset code on the first boot (1 undefined instruction,
@ 2 SWI, 3 data abort, 4 prefetch abort), 5 a picture that never ends,
@ 6 an undefined instruction in the first picture, 7 an undefined
@ instruction in the reset code on every boot; word 1 the pixel count N
@ (at least 1); word 2 the pixel value, drawn at the output address
@ 0x1101000.
        .arm
        .syntax unified
        .text

vectors:
        .rept 8
        ldr     pc, [pc, #24]
        .endr
        .rept 8
        .word   reset
        .endr

reset:
        ldr     r6, =0x80000
        mrs     r0, cpsr
        str     r0, [r6, #4]
        str     lr, [r6, #8]
        ldr     r0, [r6]
        add     r0, r0, #1
        str     r0, [r6]
        msr     cpsr_c, #0xD3
        ldr     sp, =0xFFFFC
        ldr     r4, =0x100000
        ldr     r5, =0x200000
        ldr     r1, [r5]
        cmp     r1, #7
        beq     undefined
        cmp     r0, #1
        bne     poll
        cmp     r1, #1
        beq     undefined
        cmp     r1, #2
        beq     software_interrupt
        cmp     r1, #3
        beq     data_abort
        cmp     r1, #4
        beq     prefetch_abort
poll:
        ldr     r0, [r4, #4]
        cmp     r0, #0
        bne     poll
        mov     r0, #1
        str     r0, [r4]
        str     r0, [r4, #4]
        bl      render
        mov     r0, #0
        str     r0, [r4]
        b       poll

render:
        ldr     r1, [r5]
        cmp     r1, #5
        beq     hang
        cmp     r1, #6
        bne     draw
        ldr     r0, [r6]
        cmp     r0, #1
        beq     undefined
draw:
        ldr     r1, [r5, #4]
        ldr     r2, =0x1101000
        ldr     r3, [r5, #8]
1:      strh    r3, [r2], #2
        subs    r1, r1, #1
        bne     1b
        bx      lr

undefined:
        .word   0xE7F000F0
software_interrupt:
        swi     0
data_abort:
        ldr     r0, =0x5000000
        ldr     r0, [r0]
prefetch_abort:
        ldr     r0, =0x5000000
        bx      r0
hang:
        b       hang
        .pool
