| The GPU copy cartridge: fills a source block and guard words around the
| destination in main RAM, copies the GPU program found at gpu_program into
| the GPU's local RAM, starts it through the GPU's PC and CTRL, waits for
| GO to clear, then leaves "DONE" in RAM and idles.
| Addresses as in tests/risc/gpu_copy_program.h.
	.equ	SOURCE,		0x1000		| 64 longs
	.equ	GUARD_START,	0x1F00		| 0xEEEE, destination 0x2000 included
	.equ	GUARD_END,	0x2200
	.equ	DONE,		0x3000
	.equ	GPU_RAM,	0xF03000
	.equ	GPU_PC,		0xF02110
	.equ	GPU_CTRL,	0xF02114

	.text
	.org	0x2000
	.globl	start
start:
	lea	0x100000, %sp

	| Source word n is 0x1234 + n * 0x9E37.
	lea	SOURCE, %a0
	move.w	#0x1234, %d0
	moveq	#127, %d1
1:	move.w	%d0, (%a0)+
	add.w	#0x9E37, %d0
	dbra	%d1, 1b

	lea	GUARD_START, %a0
	move.w	#(GUARD_END - GUARD_START) / 2 - 1, %d1
2:	move.w	#0xEEEE, (%a0)+
	dbra	%d1, 2b

	| The program's word count, then its words.
	lea	gpu_program(%pc), %a1
	lea	GPU_RAM, %a2
	move.w	(%a1)+, %d1
	bra.s	4f
3:	move.w	(%a1)+, (%a2)+
4:	dbra	%d1, 3b

	move.l	#GPU_RAM, GPU_PC
	move.l	#1, GPU_CTRL			| GO
5:	move.w	GPU_CTRL + 2, %d0
	btst	#0, %d0
	bne.s	5b

	move.l	#0x444F4E45, DONE		| "DONE"
6:	bra.s	6b

| The test writes the program here, at image offset 0x3000.
	.org	0x3000
gpu_program:
	.word	0
	.space	0x1FE
