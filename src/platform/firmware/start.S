@ Process start on the handheld's kernel, and the return from a signal
@ handler. The kernel leaves argc at sp, then the argument pointers, a null
@ word, the environment's pointers and a null word.
        .arm
        .syntax unified
        .text

        .global _start
        .type   _start, %function
_start:
        .fnstart
        .cantunwind
        ldr     r4, [sp]                @ argc
        add     r5, sp, #4              @ argv
        add     r6, r5, r4, lsl #2
        add     r6, r6, #4              @ the environment
        bic     sp, sp, #7              @ the calling standard's alignment
        mov     fp, #0
        mov     r0, r6
        bl      vlx_process_start       @ environment and static constructors
        mov     r0, r4
        mov     r1, r5
        mov     r2, r6
        bl      main
        bl      exit
        .fnend
        .size   _start, . - _start

@ The restorer of every signal action: back into the interrupted code. The
@ kernel builds a plain signal frame for a handler without SA_SIGINFO,
@ whichever call installed it, so sigreturn and not rt_sigreturn.
        .global vlx_signal_return
        .type   vlx_signal_return, %function
vlx_signal_return:
        .fnstart
        .cantunwind
        swi     0x900000 + 119          @ sigreturn
        .fnend
        .size   vlx_signal_return, . - vlx_signal_return
