@ The straight run of the RISC run loop for ARM hosts (risc.cpp's
@ run_window, same contract), ARMv4T, ARM state:
@   uint32_t jagrisc_run_window_arm(JagRISCState* s, uint32_t budget,
@                                   const arm_window* w)
@ w: the handler table, the RAM's host copy, its RISC base and its size.
@ Returns the number of instructions run.
@
@ Words of opcodes 0-31 are called with nothing stored around them: their
@ handlers never read pc or ir, never stop the processor, never move pc.
@ SAT8, SAT16 and MOVE get pc stored and, when the handler moved it (a
@ look-ahead), the checks of any other word; MOVEQ, MOVETA and MOVEFA
@ nothing; every other word pc and ir stored, then CTRL and pc tested.
@ Handlers return the state (RiscHandlerResult), so r0 holds it at .Lloop
@ without being set again.
@
@ Registers across the handler calls:
@   r4  state             r8  RISC base - host base (pc = r5 + r8)
@   r5  host address of the next word
@   r6  words left before the budget or the RAM ends, counted down
@   r7  handler table     r9  pc stored before the handler
@   r10 RISC base         r11 budget left beyond the r6 words
        .syntax unified
        .arm
        .text

        .equ    state_ir, 276
        .equ    state_ctrl, 284
        .equ    state_pc, 288
        .equ    window_table, 0
        .equ    window_host, 4
        .equ    window_base, 8
        .equ    window_size, 12
        .equ    frame_budget, 0
        .equ    frame_size, 4

        .global jagrisc_run_window_arm
        .type   jagrisc_run_window_arm, %function
        .align  2
jagrisc_run_window_arm:
        push    {r4-r11, lr}
        sub     sp, sp, #12
        mov     r4, r0
        str     r1, [sp, #frame_budget]
        ldr     r7, [r2, #window_table]
        ldr     r3, [r2, #window_host]
        ldr     r10, [r2, #window_base]
        ldr     r12, [r2, #window_size]
        str     r12, [sp, #frame_size]
        sub     r8, r10, r3
        mov     r6, #0
        mov     r11, r1
        ldr     r1, [r4, #state_pc]
        b       .Ljumped

@ The straight run, two words a count: count, fetch, test, call; fetch,
@ test, call.
.Lloop:
        subs    r6, r6, #2
        ldrhpl  r1, [r5], #2
        tstpl   r1, #0x8000
        bne     .Lslow_first
        adr     lr, .Lsecond
        ldr     pc, [r7, r1, lsl #2]
.Lsecond:
        ldrh    r1, [r5], #2
        tst     r1, #0x8000
        bne     .Lslow_word
        adr     lr, .Lloop
        ldr     pc, [r7, r1, lsl #2]

@ The first of the two words was not a register word (r6 one short, which
@ a MOVE that leaves pc keeps for the second word), or fewer than two words
@ were left.
.Lslow_first:
        bmi     .Lfew
        cmp     r1, #0x8C00
        addhs   r6, r6, #1
        bhs     .Lother
        @ SAT8, SAT16, MOVE.
        add     r9, r5, r8
        str     r9, [r4, #state_pc]
        mov     lr, pc
        ldr     pc, [r7, r1, lsl #2]
        ldr     r1, [r4, #state_pc]
        cmp     r1, r9
        beq     .Lsecond
        add     r6, r6, #1
        b       .Lcheck
.Lfew:
        adds    r6, r6, #2
        beq     .Lcount_out
@ One word left: count, fetch, test, call.
.Lsingle:
        subs    r6, r6, #1
        ldrhpl  r1, [r5], #2
        tstpl   r1, #0x8000
        bne     .Lslow
        adr     lr, .Lloop
        ldr     pc, [r7, r1, lsl #2]

.Lslow:
        bmi     .Lcount_out
.Lslow_word:
        cmp     r1, #0x8C00
        bhs     .Lother
        @ SAT8, SAT16, MOVE.
        add     r9, r5, r8
        str     r9, [r4, #state_pc]
        mov     lr, pc
        ldr     pc, [r7, r1, lsl #2]
        ldr     r1, [r4, #state_pc]
        cmp     r1, r9
        beq     .Lloop
        b       .Lcheck

.Lother:
        cmp     r1, #0x9800
        bhs     .Lgeneral
        @ MOVEQ, MOVETA, MOVEFA.
        adr     lr, .Lloop
        ldr     pc, [r7, r1, lsl #2]

.Lgeneral:
        add     r9, r5, r8
        str     r9, [r4, #state_pc]
        str     r1, [r4, #state_ir]
        mov     lr, pc
        ldr     pc, [r7, r1, lsl #2]
.Lcheck:
        ldr     r1, [r4, #state_ctrl]
        and     r1, r1, #0x80000001
        cmp     r1, #1
        bne     .Lreturn
        ldr     r1, [r4, #state_pc]
        cmp     r1, r9
        bne     .Ljumped
        cmp     r6, #0
        bne     .Lloop
        b       .Lreturn

@ pc (r1) moved, or the run starts: on from there if it is an even address
@ inside the RAM, the count set again from the budget left.
.Ljumped:
        tst     r1, #1
        bne     .Lreturn
        sub     r2, r1, r10
        ldr     r3, [sp, #frame_size]
        cmp     r2, r3
        bhs     .Lreturn
        sub     r5, r1, r8
        add     r12, r6, r11
        sub     r3, r3, r2
        cmp     r12, r3, lsr #1
        movlo   r6, r12
        movhs   r6, r3, lsr #1
        sub     r11, r12, r6
        cmp     r6, #0
        bne     .Lloop
        b       .Lreturn

@ The count ran out after a word that left pc and ir unstored.
.Lcount_out:
        mov     r6, #0
        ldrh    r1, [r5, #-2]
        add     r2, r5, r8
        str     r1, [r4, #state_ir]
        str     r2, [r4, #state_pc]
.Lreturn:
        ldr     r0, [sp, #frame_budget]
        add     r1, r6, r11
        sub     r0, r0, r1
        add     sp, sp, #12
        pop     {r4-r11, lr}
        bx      lr
        .size   jagrisc_run_window_arm, . - jagrisc_run_window_arm

        .section .note.GNU-stack, "", %progbits
