@ Small ARM sequences with hand-timed ARM9TDMI cycle counts, for the
@ ARM920T model's test. `timing_cases <letter>` runs one case: a loop of
@ three passes whose head is the label loop_<letter>; the test measures the
@ second pass, when caches and TLBs hold it. r8 points at a page of
@ /dev/zero mapped shared, the model's kind of /dev/mem window.
        .syntax unified
        .arm
        .text
        .global _start
_start:
        ldr     r0, [sp]
        cmp     r0, #2
        blt     fail
        ldr     r0, [sp, #8]
        ldrb    r10, [r0]               @ the case letter

        ldr     r0, =dev_zero
        mov     r1, #2                  @ O_RDWR
        mov     r2, #0
        mov     r7, #5                  @ open
        swi     0
        cmp     r0, #0
        blt     fail
        mov     r4, r0
        mov     r0, #0
        mov     r1, #4096
        mov     r2, #3                  @ PROT_READ | PROT_WRITE
        mov     r3, #1                  @ MAP_SHARED
        mov     r5, #0
        mov     r7, #192                @ mmap2
        swi     0
        cmn     r0, #4096
        bhi     fail
        mov     r8, r0

        subs    r10, r10, #'a'
        blo     fail
        cmp     r10, #(case_count)
        bhs     fail
        ldr     r0, =data
        mov     r9, #3
        mov     r7, #0x10000
        add     pc, pc, r10, lsl #2
        nop
cases:
        b       loop_a
        b       loop_b
        b       loop_c
        b       loop_d
        b       loop_e
        b       loop_f
        b       loop_g
        b       loop_h
        b       loop_i
        .equ    case_count, (. - cases) / 4

        .balign 32
        .global loop_a
loop_a:                                 @ a word load and its use
        ldr     r1, [r0]
        add     r2, r2, r1
        subs    r9, r9, #1
        bne     loop_a
        b       finish

        .balign 32
        .global loop_b
loop_b:                                 @ a byte load and its use
        ldrb    r1, [r0]
        add     r2, r2, r1
        subs    r9, r9, #1
        bne     loop_b
        b       finish

        .balign 32
        .global loop_c
loop_c:                                 @ a halfword load, used one later
        ldrh    r1, [r0]
        mov     r3, #1
        add     r2, r2, r1
        subs    r9, r9, #1
        bne     loop_c
        b       finish

        .balign 32
        .global loop_d
loop_d:                                 @ a branch not taken, one taken
        cmp     r9, #100
        beq     fail
        b       1f
1:      subs    r9, r9, #1
        bne     loop_d
        b       finish

        .balign 32
        .global loop_e
loop_e:                                 @ LDM of four registers
        ldmia   r0, {r1-r4}
        subs    r9, r9, #1
        bne     loop_e
        b       finish

        .balign 32
        .global loop_f
loop_f:                                 @ LDM, its last register used next
        ldmia   r0, {r1-r4}
        add     r5, r5, r4
        subs    r9, r9, #1
        bne     loop_f
        b       finish

        .balign 32
        .global loop_g
loop_g:                                 @ a run of uncached stores
        str     r1, [r8]
        str     r1, [r8, #4]
        str     r1, [r8, #8]
        str     r1, [r8, #12]
        subs    r9, r9, #1
        bne     loop_g
        b       finish

        .balign 32
        .global loop_h
loop_h:                                 @ MUL, and a register-specified shift
        mul     r5, r6, r7
        add     r1, r2, r3, lsl r4
        subs    r9, r9, #1
        bne     loop_h
        b       finish

        .balign 32
        .global loop_i
loop_i:                                 @ an uncached load and its use
        ldr     r1, [r8]
        add     r2, r2, r1
        subs    r9, r9, #1
        bne     loop_i
        b       finish

finish:
        mov     r0, #0
        mov     r7, #1                  @ exit
        swi     0
fail:
        mov     r0, #1
        mov     r7, #1
        swi     0

        .ltorg
dev_zero:
        .asciz  "/dev/zero"

        .data
        .balign 32
data:
        .word   1, 2, 3, 4, 5, 6, 7, 8
