@ The straight run of the RISC run loop for ARM hosts (risc.cpp's
@ run_window, same contract), ARMv4T, ARM state:
@   uint32_t jagrisc_run_window_arm(JagRISCState* s, uint32_t budget,
@                                   const arm_window* w)
@ w: the handler table, the RAM's host copy, its RISC base and its size.
@ Returns the number of instructions run.
@
@ Words of opcodes 0-31 are called with nothing stored around them: their
@ handlers never read pc or ir, never stop the processor, never move pc.
@ SAT8, SAT16 and MOVE get pc stored and, when a MOVE's look-ahead ran (its
@ handler returns 0 then), the checks of any other word; MOVEQ, MOVETA and
@ MOVEFA nothing; every other word pc and ir stored, then CTRL and pc tested.
@ Handlers return the state (RiscHandlerResult), so r0 holds it at .Lloop
@ without being set again.
@
@ Registers across the handler calls:
@   r4  state             r8  RISC base - host base (pc = r5 + r8)
@   r5  host address of the next word
@   r6  words left before the count is set again (no more than the budget
@       left or the words left in the RAM), counted down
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

@ The straight run, eight words a count: count, fetch, test, call; then
@ fetch, test, call for each of the other seven.
        .equ    group, 8

@ One word of the eight after the first: fetch, test, call, on to `next`.
        .macro  word label, slow, next
\label:
        ldrh    r1, [r5], #2
        tst     r1, #0x8000
        bne     \slow
        adr     lr, \next
        ldr     pc, [r7, r1, lsl #2]
        .endm

.Lloop:
        subs    r6, r6, #group
        ldrhpl  r1, [r5], #2
        tstpl   r1, #0x8000
        bne     .Lslow1
        adr     lr, .Lword2
        ldr     pc, [r7, r1, lsl #2]
        word    .Lword2, .Lslow2, .Lword3
        word    .Lword3, .Lslow3, .Lword4
        word    .Lword4, .Lslow4, .Lword5
        word    .Lword5, .Lslow5, .Lword6
        word    .Lword6, .Lslow6, .Lword7
        word    .Lword7, .Lslow7, .Lword8
        word    .Lword8, .Lslow8, .Lloop

@ A word that is not a register word, `left` words of the eight after it
@ (counted already: r6 gets them back when the eight are left). SAT8,
@ SAT16 and MOVE: pc stored, the call, and on to `next` unless a MOVE's
@ look-ahead ran (r0 not the state then). MOVEQ, MOVETA and MOVEFA: the
@ call, on to `next`. Any other word: pc and ir stored, the call, then the
@ checks.
        .macro  slow_word label, left, next
\label:
        cmp     r1, #0x8C00
        bhs     1f
        add     r9, r5, r8
        str     r9, [r4, #state_pc]
        mov     lr, pc
        ldr     pc, [r7, r1, lsl #2]
        cmp     r0, r4
        beq     \next
        mov     r0, r4
        .if \left
        add     r6, r6, #\left
        .endif
        b       .Lcheck
1:      cmp     r1, #0x9800
        blo     2f
        .if \left
        add     r6, r6, #\left
        .endif
        add     r9, r5, r8
        str     r9, [r4, #state_pc]
        str     r1, [r4, #state_ir]
        adr     lr, .Lcheck
        ldr     pc, [r7, r1, lsl #2]
2:      adr     lr, \next
        ldr     pc, [r7, r1, lsl #2]
        .endm

.Lslow1:
        bmi     .Lfew
        slow_word .Lslow1_word, group - 1, .Lword2
        slow_word .Lslow2, group - 2, .Lword3
        slow_word .Lslow3, group - 3, .Lword4
        slow_word .Lslow4, group - 4, .Lword5
        slow_word .Lslow5, group - 5, .Lword6
        slow_word .Lslow6, group - 6, .Lword7
        slow_word .Lslow7, group - 7, .Lword8

@ Fewer than eight words left: count, fetch, test, call, one at a time.
.Lfew:
        adds    r6, r6, #group
        beq     .Lcount_out
.Lsingle:
        subs    r6, r6, #1
        ldrhpl  r1, [r5], #2
        tstpl   r1, #0x8000
        bne     .Lslow
        adr     lr, .Lsingle
        ldr     pc, [r7, r1, lsl #2]

.Lslow:
        bmi     .Lcount_out
        slow_word .Lslow8, 0, .Lloop

.Lcheck:
        ldr     r1, [r4, #state_ctrl]
        and     r1, r1, #0x80000001
        cmp     r1, #1
        bne     .Lreturn
        ldr     r1, [r4, #state_pc]
        cmp     r1, r9
        bne     .Lmoved
        cmp     r6, #0
        bne     .Lloop
        b       .Ljumped

@ pc (r1) moved. Back within the RAM, the count stays (the RAM's end is no
@ nearer); anywhere else it is set again.
.Lmoved:
        movs    r2, r1, lsr #1
        cmpcc   r1, r9
        bhs     .Ljumped
        cmp     r1, r10
        blo     .Lreturn
        sub     r5, r1, r8
        cmp     r6, #0
        bne     .Lloop

@ pc (r1) moved, the count ran out short of the budget, or the run starts:
@ on from pc if it is an even address inside the RAM, the count set again
@ from the budget left.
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

@ The count ran out after a word that left pc and ir unstored: both stored,
@ then on if budget is left.
.Lcount_out:
        mov     r6, #0
        ldrh    r1, [r5, #-2]
        add     r2, r5, r8
        str     r1, [r4, #state_ir]
        str     r2, [r4, #state_pc]
        mov     r1, r2
        cmp     r11, #0
        bne     .Ljumped
.Lreturn:
        ldr     r0, [sp, #frame_budget]
        add     r1, r6, r11
        sub     r0, r0, r1
        add     sp, sp, #12
        pop     {r4-r11, lr}
        bx      lr
        .size   jagrisc_run_window_arm, . - jagrisc_run_window_arm

        .section .note.GNU-stack, "", %progbits
